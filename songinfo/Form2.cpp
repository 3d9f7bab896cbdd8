/*
 * Builds the fixed-size song information dialog by hand and moves texts between its boxes and a
 * SongInfoEditor. fill and the reread button get texts from the editor, and showTexts puts them in
 * the boxes. The save button first copies the five editable line boxes and the comment back into
 * the editor's texts with takeEdits. It then lets the editor save and shows its error on failure.
 * The boxes of the format and other-information groups are read-only.
 */
#include "songinfo/Form2.h"
#include "core/CentreOnScreen.h"
#include "core/DialogProvider.h"
#include "core/ThickFrame.h"

#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {
// Rows inside a group box are 22 pixels high and 30 apart, and the first starts 26 pixels from the
// group's top.
constexpr int RowHeight = 22;
constexpr int RowStep = 30;
constexpr int FirstRow = 26;

QLabel *addLabel(QWidget *parent, const QString &text, const QRect &place)
{
    auto *label = new QLabel(text, parent);
    label->setGeometry(place);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return label;
}

// A box that only shows: grey, borderless, not edited.
void makeGrey(QLineEdit *box)
{
    box->setReadOnly(true);
    box->setFrame(false);
    QPalette pal = box->palette();
    // Base takes the Button colour in every colour group, so the box stays grey whether the window
    // is active or not.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        pal.setColor(group, QPalette::Base, pal.color(group, QPalette::Button));
    box->setPalette(pal);
}
} // namespace

Form2::Form2(TagLibrary &tags, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                          | Qt::WindowCloseButtonHint),
      m_editor(tags)
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("歌曲文件信息编辑器"));
    setFixedSize(580, 470);

    auto *intro = new QLabel(QStringLiteral(" 在这里您可以查看您选择的歌曲的附加信息,也可以自己修改它。部分文件可能无法修改其Tag,请确认其未被设置为只读或文件未被使用。"), this);
    intro->setObjectName(QStringLiteral("Label2"));
    intro->setWordWrap(true);
    intro->setGeometry(12, 8, 556, 40);

    addLabel(this, QStringLiteral("歌曲文件:"), QRect(12, 56, 66, RowHeight));
    m_path = new QLineEdit(this);
    m_path->setObjectName(QStringLiteral("TxtinfoMusicName"));
    m_path->setReadOnly(true);
    m_path->setGeometry(80, 56, 488, RowHeight);

    auto *panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("Picture1"));
    panel->setGeometry(12, 86, 556, 332);

    auto *basic = new QGroupBox(QStringLiteral("歌曲基本信息"), panel);
    basic->setObjectName(QStringLiteral("Frame1(0)"));
    basic->setGeometry(8, 8, 240, 316);
    auto *format = new QGroupBox(QStringLiteral("歌曲格式"), panel);
    format->setObjectName(QStringLiteral("Frame1(1)"));
    format->setGeometry(256, 8, 292, 182);
    auto *other = new QGroupBox(QStringLiteral("歌曲其他信息"), panel);
    other->setObjectName(QStringLiteral("Frame1(2)"));
    other->setGeometry(256, 198, 292, 126);

    // index is the box's slot in m_boxes and the number in its object name, and -1 marks the
    // TextCode box kept in m_code. Slot 10 is left out because the comment is a QPlainTextEdit.
    struct Place { int index; const char *label; QGroupBox *group; int row; };
    const Place places[] = {
        {0, "标    题:", basic, 0}, {1, "艺 术 家:", basic, 1}, {2, "专    辑:", basic, 2},
        {3, "年    代:", basic, 3}, {4, "音轨号:", basic, 4},
        {-1, "文件编码:", format, 0}, {8, "码    率:", format, 1}, {9, "采样频率:", format, 2},
        {5, "播放时长:", format, 3}, {7, "声    道:", format, 4},
        {6, "文件大小:", other, 0}, {11, "歌词文件:", other, 1},
    };
    for (const Place &p : places) {
        // For example, row 4 sits at y = 26 + 4·30 = 146. Boxes in the 240-wide basic group are
        // 152 wide, and those in the 292-wide groups are 204 wide.
        const int y = FirstRow + p.row * RowStep;
        addLabel(p.group, QString::fromUtf8(p.label), QRect(10, y, 66, RowHeight));
        auto *box = new QLineEdit(p.group);
        box->setGeometry(78, y, p.group->width() - 88, RowHeight);
        if (p.index < 0) {
            box->setObjectName(QStringLiteral("TextCode"));
            m_code = box;
        } else {
            box->setObjectName(QStringLiteral("Txtinfo(%1)").arg(p.index));
            m_boxes[p.index] = box;
        }
        // Only the basic group's boxes stay editable, and they are the ones takeEdits reads.
        if (p.group != basic)
            makeGrey(box);
    }
    // The comment starts at row 5, y = 176, and fills the basic group down to 10 pixels above its
    // bottom: 316 − 176 − 10 = 130 high.
    const int commentTop = FirstRow + 5 * RowStep;
    addLabel(basic, QStringLiteral("备    注:"), QRect(10, commentTop, 66, RowHeight));
    m_comment = new QPlainTextEdit(basic);
    m_comment->setObjectName(QStringLiteral("Txtinfo(10)"));
    m_comment->setGeometry(78, commentTop, basic->width() - 88, basic->height() - commentTop - 10);

    auto *reread = new QPushButton(QStringLiteral("重新读取信息(&R)"), this);
    reread->setObjectName(QStringLiteral("BtnReReadMusic"));
    reread->setGeometry(12, 430, 140, 28);
    auto *save = new QPushButton(QStringLiteral("保存修改(&S)"), this);
    save->setObjectName(QStringLiteral("BtnSave"));
    save->setGeometry(332, 430, 114, 28);
    auto *close = new QPushButton(QStringLiteral("关  闭(&C)"), this);
    close->setObjectName(QStringLiteral("BtnClose"));
    close->setGeometry(454, 430, 114, 28);
    connect(reread, &QPushButton::clicked, this, &Form2::BtnReReadMusic_Click);
    connect(save, &QPushButton::clicked, this, &Form2::BtnSave_Click);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    // The load handler's work.
    CentreOnScreen(this);
    SetThickFrame(panel, true);
}

QLineEdit *Form2::Txtinfo(int index) const
{
    // m_boxes[10] is never set, so index 10 gives null, like an index out of range.
    return index >= 0 && index < 12 ? m_boxes[index] : nullptr;
}

void Form2::fill(SongListModel &model, int row, bool fromLocalList)
{
    m_editor.fill(model, row, fromLocalList);
    showTexts();
}

void Form2::showTexts()
{
    const SongInfoTexts &t = m_editor.texts();
    m_path->setText(t.path);
    const std::pair<int, const QString *> boxes[] = {
        {0, &t.title}, {1, &t.artist}, {2, &t.album}, {3, &t.year}, {4, &t.track}, {5, &t.duration},
        {6, &t.size}, {7, &t.channels}, {8, &t.bitRate}, {9, &t.sampleRate}, {11, &t.lyric},
    };
    for (const auto &[index, text] : boxes) {
        // Setting the cursor to 0 makes a long text show its start rather than its end.
        m_boxes[index]->setText(*text);
        m_boxes[index]->setCursorPosition(0);
    }
    m_comment->setPlainText(t.comment);
    m_code->setText(t.code);
    m_path->setCursorPosition(0);
}

void Form2::takeEdits()
{
    // Only the six texts edited in the basic group are written back; the editor's other texts are
    // left as they were.
    SongInfoTexts &t = m_editor.texts();
    t.title = m_boxes[0]->text();
    t.artist = m_boxes[1]->text();
    t.album = m_boxes[2]->text();
    t.year = m_boxes[3]->text();
    t.track = m_boxes[4]->text();
    t.comment = m_comment->toPlainText();
}

void Form2::BtnReReadMusic_Click()
{
    m_editor.reread();
    showTexts();
}

void Form2::BtnSave_Click()
{
    takeEdits();
    // On failure the editor's saveError text is shown in a warning with the dialog's title, and
    // the boxes keep the user's edits.
    if (!m_editor.save())
        DialogProvider::current().message(this, QMessageBox::Warning, windowTitle(), m_editor.saveError());
}

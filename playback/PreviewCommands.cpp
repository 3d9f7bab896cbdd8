/*
 * Wires the preview player into the main window and serves as its PreviewPanel. The constructor
 * builds a SeekSlider from a property bag and swaps it in for Slider1. It then creates the
 * PreviewPlayer with the window's local list model and this object as the panel, and connects the
 * toolbar, the two menu actions, the list's double-click, both timers and the slider's signals to
 * the player. The panel setters look their labels up by object name on every call, so a label that
 * is not found makes the call do nothing. The time label is kept sized to its text both when its
 * text changes and when it is resized.
 */
#include "playback/PreviewCommands.h"
#include "core/MainWindow.h"
#include "core/SongListModel.h"
#include "controls/PropertyBag.h"
#include "playback/AudioEngine.h"
#include "playback/PreviewPlayer.h"
#include "playback/SeekSlider.h"

#include <QAction>
#include <QEvent>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>

PreviewCommands::PreviewCommands(MainWindow *window)
    : QObject(window->widget()), m_window(window), m_slider(new SeekSlider)
{
    // Values set here replace ReadProperties' defaults. Min is not set, so it stays 0, and the
    // slider runs 0..1000, the scale PositionTick and Seek work in.
    PropertyBag designed;
    designed.set(QStringLiteral("Orientation"), 0);
    designed.set(QStringLiteral("RailStyle"), 3);
    designed.set(QStringLiteral("Max"), 1000);
    designed.set(QStringLiteral("SliderIcon"), blueThumb());
    // ReadProperties computes the range, places the thumb for the stored value and lays the
    // control out, which resizes it to the thumb.
    m_slider->ReadProperties(designed);
    window->replaceControl(QStringLiteral("Slider1"), m_slider);

    // The player calls back into this object's panel setters, so m_player must exist before any
    // connected lambda can fire.
    m_player = std::make_unique<PreviewPlayer>(*window->localModel(), *this, AudioEngine::instance());
    // Lambdas that need only the player capture this raw pointer. They are connected with this as
    // context, so they are dropped with this object, which also owns the player.
    PreviewPlayer *player = m_player.get();

    // Each action's "key" property selects the ButtonClick branch. The selected row is read when
    // the click happens, not when it is connected.
    if (auto *tbr = window->widget()->findChild<QToolBar *>(QStringLiteral("tbr")))
        for (QAction *button : tbr->actions())
            connect(button, &QAction::triggered, this,
                    [this, button] { m_player->ButtonClick(button->property("key").toString(), selectedRow()); });
    if (QAction *play = window->action(QStringLiteral("musicon")))
        connect(play, &QAction::triggered, this, [this] { m_player->Play(selectedRow()); });
    if (QAction *stop = window->action(QStringLiteral("stopit")))
        connect(stop, &QAction::triggered, this, [player] { player->Stop(); });
    connect(window->ListView1(), &QTreeView::doubleClicked, this, [this] { m_player->Play(selectedRow()); });

    if (QLabel *time = label("lblTime"))
        time->installEventFilter(this);
    // Timer drives the position display and Timer1 drives the icon and continuous play.
    connect(window->Timer(), &QTimer::timeout, this, [player] { player->PositionTick(); });
    connect(window->Timer1(), &QTimer::timeout, this, [player] { player->IconTick(); });
    connect(m_slider, &SeekSlider::Click, this, [player] { player->Seek(); });
    // While the button is down the thumb follows the mouse alone.
    connect(m_slider, &SeekSlider::MouseDown, this, [window] { window->Timer()->stop(); });
    // MouseUp restarts Timer, so PositionTick resumes moving the thumb after the drag.
    connect(m_slider, &SeekSlider::MouseUp, this, [window] { window->Timer()->start(); });
}

PreviewCommands::~PreviewCommands() = default;

QPixmap PreviewCommands::blueThumb()
{
    QPixmap pm(16, 8);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient shade(0, 0, 16, 0);
    shade.setColorAt(0, QColor(20, 50, 140));
    shade.setColorAt(0.5, QColor(110, 160, 240));
    shade.setColorAt(1, QColor(20, 50, 140));
    p.setBrush(shade);
    p.setPen(QColor(10, 30, 100));
    // The half-pixel offset puts the one-pixel pen on pixel centres, so the outline stays inside
    // the 16 × 8 pixmap.
    p.drawRoundedRect(QRectF(0.5, 0.5, 15, 7), 3.5, 3.5);
    return pm;
}

// The current row wins only if it is itself selected; otherwise the first entry of selectedRows()
// is used. There is no selection model, or nothing is selected, gives -1.
int PreviewCommands::selectedRow() const
{
    const QItemSelectionModel *selection = m_window->ListView1()->selectionModel();
    if (!selection)
        return -1;
    const QModelIndex current = selection->currentIndex();
    if (current.isValid() && selection->isRowSelected(current.row(), QModelIndex()))
        return current.row();
    const QModelIndexList rows = selection->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

QLabel *PreviewCommands::label(const char *name) const
{
    return m_window->widget()->findChild<QLabel *>(QString::fromLatin1(name));
}

int PreviewCommands::sliderValue() const
{
    return m_slider->Value();
}

int PreviewCommands::sliderMax() const
{
    return m_slider->Max();
}

void PreviewCommands::setSliderValue(int value)
{
    m_slider->setValue(value);
}

void PreviewCommands::setSongLength(double seconds)
{
    m_slider->setSongLengthSec(seconds);
}

void PreviewCommands::setTimeText(const QString &text)
{
    if (QLabel *l = label("lblTime")) {
        l->setText(text);
        fitTimeLabel(l);
    }
}

// geometry().right() is x + width − 1, hence the +1. Example: x 100, width 50 gives right 149; for
// wanted 60 the new x is 90 and the right edge stays at 149.
void PreviewCommands::fitTimeLabel(QLabel *l)
{
    // Sized to its text and right-aligned: it grows to the left from its right edge.
    const int wanted = l->sizeHint().width();
    // setGeometry below sends its own Resize to the event filter. This equal-width return ends
    // that second call.
    if (l->width() == wanted)
        return;
    const int right = l->geometry().right();
    l->setGeometry(right - wanted + 1, l->y(), wanted, l->sizeHint().height());
}

bool PreviewCommands::eventFilter(QObject *watched, QEvent *event)
{
    // The window's layout gives the label its recorded width back on every resize.
    if (event->type() == QEvent::Resize)
        if (auto *l = qobject_cast<QLabel *>(watched))
            fitTimeLabel(l);
    // The event is passed on, not consumed, so the label still handles its resize.
    return QObject::eventFilter(watched, event);
}

void PreviewCommands::setSongText(const QString &text)
{
    if (QLabel *l = label("lblmuiscinfo"))
        l->setText(text);
}

void PreviewCommands::setRateText(const QString &text)
{
    if (QLabel *l = label("lblHz_Bit"))
        l->setText(text);
}

bool PreviewCommands::firstFrameShown() const
{
    const QLabel *first = label("imgMusicON(0)");
    // isVisibleTo checks the label's own shown state relative to its parent, so the answer holds
    // even while the window is hidden.
    return first && first->isVisibleTo(first->parentWidget());
}

void PreviewCommands::showFrame(int frame)
{
    // Any frame other than 0 or 1 hides both labels.
    if (QLabel *first = label("imgMusicON(0)"))
        first->setVisible(frame == 0);
    if (QLabel *second = label("imgMusicON(1)"))
        second->setVisible(frame == 1);
}

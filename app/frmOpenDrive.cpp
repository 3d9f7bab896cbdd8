/*
 * Builds the destination-folder dialog: a tree over a read-only file-system model that lists only
 * folders and drives, rooted at the given folder. The OK button is enabled only while a folder is
 * selected. On OK, the selected path goes through frmOpenDriveRules::chosenFolder and is stored
 * before the dialog accepts. Cancel rejects and leaves the result empty.
 */
#include "app/frmOpenDrive.h"
#include "core/Twips.h"
#include "app/frmOpenDriveRules.h"

#include <QFileSystemModel>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeView>

frmOpenDrive::frmOpenDrive(QWidget *settingsDialog, QWidget *mainWindow, const QString &rootFolder)
    : QDialog(settingsDialog), m_root(rootFolder)
{
    setObjectName(QStringLiteral("frmOpenDrive"));
    setWindowTitle(QStringLiteral("选择歌曲传输目的地..."));
    // A tool window is kept out of the taskbar.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // Sizes are given in twips and converted to pixels by Twips, as are all the geometries below.
    setFixedSize(Twips::toPx(4800), Twips::toPx(5400));

    auto *text = new QLabel(QStringLiteral("在此选择您需要将歌曲传输至播放器下何处。"), this);
    text->setObjectName(QStringLiteral("Label1"));
    text->setGeometry(Twips::rect(120, 120, 4560, 300));

    m_model = new QFileSystemModel(this);
    // Only folders are listed, without the "." and ".." entries; drives are added so they appear
    // too.
    m_model->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    m_model->setReadOnly(true);
    m_tree = new QTreeView(this);
    m_tree->setObjectName(QStringLiteral("DIR"));
    m_tree->setGeometry(Twips::rect(120, 480, 4560, 4140));
    m_tree->setModel(m_model);
    m_tree->setHeaderHidden(true);
    // Column 0 holds the name; the model's other columns are hidden so only names show.
    for (int c = 1; c < m_model->columnCount(); ++c)
        m_tree->hideColumn(c);
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    // setRootPath makes the model load from m_root and returns that folder's index; using it as
    // the root index hides everything above it.
    m_tree->setRootIndex(m_model->setRootPath(m_root));

    m_ok = new QPushButton(QStringLiteral("选  择"), this);
    m_ok->setObjectName(QStringLiteral("isButtonoK"));
    m_ok->setGeometry(Twips::rect(2160, 4800, 1200, 405));
    auto *cancel = new QPushButton(QStringLiteral("取  消"), this);
    cancel->setObjectName(QStringLiteral("isButtonCancel"));
    cancel->setGeometry(Twips::rect(3480, 4800, 1200, 405));

    // Nothing to hand back until a folder is selected.
    m_ok->setEnabled(false);
    // Re-checked on every selection change, so clearing the selection disables OK again.
    connect(m_tree->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { m_ok->setEnabled(!selectedFolder().isEmpty()); });
    connect(m_ok, &QPushButton::clicked, this, &frmOpenDrive::isButtonoKClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    // When neither widget is given, no position is set and Qt's default placement applies.
    if (const std::optional<QPoint> at = frmOpenDriveRules::placement(settingsDialog, mainWindow))
        move(*at);
}

QString frmOpenDrive::selectedFolder() const
{
    const QModelIndexList rows = m_tree->selectionModel()->selectedRows();
    // With single selection, the first selected row is the only one.
    return rows.isEmpty() ? QString() : m_model->filePath(rows.first());
}

void frmOpenDrive::isButtonoKClick()
{
    // For example, ".../Music" comes back as ".../Music/". An empty selection gives none, and the
    // dialog stays open.
    const std::optional<QString> chosen = frmOpenDriveRules::chosenFolder(selectedFolder());
    if (!chosen)
        return;
    // Set before accept(), so a caller reading result() after exec() sees it.
    m_result = chosen;
    accept();
}

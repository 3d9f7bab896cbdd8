/*
 * Implements DialogProvider with Qt's standard dialogs. current() returns an installed provider if
 * there is one, else one shared QtDialogProvider. Each method shows a modal dialog and returns the
 * user's choice. Colours are passed in and out as packed BGR numbers.
 */
#include "app/QtDialogProvider.h"
#include "core/CentreOnScreen.h"
#include "app/frmShowMsg.h"

#include <QColorDialog>
#include <QFileDialog>

namespace {
// Returns a reference to the stored pointer, so install can set the slot that current reads.
DialogProvider *&installed()
{
    static DialogProvider *provider = nullptr;
    return provider;
}

QString joined(const QStringList &filters)
{
    // Qt expects filters joined by ";;": {"Music (*.mp3)", "All (*.*)"} becomes "Music
    // (*.mp3);;All (*.*)".
    return filters.join(QStringLiteral(";;"));
}

} // namespace

DialogProvider &DialogProvider::current()
{
    static QtDialogProvider real;
    // An installed provider takes precedence; install(nullptr) brings back the Qt dialogs.
    return installed() ? *installed() : real;
}

void DialogProvider::install(DialogProvider *provider)
{
    installed() = provider;
}

QString QtDialogProvider::existingDirectory(QWidget *parent, const QString &title, const QString &startFolder)
{
    return QFileDialog::getExistingDirectory(parent, title, startFolder, QFileDialog::ShowDirsOnly);
}

QStringList QtDialogProvider::openFileNames(QWidget *parent, const QString &title, const QString &folder,
                                            const QStringList &filters)
{
    return QFileDialog::getOpenFileNames(parent, title, folder, joined(filters));
}

QString QtDialogProvider::openFileName(QWidget *parent, const QString &title, const QString &folder,
                                       const QStringList &filters)
{
    return QFileDialog::getOpenFileName(parent, title, folder, joined(filters));
}

QString QtDialogProvider::saveFileName(QWidget *parent, const QString &title, const QString &folder,
                                       const QStringList &filters)
{
    return QFileDialog::getSaveFileName(parent, title, folder, joined(filters));
}

std::optional<unsigned> QtDialogProvider::color(QWidget *parent, unsigned initialBgr)
{
    // Red is the low byte and blue the third byte: 0x00FF8000 opens with red 0x00, green 0x80 and
    // blue 0xFF.
    const QColor initial(int(initialBgr & 0xFF), int((initialBgr >> 8) & 0xFF), int((initialBgr >> 16) & 0xFF));
    const QColor c = QColorDialog::getColor(initial, parent);
    // A cancelled dialog returns an invalid colour, which becomes nullopt.
    if (!c.isValid())
        return std::nullopt;
    return unsigned(c.red()) | (unsigned(c.green()) << 8) | (unsigned(c.blue()) << 16);
}

void QtDialogProvider::message(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text)
{
    QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
    box.exec();
}

bool QtDialogProvider::confirmDelete(QWidget *parent, const QString &question, const QString &fileText)
{
    // The program's own yes/no window is used rather than a message box. It is centred on the
    // screen and its answer is read after exec returns.
    frmShowMsg dialog(parent);
    dialog.setQuestion(question, fileText);
    CentreOnScreen(&dialog);
    dialog.exec();
    return dialog.answer();
}

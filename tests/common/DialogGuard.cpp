/*
 * Keeps a test from waiting on a dialog that nobody answers. Unexpected is a dialog provider whose
 * every request fails the running test, naming the dialog, and returns the cancelled answer.
 * ModalWindowGuard is an application-wide event filter on Show events of modal top-level windows.
 * When no ExpectModalWindows is alive, it fails the test and queues the window's closing.
 * Otherwise it starts a timer that closes the window only if that same showing outlasts a scaled
 * bound. The ExpectModalWindows constructor and destructor only raise and lower the shared count
 * the filter reads.
 */
#include "common/DialogGuard.h"
#include "common/TimeBounds.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// How long a window a test expects may stay open before the test counts as hung (scaled).
constexpr int ExpectedWindowBoundMs = 20000;
// Number of ExpectModalWindows objects now alive; nested holders add up, and the guard tolerates
// modal windows while the count is above zero.
int expectedWindows = 0;
// Dynamic property on each watched window that counts its showings, so a timer can tell whether
// its own showing is still the current one.
const char *const ShowingKey = "qmTestShowing";

QString quoted(const QString &text)
{
    return QStringLiteral("\"") + text + QStringLiteral("\"");
}

class Unexpected : public DialogProvider
{
public:
    QString existingDirectory(QWidget *, const QString &title, const QString &startFolder) override
    {
        fail(QStringLiteral("folder chooser ") + quoted(title) + QStringLiteral(" at ") + quoted(startFolder));
        return {};
    }
    QStringList openFileNames(QWidget *, const QString &title, const QString &, const QStringList &) override
    {
        fail(QStringLiteral("open files ") + quoted(title));
        return {};
    }
    QString openFileName(QWidget *, const QString &title, const QString &, const QStringList &) override
    {
        fail(QStringLiteral("open file ") + quoted(title));
        return {};
    }
    QString saveFileName(QWidget *, const QString &title, const QString &, const QStringList &) override
    {
        fail(QStringLiteral("save file ") + quoted(title));
        return {};
    }
    std::optional<unsigned> color(QWidget *, unsigned) override
    {
        fail(QStringLiteral("colour chooser"));
        return std::nullopt;
    }
    void message(QWidget *, QMessageBox::Icon, const QString &title, const QString &text) override
    {
        fail(QStringLiteral("message ") + quoted(title) + QStringLiteral(": ") + quoted(text));
    }
    bool confirmDelete(QWidget *, const QString &question, const QString &fileText) override
    {
        fail(QStringLiteral("delete question ") + quoted(question) + QStringLiteral(" for ") + quoted(fileText));
        return false;
    }

private:
    // ADD_FAILURE does not abort, so the request still returns its cancelled value and the code
    // under test continues.
    static void fail(const QString &what) { ADD_FAILURE() << "a dialog no test expected: " << what.toStdString(); }
};

// Class, title and the first texts it shows, enough to name it.
QString describe(const QWidget *window)
{
    QString text = QString::fromLatin1(window->metaObject()->className()) + QLatin1Char(' ')
                   + quoted(window->windowTitle());
    // A message box is named by its main text, which can say more than its labels.
    if (const auto *box = qobject_cast<const QMessageBox *>(window))
        return text + QStringLiteral(": ") + quoted(box->text());
    int shown = 0;
    for (const QLabel *label : window->findChildren<QLabel *>()) {
        const QString caption = label->text().trimmed();
        if (caption.isEmpty())
            continue;
        // At most two non-empty labels are added, each cut to 40 characters; a 50-character
        // caption becomes its first 40 characters followed by "…".
        text += QLatin1Char(' ') + quoted(caption.size() > 40 ? caption.first(40) + QStringLiteral("…") : caption);
        if (++shown == 2)
            break;
    }
    return text;
}

void closeLater(QWidget *window)
{
    // Queued, so the close runs from the event loop after the Show event has been handled. A
    // dialog is rejected, which ends its exec() with the rejected result; other windows are
    // closed.
    QMetaObject::invokeMethod(
        window,
        [window] {
            if (auto *dialog = qobject_cast<QDialog *>(window))
                dialog->reject();
            else
                window->close();
        },
        Qt::QueuedConnection);
}

class ModalWindowGuard : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The filter returns false on every path, so it only watches; no Show event is ever
        // swallowed.
        if (event->type() != QEvent::Show || !watched->isWidgetType())
            return false;
        auto *window = static_cast<QWidget *>(watched);
        if (!window->isWindow() || !window->isModal())
            return false;
        if (expectedWindows == 0) {
            ADD_FAILURE() << "a modal window no test expected: " << describe(window).toStdString();
            closeLater(window);
            return false;
        }
        // Counted, so a window closed and shown again is timed from its last showing.
        const int showing = window->property(ShowingKey).toInt() + 1;
        window->setProperty(ShowingKey, showing);
        // A guarded pointer, so the timer sees null if the window has been deleted before the
        // bound runs out.
        const QPointer<QWidget> shown(window);
        const int boundMs = scaledMs(ExpectedWindowBoundMs);
        QTimer::singleShot(boundMs, window, [shown, showing, boundMs] {
            // Skips a window that is gone, hidden or shown again since. For example, after a
            // second showing the first timer holds 1 while the property reads 2, so only the
            // second timer can report the window.
            if (!shown || !shown->isVisible() || shown->property(ShowingKey).toInt() != showing)
                return;
            ADD_FAILURE() << "a modal window stayed open " << boundMs << " ms: "
                          << describe(shown).toStdString();
            closeLater(shown);
        });
        return false;
    }
};

} // namespace

DialogProvider &unexpectedDialogs()
{
    static Unexpected provider;
    return provider;
}

void installModalWindowGuard()
{
    // Parented to the application, which owns the filter and deletes it.
    qApp->installEventFilter(new ModalWindowGuard(qApp));
}

ExpectModalWindows::ExpectModalWindows()
{
    ++expectedWindows;
}

ExpectModalWindows::~ExpectModalWindows()
{
    --expectedWindows;
}

/*
 * Connects the main window's help, web and About menu items to their actions. attach finds each
 * menu item on Form1 by name and connects its triggered signal to a handler. The web items build
 * their address from the home-page setting through webPage, which returns an empty URL for
 * anything that is not an http or https address with a host; open then does nothing with that URL.
 */
#include "app/FrameCommands.h"
#include "app/Form1.h"
#include "app/Form4.h"
#include "core/SettingsKeys.h"

#include <QAction>
#include <QCoreApplication>
#include <QDesktopServices>

namespace FrameCommands {

QUrl helpFileUrl()
{
    return QUrl::fromLocalFile(QCoreApplication::applicationDirPath() + QStringLiteral("/help.chm"));
}

QUrl webPage(const QString &page)
{
    // The setting is trimmed and the page text is joined straight onto it, so each page argument
    // carries its own leading slash.
    const QString home = Settings::read(Keys::HomePage).trimmed();
    const QUrl url(home + page, QUrl::StrictMode);
    // Only a web address is opened: an empty or broken setting must not start a local file.
    if (!url.isValid() || url.host().isEmpty()
        || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
        return QUrl();
    return url;
}

void open(const QUrl &url)
{
    if (!url.isEmpty())
        QDesktopServices::openUrl(url);
}

void attach(Form1 &form)
{
    // The form is passed as the context object, so each connection is dropped when the form is
    // destroyed.
    const auto on = [&form](const char *name, auto handler) {
        QObject::connect(form.action(QString::fromLatin1(name)), &QAction::triggered, &form, handler);
    };
    on("MNUHelp", [] { open(helpFileUrl()); });
    on("GotoWeb", [] { open(webPage(QString())); });
    on("Update", [] { open(webPage(QStringLiteral("/bbs"))); });
    on("softMade", [] { open(webPage(QStringLiteral("/selfserve.html"))); });
    on("MNUAbout", [&form] {
        // The About box is a child of the form. exec blocks until it closes, and the dialog is
        // destroyed when the lambda returns.
        Form4 about(&form);
        about.exec();
    });
}

} // namespace FrameCommands

#include "library/player/Form6CopyBackWindow.h"
#include "library/CopyWithProgress.h"
#include "library/Form6.h"
#include "platform/WriteBehind.h"

#include <QLabel>

void Form6CopyBackWindow::show()
{
    m_behind = std::make_shared<WriteBehind>();
    Form6::showWindow(m_owner);
}

void Form6CopyBackWindow::setFileText(const QString &text)
{
    if (Form6 *window = Form6::current())
        window->setFileText(text);
}

void Form6CopyBackWindow::setCommandText(const QString &text)
{
    if (Form6 *window = Form6::current()) {
        window->lblNumOfOrder()->setText(text);
        window->lblNumOfOrder()->adjustSize();
    }
}

QString Form6CopyBackWindow::copy(const QString &from, const QString &to)
{
    const FileCopy::Result result = Copy(from, to, m_behind);
    if (result.ok)
        return QString();
    return result.message.isEmpty() ? FileCopy::errorText(result.error, false) : result.message;
}

void Form6CopyBackWindow::unload()
{
    m_behind.reset();
    Form6::unload();
}

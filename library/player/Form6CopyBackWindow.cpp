/*
 * Puts CopyBackWindow on the Form6 progress window, handing each copy to a CopyBackWriter that
 * lives from show to unload.
 */
#include "library/player/Form6CopyBackWindow.h"
#include "library/CopyWithProgress.h"
#include "library/Form6.h"
#include "library/player/CopyBackWriter.h"

#include <QLabel>

Form6CopyBackWindow::Form6CopyBackWindow(QWidget *owner) : m_owner(owner) {}

Form6CopyBackWindow::~Form6CopyBackWindow() = default;

void Form6CopyBackWindow::show()
{
    // Form6::current() is looked up on each report, so progress that arrives with no window shown
    // is dropped.
    m_writer = std::make_unique<CopyBackWriter>([](qint64 done, qint64 total) {
        if (Form6 *window = Form6::current())
            ShowCopyProgress(window->PBar(), window->PBar(), done, total);
    });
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

void Form6CopyBackWindow::startCopy(const QString &from, const QString &to, Done written, Done settled)
{
    // Valid only between show and unload, while m_writer exists.
    m_writer->start(from, to, std::move(written), std::move(settled));
}

void Form6CopyBackWindow::readAhead(const QString &from)
{
    m_writer->readAhead(from);
}

void Form6CopyBackWindow::settleAll(std::function<void()> done)
{
    m_writer->settleAll(std::move(done));
}

void Form6CopyBackWindow::unload()
{
    // The writer goes first: its destructor waits for the write and commit under way before the
    // window closes.
    m_writer.reset();
    Form6::unload();
}

#include "app/CloseProgram.h"
#include "app/Form1.h"
#include "core/OperationGuard.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>

namespace {
constexpr int kRetryMs = 20;

void closeWhenFree(QPointer<Form1> form)
{
    if (!form)
        return;
    // A dialog's own loop must return before the window can end; its answer is "cancel".
    if (QWidget *modal = QApplication::activeModalWidget()) {
        if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->reject();
        else
            modal->close();
        QTimer::singleShot(kRetryMs, form, [form] { closeWhenFree(form); });
        return;
    }
    if (!form->isLoaded()) {
        // Still starting (a chooser of start-up); a window that has closed already is left.
        if (form->isVisible())
            QTimer::singleShot(kRetryMs, form, [form] { closeWhenFree(form); });
        return;
    }
    form->close(); // waits for a running operation by itself
}
} // namespace

void CloseProgram(Form1 &form)
{
    OperationGuard::instance().requestStop();
    QPointer<Form1> window(&form);
    QTimer::singleShot(0, &form, [window] { closeWhenFree(window); });
}

/*
 * Shows a FileCopy's progress on up to two progress bars, letting pending window events run after
 * every reported step. WriteWithProgress runs only the write step. CopyFileWithProgress adds the
 * finish, and Copy points both bars at the progress window's bar. A copy followed by a WriteBehind
 * has its finish run through runAside, with events processed meanwhile.
 */
#include "library/CopyWithProgress.h"
#include "controls/ProgressBar.h"
#include "library/Form6.h"
#include "library/RunAside.h"

#include <QCoreApplication>
#include <QPointer>
#include <cmath>

namespace {
ProgressBar *form6Bar()
{
    Form6 *window = Form6::current();
    return window ? window->PBar() : nullptr;
}
} // namespace

FileCopy::Result WriteWithProgress(FileCopy &copy, ProgressBar *valueControl, ProgressBar *textControl)
{
    // The bars may go away while events run.
    QPointer<ProgressBar> value(valueControl), text(textControl);
    return copy.write([&](qint64 done, qint64 total) {
        ShowCopyProgress(value, text, done, total);
        QCoreApplication::processEvents();
    });
}

void ShowCopyProgress(ProgressBar *valueControl, ProgressBar *textControl, qint64 done, qint64 total)
{
    // An empty file is complete at once; one whose size is not known yet (below 0) has begun.
    const double percent = total > 0 ? std::nearbyint(double(done) * (100.0 / double(total))) : total == 0 ? 100.0 : 0.0;
    if (valueControl)
        valueControl->setValue(percent);
    if (textControl) {
        // The text repeats the value bar's own value, so the two always agree.
        const double shown = valueControl ? valueControl->Value() : percent;
        textControl->setText(QStringLiteral("已完成: ") + QString::number(std::lround(shown)) + QLatin1Char('%'));
    }
}

FileCopy::Result CopyFileWithProgress(const QString &source, const QString &target, ProgressBar *valueControl,
                                      ProgressBar *textControl, std::shared_ptr<WriteBehind> behind)
{
    FileCopy copy(source, target);
    const bool followed = bool(behind);
    if (followed)
        copy.followBy(std::move(behind));
    const FileCopy::Result written = WriteWithProgress(copy, valueControl, textControl);
    // A failed write is returned without finishing, and an unfollowed copy finishes here directly.
    if (!written.ok || !followed)
        return written.ok ? copy.finish() : written;
    // The flush and rename may wait for the disk's journal.
    return runAside([&copy] { return copy.finish(); }, [] { QCoreApplication::processEvents(); });
}

FileCopy::Result Copy(const QString &sFrom, const QString &sTo, std::shared_ptr<WriteBehind> behind)
{
    ProgressBar *bar = form6Bar();
    return CopyFileWithProgress(sFrom, sTo, bar, bar, std::move(behind));
}

#include "library/CopyWithProgress.h"
#include "controls/ProgressBar.h"
#include "library/Form6.h"

#include <QCoreApplication>
#include <QPointer>
#include <cmath>

FileCopy::Result CopyFileWithProgress(const QString &source, const QString &target, ProgressBar *valueControl,
                                      ProgressBar *textControl)
{
    // The bars may go away while events run.
    QPointer<ProgressBar> value(valueControl), text(textControl);
    return FileCopy::copy(source, target, [&](qint64 done, qint64 total) {
        // An empty file is complete at once.
        const double percent = total > 0 ? std::nearbyint(double(done) * (100.0 / double(total))) : 100.0;
        if (value)
            value->setValue(percent);
        if (text) {
            const double shown = value ? value->Value() : percent;
            text->setText(QStringLiteral("已完成: ") + QString::number(std::lround(shown)) + QLatin1Char('%'));
        }
        QCoreApplication::processEvents();
    });
}

FileCopy::Result Copy(const QString &sFrom, const QString &sTo)
{
    Form6 *window = Form6::current();
    ProgressBar *bar = window ? window->PBar() : nullptr;
    return CopyFileWithProgress(sFrom, sTo, bar, bar);
}

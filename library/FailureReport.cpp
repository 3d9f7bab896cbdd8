#include "library/FailureReport.h"
#include "core/DialogProvider.h"

namespace {
constexpr int MaxListedFailures = 20;
}

void showFailureReport(DialogProvider &dialogs, QWidget *parent, const QString &title, const QString &intro,
                       const QStringList &failures)
{
    QStringList shown = failures.mid(0, MaxListedFailures);
    if (failures.size() > MaxListedFailures)
        shown << QStringLiteral("…… 共 ") + QString::number(failures.size()) + QStringLiteral(" 首歌曲");
    dialogs.message(parent, QMessageBox::Information, title, intro + shown.join(QLatin1Char('\n')));
}

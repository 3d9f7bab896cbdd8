/*
 * Builds one information message from an intro and a capped list of failed songs.
 */
#include "library/FailureReport.h"
#include "core/DialogProvider.h"

namespace {
constexpr int MaxListedFailures = 20;
}

void showFailureReport(DialogProvider &dialogs, QWidget *parent, const QString &title, const QString &intro,
                       const QStringList &failures)
{
    QStringList shown = failures.mid(0, MaxListedFailures);
    // With 25 failures, the first 20 are listed and one more line gives the total of 25.
    if (failures.size() > MaxListedFailures)
        shown << QStringLiteral("…… 共 ") + QString::number(failures.size()) + QStringLiteral(" 首歌曲");
    // The intro is joined straight to the list, so it must carry its own line break.
    dialogs.message(parent, QMessageBox::Information, title, intro + shown.join(QLatin1Char('\n')));
}

void showUnreachableReport(DialogProvider &dialogs, QWidget *parent, const QStringList &paths)
{
    // No message at all when every path was reachable.
    if (paths.isEmpty())
        return;
    showFailureReport(dialogs, parent, QStringLiteral("部分歌曲未加入列表"),
                      QStringLiteral("以下 %1 首歌曲的文件名或文件夹名不是 UTF-8 编码(例如在中文 Windows 中命名的文件),"
                                     "本程序无法读取,未加入列表。请将其改为 UTF-8 名称后再添加:\n")
                          .arg(paths.size()),
                      paths);
}

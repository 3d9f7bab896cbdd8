#pragma once
#include "library/FileCopy.h"

#include <memory>

class ProgressBar;
class WriteBehind;

// A file copy shown on progress bars, letting window events run after every step.

// valueControl gets the percentage, textControl "已完成: n%"; either may be null. A copy followed
// by behind shows the bytes that have reached the disk and is flushed aside, events running.
FileCopy::Result CopyFileWithProgress(const QString &source, const QString &target, ProgressBar *valueControl,
                                      ProgressBar *textControl, std::shared_ptr<WriteBehind> behind = {});
// Only the writing step of copy, shown the same way; its finish() is the caller's.
FileCopy::Result WriteWithProgress(FileCopy &copy, ProgressBar *valueControl, ProgressBar *textControl);
// Shows done bytes of total on the bars as a copy's report does (an empty file is complete, a
// total below 0 is not known yet).
void ShowCopyProgress(ProgressBar *valueControl, ProgressBar *textControl, qint64 done, qint64 total);
// The copy shown on the bar of the progress window Form6 (when it is shown).
FileCopy::Result Copy(const QString &sFrom, const QString &sTo, std::shared_ptr<WriteBehind> behind = {});

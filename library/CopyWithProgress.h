#pragma once
#include "library/FileCopy.h"

class ProgressBar;

// A file copy shown on progress bars, letting window events run after every step.

// valueControl gets the percentage, textControl "已完成: n%"; either may be null.
FileCopy::Result CopyFileWithProgress(const QString &source, const QString &target, ProgressBar *valueControl,
                                      ProgressBar *textControl);
// Only the writing step of copy, shown the same way; its finish() is the caller's.
FileCopy::Result WriteWithProgress(FileCopy &copy, ProgressBar *valueControl, ProgressBar *textControl);
// The copy shown on the bar of the progress window Form6 (when it is shown).
FileCopy::Result Copy(const QString &sFrom, const QString &sTo);
// The writing step shown on the bar of Form6.
FileCopy::Result WriteShown(FileCopy &copy);

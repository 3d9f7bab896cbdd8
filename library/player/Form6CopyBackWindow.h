#pragma once
#include "library/player/CopyBackWindow.h"

// The copy back on the transfer's progress window Form6 and its copy with progress.
class Form6CopyBackWindow : public CopyBackWindow
{
public:
    void show() override;
    void setFileText(const QString &text) override;
    void setCommandText(const QString &text) override;
    QString copy(const QString &from, const QString &to) override;
    void unload() override;
};

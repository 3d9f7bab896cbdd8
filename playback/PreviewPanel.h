#pragma once
#include <QString>

// What the preview player shows: the main window's preview controls, or a test's record.
class PreviewPanel
{
public:
    virtual ~PreviewPanel() = default;

    // The position slider Slider1.
    virtual int sliderValue() const = 0;
    virtual int sliderMax() const = 0;
    virtual void setSliderValue(int value) = 0;
    // The length of the song the slider stands for, in seconds.
    virtual void setSongLength(double seconds) = 0;
    // lblTime, lblmuiscinfo, lblHz_Bit.
    virtual void setTimeText(const QString &text) = 0;
    virtual void setSongText(const QString &text) = 0;
    virtual void setRateText(const QString &text) = 0;
    // The playing icon: whether frame imgMusicON(0) shows, and showing one frame (hiding the other).
    virtual bool firstFrameShown() const = 0;
    virtual void showFrame(int frame) = 0;
};

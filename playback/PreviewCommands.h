#pragma once
#include "playback/PreviewPanel.h"

#include <QObject>
#include <memory>

class MainWindow;
class PreviewPlayer;
class QLabel;
class SeekSlider;

// Puts the preview player on the main window: the seek slider in place of Slider1, the
// toolbar tbr, the local list's double-click and its two menu items, and the two timers.
class PreviewCommands : public QObject, public PreviewPanel
{
    Q_OBJECT
public:
    explicit PreviewCommands(MainWindow *window);
    ~PreviewCommands() override;

    PreviewPlayer &player() { return *m_player; }
    SeekSlider *slider() const { return m_slider; }
    // The local list's selected row (the current one when several are), -1 for none.
    int selectedRow() const;

    // The main window's thumb: a 16 × 8 capsule in shades of blue, darker at the ends.
    static QPixmap blueThumb();

    int sliderValue() const override;
    int sliderMax() const override;
    void setSliderValue(int value) override;
    void setSongLength(double seconds) override;
    void setTimeText(const QString &text) override;
    void setSongText(const QString &text) override;
    void setRateText(const QString &text) override;
    bool firstFrameShown() const override;
    void showFrame(int frame) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLabel *label(const char *name) const;
    static void fitTimeLabel(QLabel *l);

    MainWindow *m_window;
    SeekSlider *m_slider;
    std::unique_ptr<PreviewPlayer> m_player;
};

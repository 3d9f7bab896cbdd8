#pragma once
#include <QImage>
#include <QVector>

// A water-ripple picture: a height field over a source image, stepped by a timer and
// disturbed by the mouse; each step refracts the source image through the waves.
class WaterRipple
{
public:
    // Takes the source picture; the ripple has its size.
    void WaterInit(const QImage &source);
    // One step of the waves, then the picture is drawn anew.
    void WaterTimer();
    // Drops a disturbance of the given radius (pixels) and depth at x, y.
    void WaterMouseAction(int x, int y, int radius, int depth);

    bool isReady() const { return !m_source.isNull(); }
    const QImage &frame() const { return m_frame; }
    // The wave height at a pixel (0 where the water is still).
    int height(int x, int y) const;

private:
    void render();

    QImage m_source;
    QImage m_frame;
    QVector<int> m_current;
    QVector<int> m_previous;
    int m_w = 0;
    int m_h = 0;
};

/*
 * Simulates water ripples over an image. Two height buffers of width times height take turns as
 * the current and previous state. WaterInit must run first and size them. WaterMouseAction presses
 * a dent into the current heights. WaterTimer advances the wave one step and calls render, which
 * draws each pixel from the source image shifted by the local slope and lightened or darkened by
 * it into m_frame.
 */
#include "app/WaterRipple.h"

#include <cmath>

void WaterRipple::WaterInit(const QImage &source)
{
    m_source = source.convertToFormat(QImage::Format_RGB32);
    m_frame = m_source.copy();
    m_w = m_source.width();
    m_h = m_source.height();
    // Both buffers start flat, so the first frame matches the source image.
    m_current.fill(0, m_w * m_h);
    m_previous.fill(0, m_w * m_h);
}

int WaterRipple::height(int x, int y) const
{
    // Points outside the image read as flat water.
    if (x < 0 || y < 0 || x >= m_w || y >= m_h)
        return 0;
    return m_current[y * m_w + x];
}

void WaterRipple::WaterMouseAction(int x, int y, int radius, int depth)
{
    if (!isReady() || radius <= 0)
        return;
    for (int dy = -radius; dy <= radius; ++dy) {
        for (int dx = -radius; dx <= radius; ++dx) {
            const int px = x + dx, py = y + dy;
            // Border points are skipped; the timer never updates them, so they stay flat.
            if (px < 1 || py < 1 || px >= m_w - 1 || py >= m_h - 1)
                continue;
            const double d = std::sqrt(double(dx * dx + dy * dy));
            if (d > radius)
                continue;
            // A smooth dent, deepest in the middle.
            m_current[py * m_w + px] -= int(depth * (std::cos(d / radius * M_PI) + 1) / 2);
        }
    }
}

void WaterRipple::WaterTimer()
{
    if (!isReady())
        return;
    // Each point moves towards the mean of its neighbours and loses a little energy.
    for (int y = 1; y < m_h - 1; ++y) {
        for (int x = 1; x < m_w - 1; ++x) {
            const int i = y * m_w + x;
            // Half the sum of the four neighbours minus the previous height. The result goes into
            // the previous buffer, which becomes current after the swap.
            int v = ((m_current[i - 1] + m_current[i + 1] + m_current[i - m_w] + m_current[i + m_w]) >> 1)
                    - m_previous[i];
            // Damping by one thirty-second: for example, 64 becomes 62.
            v -= v >> 5;
            m_previous[i] = v;
        }
    }
    m_current.swap(m_previous);
    render();
}

void WaterRipple::render()
{
    for (int y = 0; y < m_h; ++y) {
        auto *out = reinterpret_cast<QRgb *>(m_frame.scanLine(y));
        for (int x = 0; x < m_w; ++x) {
            const int dx = height(x - 1, y) - height(x + 1, y);
            const int dy = height(x, y - 1) - height(x, y + 1);
            // The slope shifts where the pixel is read from: dx 16 reads the source two pixels to
            // the right. Edges are clamped.
            const int sx = qBound(0, x + (dx >> 3), m_w - 1);
            const int sy = qBound(0, y + (dy >> 3), m_h - 1);
            QRgb c = reinterpret_cast<const QRgb *>(m_source.constScanLine(sy))[sx];
            // Slopes facing the light are a little brighter.
            const int shade = qBound(-40, dx >> 2, 40);
            c = qRgb(qBound(0, qRed(c) + shade, 255), qBound(0, qGreen(c) + shade, 255),
                     qBound(0, qBlue(c) + shade, 255));
            out[x] = c;
        }
    }
}

/*
 * Draws a moving pattern whose frame number is computed from the clock instead of counted, so the
 * same time and rate give the same picture. open() selects one of the settable names, setMode()
 * fixes the size and rate, and latestFrame() redraws only when the number or size has changed.
 * Pictures depend on an open camera, not on start(), which only sets the flag that running()
 * reports. A permission request stays pending until answerPermission() is called.
 */
#include "CameraTestPattern.h"

#include "Clock.h"

#include <QFont>
#include <QPainter>
#include <QtMath>

CameraTestPattern::CameraTestPattern(Clock& clock, QObject* parent) : Camera(parent), m_clock(clock) {}

bool CameraTestPattern::open(const QString& name) {
    close();
    int index = -1;
    bool isIndex = false;
    const int asIndex = name.toInt(&isIndex);
    // An empty name takes the first camera; an unknown name or an index out of range ends as -1.
    if (name.isEmpty())
        index = m_names.isEmpty() ? -1 : 0;
    else if (isIndex)
        index = asIndex >= 0 && asIndex < m_names.size() ? asIndex : -1;
    else
        index = int(m_names.indexOf(name));
    if (index < 0) return false;
    m_active = m_names[index];
    return true;
}

void CameraTestPattern::close() {
    m_active.clear();
    m_running = false;
}

bool CameraTestPattern::requestPermission() {
    m_requestPending = true;
    return true;
}

void CameraTestPattern::setPermission(Permission now, Permission answer) {
    // Changes the state without a signal; permissionChanged comes only from answerPermission().
    m_permission = now;
    m_answer = answer;
}

void CameraTestPattern::answerPermission() {
    // An Undetermined answer keeps the request pending, so it can still be answered after another
    // setPermission().
    if (!m_requestPending || m_answer == Permission::Undetermined) return;
    m_requestPending = false;
    m_permission = m_answer;
    emit permissionChanged(m_permission);
}

void CameraTestPattern::setQuality(int bandwidth, int quality) {
    m_bandwidth = bandwidth;
    m_quality = quality;
}

void CameraTestPattern::setMode(int width, int height, int fps) {
    const int chosen = chooseMode(m_modes, width, height, fps);
    if (chosen < 0) return;
    m_size = m_modes[chosen].size;
    // The rate is capped by the mode and is at least 1 for a request of 0: asking 30 of a 15 fps
    // mode gives 15.
    m_fps = int(qMin<double>(m_modes[chosen].maxFps, qMax(fps, 1)));
    // Resets the cached number so that the next latestFrame() draws anew.
    m_frameNumber = ~quint64(0);
}

quint64 CameraTestPattern::frameSerial() const {
    // At 30 fps, 33 ms is still frame 0 (990 / 1000), 34 ms is frame 1 and 2000 ms is frame 60. A
    // negative time counts as 0.
    return quint64(qMax<qint64>(0, m_clock.now())) * quint64(qMax(m_fps, 1)) / 1000;
}

QImage CameraTestPattern::latestFrame() {
    if (m_active.isEmpty()) return {};
    const quint64 n = frameSerial();
    if (n != m_frameNumber || m_frame.size() != m_size) {
        m_frame = pattern(m_size, n);
        m_frameNumber = n;
    }
    return m_frame;
}

QImage CameraTestPattern::pattern(QSize size, quint64 n) {
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal w = size.width(), h = size.height();
    // Colour bars along the top, a calm background, and shapes that move with the frames.
    const QColor bars[] = {0xF4F1DE, 0xF2CC8F, 0x81B29A, 0x3D85C6, 0xE07A5F, 0x9B5DE5, 0x3D405B};
    p.fillRect(QRectF(0, 0, w, h), QColor(0x26, 0x46, 0x53));
    // Each bar is a pixel wider than its seventh, so fractional edges leave no gaps; the next bar
    // covers the overlap.
    for (int i = 0; i < 7; ++i)
        p.fillRect(QRectF(w * i / 7, 0, w / 7 + 1, h * 0.18), bars[i]);
    // The motion repeats every 240 frames: frames 60 and 300 both give 0.25, a quarter turn of the
    // square.
    const qreal t = qreal(n % 240) / 240.0;
    const qreal r = h * 0.12;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xFF, 0xD1, 0x66));
    // The centre runs from r towards w - r, which keeps the whole disc inside the picture.
    p.drawEllipse(QPointF(r + (w - 2 * r) * t, h * 0.45), r, r);
    p.setBrush(QColor(0xEF, 0x47, 0x6F));
    // Confines the shift and rotation to the square; the shapes after restore() use picture
    // coordinates again.
    p.save();
    p.translate(w * 0.7, h * 0.65);
    p.rotate(t * 360);
    p.drawRect(QRectF(-r, -r, 2 * r, 2 * r));
    p.restore();
    p.setBrush(QColor(0x06, 0xD6, 0xA0));
    p.drawEllipse(QPointF(w * 0.25, h * 0.7 + qSin(t * 2 * M_PI) * h * 0.08), r * 0.6, r * 0.6);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(int(h * 0.06));
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRectF(0, h * 0.86, w - h * 0.03, h * 0.12), Qt::AlignRight | Qt::AlignVCenter,
               QString::number(size.width()) + " x " + QString::number(size.height()) + "   #" +
                   QString::number(n));
    return image;
}

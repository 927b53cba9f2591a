#pragma once

// What the studio benchmarks measure with and film with: the process's memory figures and frames
// that encode like a camera's.

#include "movra/Movra.h"

#include <QByteArray>
#include <QColor>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>

// A field of /proc/self/status in kB.
inline qint64 statusKb(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qsizetype(qstrlen(field))).trimmed().split(' ').value(0).toLongLong();
    return -1;
}
// Starts the peak (VmHWM) anew from the current resident size.
inline void resetPeak() {
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly)) clear.write("5");
}

// A frame as a camera gives it: a lit backdrop, a table, figures that move from frame to frame
// and sensor noise, so that the JPEG is as big as a real one.
inline QImage cameraFrame(int n) {
    QImage frame(Movra::CAMERA_WIDTH, Movra::CAMERA_HEIGHT, QImage::Format_RGB32);
    QPainter painter(&frame);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient wall(0, 0, 0, 400);
    wall.setColorAt(0, QColor(0xD8, 0xC8, 0xA8));
    wall.setColorAt(1, QColor(0x9A, 0x88, 0x70));
    painter.fillRect(frame.rect(), wall);
    QLinearGradient table(0, 400, 0, 576);
    table.setColorAt(0, QColor(0x7A, 0x52, 0x30));
    table.setColorAt(1, QColor(0x4A, 0x30, 0x1C));
    painter.fillRect(0, 400, 1024, 176, table);
    for (int k = 0; k < 6; ++k) {
        const double x = 120 + k * 150 + 40 * std::sin((n + 17 * k) * 0.05);
        const double y = 300 + 30 * std::cos((n + 11 * k) * 0.07);
        painter.setPen(QPen(QColor::fromHsv((k * 60) % 360, 160, 90), 4));
        painter.setBrush(QColor::fromHsv((k * 60 + 20) % 360, 190, 200));
        painter.drawEllipse(QPointF(x, y), 50 + 5 * k, 70);
        painter.drawRect(QRectF(x - 25, y + 60, 50, 60));
    }
    painter.end();
    uint32_t seed = 0x9E3779B9u * uint32_t(n + 1);
    for (int y = 0; y < frame.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(frame.scanLine(y));
        for (int x = 0; x < frame.width(); ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int d = int(seed >> 28) - 8;
            const QRgb p = row[x];
            row[x] = qRgb(std::clamp(qRed(p) + d, 0, 255), std::clamp(qGreen(p) + d, 0, 255),
                          std::clamp(qBlue(p) + d, 0, 255));
        }
    }
    return frame;
}

// The event loop on real time until pred holds or timeoutMs have passed; pred (and sample, when
// given) is checked every periodMs. Returns pred().
inline bool runEventsUntil(const std::function<bool()>& pred, int timeoutMs, int periodMs = 10,
                           const std::function<void()>& sample = {}) {
    if (pred()) return true;
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, [&] {
        if (sample) sample();
        if (pred()) loop.quit();
    });
    check.start(periodMs);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    return pred();
}

#include "StartupReport.h"

#include "movra/Movra.h"
#include "movra/MovraIntro.h"
#include "platform/FrameClock.h"

#include <QCoreApplication>
#include <QFile>
#include <QQuickWindow>

#include <cstdio>
#include <ctime>
#include <unistd.h>

StartupReport::StartupReport(QQuickWindow* window, Movra* movra, FrameClock* frameClock) : m_movra(movra) {
    connect(frameClock, &FrameClock::frame, this, [this] { ++m_displayFrames; });
    // afterAnimating comes before the scene is synchronised for a frame, frameSwapped once that
    // frame is on screen: a page seen in the first is drawn by the next swap.
    connect(window, &QQuickWindow::afterAnimating, this, &StartupReport::checkPage);
    connect(window, &QQuickWindow::frameSwapped, this, [this] {
        if (m_pageInFrame) report();
    });
}

void StartupReport::checkPage() {
    if (m_movra->startupComplete() && m_movra->mcIntro && m_movra->mcIntro->isVisible()) m_pageInFrame = true;
}

void StartupReport::report() {
    if (m_reported) return;
    m_reported = true;
    std::printf("startup ms=%lld display_frames=%d\n", static_cast<long long>(msSinceProcessStart()),
                m_displayFrames);
    std::fflush(stdout);
    QCoreApplication::exit(0);
}

qint64 StartupReport::msSinceProcessStart() {
    QFile file(QStringLiteral("/proc/self/stat"));
    if (!file.open(QIODevice::ReadOnly)) return -1;
    // "pid (comm) state ppid ...": comm may hold spaces, so count fields after its last ')'.
    // starttime is field 22, in clock ticks since boot on the boot-time clock.
    const QByteArray stat = file.readAll();
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    bool ok = false;
    const qint64 startTicks = fields.value(22 - 3).toLongLong(&ok);
    const long ticksPerSecond = sysconf(_SC_CLK_TCK);
    timespec now{};
    if (!ok || ticksPerSecond <= 0 || clock_gettime(CLOCK_BOOTTIME, &now) != 0) return -1;
    const qint64 nowMs = qint64(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
    return nowMs - startTicks * 1000 / ticksPerSecond;
}

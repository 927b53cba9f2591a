/*
 * Reduces the application's state and the window's visibility to a single put-aside flag and emits
 * an event when that flag flips. Both forward methods store their latest fact and go through
 * update(), which judges the two together, so the order in which Qt reports them does not matter.
 */
#include "Lifecycle.h"

#include "EventGuard.h"

#include <QGuiApplication>

Lifecycle::Device Lifecycle::buildDevice() {
#if defined(Q_OS_ANDROID) || defined(Q_OS_IOS)
    return Device::Mobile;
#else
    return Device::Desktop;
#endif
}

bool Lifecycle::isPutAside(Device device, Qt::ApplicationState state, QWindow::Visibility visibility) {
    // The window decides first: hidden or minimised counts on either device, even while the
    // application is still active.
    if (visibility == QWindow::Hidden || visibility == QWindow::Minimized) return true;
    if (device == Device::Mobile) return state != Qt::ApplicationActive;
    return state == Qt::ApplicationHidden || state == Qt::ApplicationSuspended;
}

Lifecycle::Lifecycle(Device device, QObject* parent) : QObject(parent), m_device(device) {}

void Lifecycle::forwardApplicationState(Qt::ApplicationState state) {
    m_state = state;
    update();
}

void Lifecycle::forwardWindowVisibility(QWindow::Visibility visibility) {
    m_visibility = visibility;
    update();
}

void Lifecycle::watch(QGuiApplication* application, QWindow* window) {
    if (application)
        connect(application, &QGuiApplication::applicationStateChanged, this,
                &Lifecycle::forwardApplicationState);
    if (window) connect(window, &QWindow::visibilityChanged, this, &Lifecycle::forwardWindowVisibility);
}

void Lifecycle::update() {
    const bool putAside = isPutAside(m_device, m_state, m_visibility);
    // A desktop window that is minimised and then suspended stays put aside, so the second change
    // emits nothing.
    if (putAside == m_putAside) return;
    // Stored before the event goes out, so a handler that forwards another change is compared with
    // the new value.
    m_putAside = putAside;
    EventGuard::run([&] {
        if (putAside)
            deactivate();
        else
            activate();
    });
}

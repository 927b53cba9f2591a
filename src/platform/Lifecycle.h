#pragma once

#include <QObject>
#include <QWindow>

class QGuiApplication;

// The application's lifecycle as the studio sees it: put aside (deactivate, suspend, user idle)
// and back again (activate, user present). The app forwards Qt's application states and the
// window's visibility; tests may also emit the two events directly.
//
// Which facts mean "put aside" depends on the device. On a desktop, Qt reports Inactive whenever
// the window loses keyboard focus (another window, a system dialog), which is no suspension: there
// the studio is put aside when its window is hidden or minimised, or the application is hidden or
// suspended. On a phone or tablet, the application is put aside whenever it is not active.
class Lifecycle : public QObject {
    Q_OBJECT
public:
    enum class Device { Desktop, Mobile };
    // The kind of device this build runs on.
    static Device buildDevice();
    // Whether the studio counts as put aside in this state of the application and its window.
    static bool isPutAside(Device device, Qt::ApplicationState state, QWindow::Visibility visibility);

    explicit Lifecycle(Device device = buildDevice(), QObject* parent = nullptr);

    // Deactivate, suspend or user idle.
    void deactivate() { emit inactive(); }
    // Activate or user present.
    void activate() { emit active(); }
    // The application's and the window's changes: an event is emitted only when they put the
    // studio aside or bring it back.
    void forwardApplicationState(Qt::ApplicationState state);
    void forwardWindowVisibility(QWindow::Visibility visibility);
    // Follows the application's state and the window's visibility from now on. The window counts
    // as shown until it reports otherwise, so that showing it at start-up is no return.
    void watch(QGuiApplication* application, QWindow* window);

signals:
    void inactive();
    void active();

private:
    void update();

    Device m_device;
    Qt::ApplicationState m_state = Qt::ApplicationActive;
    QWindow::Visibility m_visibility = QWindow::Windowed;
    bool m_putAside = false;
};

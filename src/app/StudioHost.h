#pragma once

#include "platform/Platform.h"

#include <QImage>
#include <QString>

#include <memory>

class Movra;
class QQmlEngine;
class QQuickWindow;

// Loads the layout into a window and hands the controller its platform; the controller starts
// up as it enters the window. The app and the tests share it.
class StudioHost {
public:
    explicit StudioHost(const Platform& platform);
    ~StudioHost();

    Movra* movra() const { return m_movra; }
    QQuickWindow* window() const { return m_window.get(); }
    // Whether the layout loaded; error() says why not.
    bool ok() const { return m_movra != nullptr; }
    QString error() const { return m_error; }
    // A picture of the window as it is now.
    QImage grab();

private:
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;
    Movra* m_movra = nullptr;
    QString m_error;
};

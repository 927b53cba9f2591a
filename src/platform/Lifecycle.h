#pragma once

#include <QObject>

// The application's lifecycle as the studio sees it. The app forwards the application state
// changes of Qt; tests emit them directly.
class Lifecycle : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // Deactivate, suspend or user idle.
    void deactivate() { emit inactive(); }
    // Activate or user present.
    void activate() { emit active(); }
    void forwardApplicationState(Qt::ApplicationState state);

signals:
    void inactive();
    void active();
};

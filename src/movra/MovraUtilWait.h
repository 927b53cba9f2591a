#pragma once

#include "MovraComponent.h"

// The wait overlay: a spinner and "Vent venligst..." over a click screener.
class MovraUtilWait : public MovraComponent {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString waitText READ waitText NOTIFY textsChanged)
    // Whether the overlay is waiting: its spinner turns while it is.
    Q_PROPERTY(bool waiting READ waiting NOTIFY waitingChanged)
public:
    // Texts the layout binds to.
    QString waitText() const { return m_waitText; }
    explicit MovraUtilWait(QQuickItem* parent = nullptr) : MovraComponent(parent) {}
    void setParameters(StudioContext* context) override;
    void wait(bool on);
    bool waiting() const { return m_waiting; }

protected:
    void componentComplete() override;

signals:
    void textsChanged();
    void waitingChanged();

private:
    QString m_waitText;
    bool m_waiting = false;
};

#pragma once

#include "MovraComponent.h"

class Clip;

Q_MOC_INCLUDE("platform/Clip.h")

// The wait overlay: a spinner and "Vent venligst..." over a click screener.
class MovraUtilWait : public MovraComponent {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Clip* mcTimer MEMBER mcTimer)
    Q_PROPERTY(QString waitText READ waitText NOTIFY textsChanged)
public:
    // Texts the layout binds to.
    QString waitText() const { return m_waitText; }
    explicit MovraUtilWait(QQuickItem* parent = nullptr) : MovraComponent(parent) {}
    void setParameters(StudioContext* context) override;
    void wait(bool on);
    Clip* mcTimer = nullptr;

protected:
    void componentComplete() override;

signals:
    void textsChanged();

private:
    QString m_waitText;
};

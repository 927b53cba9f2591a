#pragma once

#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

class StudioContext;

// A component placed in the layout: it keeps what it may ask of the studio from setParameters.
class MovraComponent : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("base of the studio's components")
public:
    explicit MovraComponent(QQuickItem* parent = nullptr) : QQuickItem(parent) {}
    virtual void setParameters(StudioContext* context) { studio = context; }

protected:
    StudioContext* studio = nullptr;
};

#pragma once

#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

class Movra;

// A component placed in the layout: it keeps the controller from setParameters and reaches the
// other components through its fields.
class MovraComponent : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("base of the studio's components")
public:
    explicit MovraComponent(QQuickItem* parent = nullptr) : QQuickItem(parent) {}
    virtual void setParameters(Movra* controller) { movra = controller; }

protected:
    Movra* movra = nullptr;
};

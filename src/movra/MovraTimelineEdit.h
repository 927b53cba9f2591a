#pragma once

#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

class ButtonTouch;
class MovraTimelineConfirm;

Q_MOC_INCLUDE("global/ButtonTouch.h")
Q_MOC_INCLUDE("movra/MovraTimelineConfirm.h")

// The small panel the strip opens over a tapped thumbnail: delete and duplicate, and the delete
// confirmation. Its owner, the timeline strip, wires the buttons.
class MovraTimelineEdit : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(ButtonTouch* btnDelete MEMBER btnDelete)
    Q_PROPERTY(ButtonTouch* btnDuplicate MEMBER btnDuplicate)
    Q_PROPERTY(MovraTimelineConfirm* mcConfirm MEMBER mcConfirm)
public:
    explicit MovraTimelineEdit(QQuickItem* parent = nullptr) : QQuickItem(parent) {}

    ButtonTouch* btnDelete = nullptr;
    ButtonTouch* btnDuplicate = nullptr;
    MovraTimelineConfirm* mcConfirm = nullptr;
};

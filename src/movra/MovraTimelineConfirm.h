#pragma once

#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

class ButtonTouch;

Q_MOC_INCLUDE("global/ButtonTouch.h")

// The strip's delete confirmation: a question and OK / Cancel. Its owner, the timeline strip,
// gives it its text and its button handlers.
class MovraTimelineConfirm : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem* tText MEMBER tText)
    Q_PROPERTY(ButtonTouch* btnOK MEMBER btnOK)
    Q_PROPERTY(ButtonTouch* btnCancel MEMBER btnCancel)
public:
    explicit MovraTimelineConfirm(QQuickItem* parent = nullptr) : QQuickItem(parent) {}

    QQuickItem* tText = nullptr;
    ButtonTouch* btnOK = nullptr;
    ButtonTouch* btnCancel = nullptr;
};

/*
 * Adds hover looks to ButtonTouch's press and release handling; an active button keeps its look.
 */
#include "Button.h"

#include "platform/Stage.h"

#include <QCursor>

Button::Button(QQuickItem* parent) : ButtonTouch(parent) {
#if QT_CONFIG(cursor)
    setCursor(QCursor(Qt::PointingHandCursor));
#endif
}

void Button::attachHandlers(Stage& stage) {
    ButtonTouch::attachHandlers(stage);
    listen(stage, int(PointerKind::Over), [this] {
        if (state() != ACTIVE) showState(OVER);
    });
    // Leaving while the button is down also makes it inactive.
    listen(stage, int(PointerKind::Out), [this] {
        if (state() != ACTIVE) showState(INACTIVE);
    });
}

/*
 * A display-frame listener drives a hint that counts docked frames while hidden, then appears and
 * fades; once the menu has undocked, the next frame hides it.
 */
#include "MovraRemindCapture.h"

#include "StudioContext.h"

MovraRemindCapture::~MovraRemindCapture() {
    if (studio && m_frameHandle) studio->removeFrameListener(m_frameHandle);
}

void MovraRemindCapture::componentComplete() {
    MovraComponent::componentComplete();
    setVisible(false);
}

void MovraRemindCapture::setParameters(StudioContext* context) {
    MovraComponent::setParameters(context);
    m_reminderText = studio->localText().getTekst(QStringLiteral("capture_reminder"));
    emit textsChanged();
    setVisible(false);
    // Registered once, so that a second call does not make the hint count and fade at double
    // speed.
    if (!m_frameHandle) m_frameHandle = studio->addFrameListener([this] { checkReminder(); });
}

void MovraRemindCapture::setMenuDocked(bool docked) {
    m_menuDocked = docked;
}

void MovraRemindCapture::checkReminder() {
    if (m_menuDocked) {
        if (isVisible()) {
            const qreal faded = opacity() - 0.01;
            // Repeated subtraction need not land exactly on zero, so the fade ends at 0.001: from
            // 0.75 that is the 75th step.
            if (faded <= 0.001) {
                setOpacity(0);
                setVisible(false);
            } else {
                setOpacity(faded);
            }
        } else if (++remindFrame >= remindFrameNum) {
            setOpacity(0.75);
            setVisible(true);
            remindFrame = 0;
        }
    } else if (isVisible()) {
        setOpacity(0);
        setVisible(false);
    }
}

#pragma once

#include "MovraComponent.h"

// "Klik på skærmen for at tage et billede." now and then while the studio menu is docked: after
// 100 docked display frames it shows at 0.75 and fades out; it vanishes at once when the menu
// leaves its dock.
class MovraRemindCapture : public MovraComponent {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString reminderText READ reminderText NOTIFY textsChanged)
public:
    // Texts the layout binds to.
    QString reminderText() const { return m_reminderText; }
    explicit MovraRemindCapture(QQuickItem* parent = nullptr) : MovraComponent(parent) {}
    ~MovraRemindCapture() override;
    void setParameters(StudioContext* context) override;

    // Whether the studio menu is docked (false until the menu says otherwise).
    void setMenuDocked(bool docked);
    bool menuDocked() const { return m_menuDocked; }

    int remindFrame = 0;
    int remindFrameNum = 100;

protected:
    void componentComplete() override;

private:
    void checkReminder();

    int m_frameHandle = 0;
    bool m_menuDocked = false;

signals:
    void textsChanged();

private:
    QString m_reminderText;
};

#pragma once

#include "MovraComponent.h"
#include "ProjectButtonList.h"
#include "global/ScrollSwipe.h"

#include <QJsonArray>

class ButtonTouch;
class QQmlComponent;

Q_MOC_INCLUDE("global/ButtonTouch.h")
Q_MOC_INCLUDE(<QQmlComponent>)

// The film list over the studio page: every project, newest first, with its title, its number
// of frames and its first frame. A selected film can be opened, renamed or deleted; a new film
// can be made. Modal: screener 2 blocks every touch behind it while it is open.
class MovraProjects : public MovraComponent {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem* mcContent MEMBER mcContent)
    Q_PROPERTY(QQuickItem* mcMask MEMBER mcMask)
    Q_PROPERTY(ButtonTouch* btnAdd MEMBER btnAdd)
    Q_PROPERTY(ButtonTouch* btnOpenProject MEMBER btnOpenProject)
    Q_PROPERTY(ButtonTouch* btnTitle MEMBER btnTitle)
    Q_PROPERTY(ButtonTouch* btnDelete MEMBER btnDelete)
    Q_PROPERTY(ButtonTouch* btnCancel MEMBER btnCancel)
    // Makes one row; its root must be a ButtonTouch with tText, tInfo and mcIMG (ProjectsBtn).
    Q_PROPERTY(QQmlComponent* rowComponent MEMBER rowComponent)
    Q_PROPERTY(QString headText READ headText NOTIFY textsChanged)
public:
    // Texts the layout binds to.
    QString headText() const { return m_headText; }
    static constexpr int ROW_PITCH = 110;

    explicit MovraProjects(QQuickItem* parent = nullptr);
    ~MovraProjects() override;
    void setParameters(StudioContext* context) override;
    // Builds the list and shows the screen over the studio page.
    void openProjects();
    void closeProjects();

    void clickSelect(int projectId);
    void clickOpenProject();
    void clickTitle();
    void clickDelete();
    void clickAdd();
    void clickCancel();

    const ProjectButtonList& rows() const { return aButtons; }
    ScrollSwipe& scroller() { return scrl; }
    QQuickItem* mcContent = nullptr;
    QQuickItem* mcMask = nullptr;
    ButtonTouch* btnAdd = nullptr;
    ButtonTouch* btnOpenProject = nullptr;
    ButtonTouch* btnTitle = nullptr;
    ButtonTouch* btnDelete = nullptr;
    ButtonTouch* btnCancel = nullptr;
    QQmlComponent* rowComponent = nullptr;
    int selectedI = -1;

protected:
    void componentComplete() override;

private:
    void buildRows();
    void makeRow(int position, int row);
    void showSelectionButtons(bool on);
    void showHighlight();
    int selectedId() const;

    QJsonArray oProjects;
    ProjectButtonList aButtons;
    ScrollSwipe scrl;
    int m_releaseHandle = 0;

signals:
    void textsChanged();

private:
    QString m_headText;
};

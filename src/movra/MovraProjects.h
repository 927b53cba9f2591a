#pragma once

#include "MovraComponent.h"
#include "ProjectListModel.h"
#include "global/ScrollSwipe.h"

#include <QJsonArray>

class ButtonTouch;

Q_MOC_INCLUDE("global/ButtonTouch.h")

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
    // The films, newest first, that the list shows; thumbnails from the provider ROW_PICTURES.
    Q_PROPERTY(ProjectListModel* films READ films CONSTANT)
    Q_PROPERTY(QString headText READ headText NOTIFY textsChanged)
public:
    // Texts the layout binds to.
    QString headText() const { return m_headText; }
    static inline const QString ROW_PICTURES = QStringLiteral("projectrows");

    explicit MovraProjects(QQuickItem* parent = nullptr);
    ~MovraProjects() override;
    void setParameters(StudioContext* context) override;
    // Builds the list and shows the screen over the studio page.
    void openProjects();
    void closeProjects();

    Q_INVOKABLE void clickSelect(int projectId);
    void clickOpenProject();
    void clickTitle();
    void clickDelete();
    void clickAdd();
    void clickCancel();

    ProjectListModel* films() { return &m_rows; }
    ScrollSwipe& scroller() { return scrl; }
    QQuickItem* mcContent = nullptr;
    QQuickItem* mcMask = nullptr;
    ButtonTouch* btnAdd = nullptr;
    ButtonTouch* btnOpenProject = nullptr;
    ButtonTouch* btnTitle = nullptr;
    ButtonTouch* btnDelete = nullptr;
    ButtonTouch* btnCancel = nullptr;
    int selectedI = -1;

protected:
    void componentComplete() override;

private:
    void buildRows();
    void showSelectionButtons(bool on);
    void showHighlight();
    int selectedId() const;

    QJsonArray oProjects;
    ProjectListModel m_rows{ROW_PICTURES};
    ScrollSwipe scrl;
    int m_releaseHandle = 0;

signals:
    void textsChanged();
    // The list's buttons show their look again: "active" when selected, else "inactive".
    void highlightShown();

private:
    QString m_headText;
};

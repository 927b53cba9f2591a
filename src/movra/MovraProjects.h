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
    Q_PROPERTY(ButtonTouch* btnBin MEMBER btnBin)
    Q_PROPERTY(ButtonTouch* btnRestore MEMBER btnRestore)
    Q_PROPERTY(ButtonTouch* btnDeleteForGood MEMBER btnDeleteForGood)
    // The recycle bin's films, the last deleted first, shown instead of the films while binShown.
    Q_PROPERTY(ProjectListModel* binFilms READ binFilms CONSTANT)
    Q_PROPERTY(bool binShown READ binShown NOTIFY binShownChanged)
    Q_PROPERTY(QString binHeadText READ binHeadText NOTIFY textsChanged)
    Q_PROPERTY(QString binEmptyText READ binEmptyText NOTIFY textsChanged)
    // The films, newest first, that the list shows; thumbnails from the provider ROW_PICTURES.
    Q_PROPERTY(ProjectListModel* films READ films CONSTANT)
    Q_PROPERTY(QString headText READ headText NOTIFY textsChanged)
public:
    // Texts the layout binds to.
    QString headText() const { return m_headText; }
    QString binHeadText() const { return m_binHeadText; }
    QString binEmptyText() const { return m_binEmptyText; }
    static inline const QString ROW_PICTURES = QStringLiteral("projectrows");
    static inline const QString BIN_PICTURES = QStringLiteral("binrows");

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
    // The recycle bin: opened from the film list (its films past their time go first), a
    // selected film brought back or, after a question, deleted for good; Cancel goes back.
    void clickBin();
    void clickRestore();
    void clickDeleteForGood();
    bool binShown() const { return m_binShown; }

    ProjectListModel* films() { return &m_rows; }
    ProjectListModel* binFilms() { return &m_binRows; }
    ScrollSwipe& scroller() { return scrl; }
    QQuickItem* mcContent = nullptr;
    QQuickItem* mcMask = nullptr;
    ButtonTouch* btnAdd = nullptr;
    ButtonTouch* btnOpenProject = nullptr;
    ButtonTouch* btnTitle = nullptr;
    ButtonTouch* btnDelete = nullptr;
    ButtonTouch* btnCancel = nullptr;
    ButtonTouch* btnBin = nullptr;
    ButtonTouch* btnRestore = nullptr;
    ButtonTouch* btnDeleteForGood = nullptr;
    int selectedI = -1;

protected:
    void componentComplete() override;

private:
    void buildRows();
    void openBin();
    void setBinShown(bool on);
    void showSelectionButtons(bool on);
    void showHighlight();
    int selectedId() const;

    QJsonArray oProjects;
    ProjectListModel m_rows{ROW_PICTURES};
    ProjectListModel m_binRows{BIN_PICTURES};
    bool m_binShown = false;
    ScrollSwipe scrl;
    int m_releaseHandle = 0;

signals:
    void textsChanged();
    // The list's buttons show their look again: "active" when selected, else "inactive".
    void highlightShown();
    void binShownChanged();

private:
    QString m_headText;
    QString m_binHeadText;
    QString m_binEmptyText;
};

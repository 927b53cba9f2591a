#pragma once

#include "MovraComponent.h"
#include "ProjectButtonList.h"
#include "UtilFilmPlayer.h"
#include "global/ScrollSwipeV.h"

#include <QJsonArray>
#include <QRect>

#include <memory>

class ButtonTouch;
class QQmlComponent;

Q_MOC_INCLUDE("global/ButtonTouch.h")
Q_MOC_INCLUDE(<QQmlComponent>)

// The start page: the intro film, the user's films as tiles, "LAV NY FILM" and "TIPS & TRICKS".
class MovraIntro : public MovraComponent {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem* mcVideoContainer MEMBER mcVideoContainer)
    Q_PROPERTY(ButtonTouch* btnPlay MEMBER btnPlay)
    Q_PROPERTY(ButtonTouch* btnAddProject MEMBER btnAddProject)
    Q_PROPERTY(ButtonTouch* btnInspiration MEMBER btnInspiration)
    Q_PROPERTY(QQuickItem* tProjectsHeader MEMBER tProjectsHeader)
    Q_PROPERTY(QQuickItem* mcContent MEMBER mcContent)
    Q_PROPERTY(QQuickItem* mcMask MEMBER mcMask)
    // Makes one tile; its root must be a ButtonTouch with tText and mcIMG (IntroProjectsBtn).
    Q_PROPERTY(QQmlComponent* tileComponent MEMBER tileComponent)
    Q_PROPERTY(QString projectsHeaderText READ projectsHeaderText NOTIFY textsChanged)
public:
    // Texts the layout binds to.
    QString projectsHeaderText() const { return m_projectsHeaderText; }
    static constexpr int VID_WIDTH = 1024;
    static constexpr int VID_HEIGHT = 576;
    static constexpr int TILE_PITCH = 181;

    explicit MovraIntro(QQuickItem* parent = nullptr);
    ~MovraIntro() override;
    void setParameters(StudioContext* context) override;
    void openIntro();
    void closeIntro();

    // The film: the file for the current path, started on it.
    void startStream();
    void clickPlay();

    void clickProject(int projectId);
    void clickAddProject();
    void clickInspiration();

    const ProjectButtonList& tiles() const { return aButtons; }
    ScrollSwipeV& scroller() { return scrl; }
    UtilFilmPlayer* film() const { return m_film.get(); }
    QRect myRect;

    QQuickItem* mcVideoContainer = nullptr;
    ButtonTouch* btnPlay = nullptr;
    ButtonTouch* btnAddProject = nullptr;
    ButtonTouch* btnInspiration = nullptr;
    QQuickItem* tProjectsHeader = nullptr;
    QQuickItem* mcContent = nullptr;
    QQuickItem* mcMask = nullptr;
    QQmlComponent* tileComponent = nullptr;

protected:
    void componentComplete() override;

private:
    // The tile row ("openProjects" of the start page).
    void openProjects();
    void makeTile(int position, int tile);
    void startNative(const QString& url);
    void startComponent(const QString& url);
    void onNativeStatus(StreamVideoNative::StreamStatus status);
    void filmEnded();

    QJsonArray oProjects;
    ProjectButtonList aButtons;
    ScrollSwipeV scrl;
    int m_releaseHandle = 0;
    std::unique_ptr<UtilFilmPlayer> m_film;

signals:
    void textsChanged();

private:
    QString m_projectsHeaderText;
};

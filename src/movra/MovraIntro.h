#pragma once

#include "MovraComponent.h"
#include "ProjectListModel.h"
#include "UtilFilmPlayer.h"
#include "global/ScrollSwipeV.h"

#include <QRect>

#include <memory>

class ButtonTouch;

Q_MOC_INCLUDE("global/ButtonTouch.h")

// The start page: the intro film, the user's films as tiles, "LAV NY FILM" and "TIPS & TRICKS".
class MovraIntro : public MovraComponent {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem* mcVideoContainer MEMBER mcVideoContainer)
    Q_PROPERTY(ButtonTouch* btnPlay MEMBER btnPlay)
    Q_PROPERTY(ButtonTouch* btnAddProject MEMBER btnAddProject)
    Q_PROPERTY(ButtonTouch* btnInspiration MEMBER btnInspiration)
    Q_PROPERTY(QQuickItem* mcContent MEMBER mcContent)
    Q_PROPERTY(QQuickItem* mcMask MEMBER mcMask)
    // The user's films, newest first, that the tile row shows; thumbnails from the provider
    // TILE_PICTURES.
    Q_PROPERTY(ProjectListModel* tiles READ tiles CONSTANT)
    Q_PROPERTY(QString projectsHeaderText READ projectsHeaderText NOTIFY textsChanged)
public:
    // Texts the layout binds to.
    QString projectsHeaderText() const { return m_projectsHeaderText; }
    static constexpr int VID_WIDTH = 1024;
    static constexpr int VID_HEIGHT = 576;
    static inline const QString TILE_PICTURES = QStringLiteral("introtiles");

    explicit MovraIntro(QQuickItem* parent = nullptr);
    ~MovraIntro() override;
    void setParameters(StudioContext* context) override;
    void openIntro();
    void closeIntro();

    // The film: the file for the current path, started on it.
    void startStream();
    void clickPlay();

    Q_INVOKABLE void clickProject(int projectId);
    void clickAddProject();
    void clickInspiration();

    ProjectListModel* tiles() { return &m_tiles; }
    ScrollSwipeV& scroller() { return scrl; }
    UtilFilmPlayer* film() const { return m_film.get(); }
    QRect myRect;

    QQuickItem* mcVideoContainer = nullptr;
    ButtonTouch* btnPlay = nullptr;
    ButtonTouch* btnAddProject = nullptr;
    ButtonTouch* btnInspiration = nullptr;
    QQuickItem* mcContent = nullptr;
    QQuickItem* mcMask = nullptr;

protected:
    void componentComplete() override;

private:
    // The tile row ("openProjects" of the start page).
    void openProjects();
    void startNative(const QString& url);
    void startComponent(const QString& url);
    void onNativeStatus(StreamVideoNative::StreamStatus status);
    void filmEnded();

    ProjectListModel m_tiles{TILE_PICTURES};
    ScrollSwipeV scrl;
    int m_releaseHandle = 0;
    std::unique_ptr<UtilFilmPlayer> m_film;

signals:
    void textsChanged();
    // The list's buttons show their look again: "active" when selected, else "inactive".
    void highlightShown();

private:
    QString m_projectsHeaderText;
};

/*
 * Declares the page that lists films by category and plays the chosen one inside the page or at
 * full screen. The layout fills in the child items through the MEMBER properties and binds to the
 * texts, which a few shared signals announce. The page holds the list model and scroller by value
 * and the film player, bar and server client through unique_ptr, so the pointers its accessors
 * return stay owned by the page. A selected index, a category and a full screen flag form the
 * state that the list, film and full screen groups of methods share.
 */
#pragma once

#include "InspirationFilmModel.h"
#include "MovraComponent.h"
#include "UtilFilmPlayer.h"
#include "global/ScrollSwipe.h"
#include "global/StreamVideoBar.h"
#include "global/StudioServerClient.h"

#include <QJsonObject>
#include <QRect>

#include <memory>
#include <vector>

class ButtonTouch;
class Clip;
struct LoadRequest;

// The properties use pointers to classes that are only forward declared here. The code moc
// generates needs the full types, so it includes these headers itself.
Q_MOC_INCLUDE("global/ButtonTouch.h")
Q_MOC_INCLUDE("platform/Clip.h")

// The tips page: the server's tutorial films by category, played with play, stop, full screen
// and a draggable progress bar, and the web pages about a film and about the studio.
class MovraInspiration : public MovraComponent {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(ButtonTouch* btnClose MEMBER btnClose)
    Q_PROPERTY(ButtonTouch* btnCategory1 MEMBER btnCategory1)
    Q_PROPERTY(ButtonTouch* btnCategory2 MEMBER btnCategory2)
    Q_PROPERTY(ButtonTouch* btnCategory3 MEMBER btnCategory3)
    Q_PROPERTY(Clip* mcFaner MEMBER mcFaner)
    Q_PROPERTY(QQuickItem* mcGuide MEMBER mcGuide)
    Q_PROPERTY(QQuickItem* tHead MEMBER tHead)
    Q_PROPERTY(QQuickItem* mcMenu MEMBER mcMenu)
    Q_PROPERTY(QQuickItem* mcContent MEMBER mcContent)
    Q_PROPERTY(QQuickItem* mcMask MEMBER mcMask)
    Q_PROPERTY(QQuickItem* mcVideoContainer MEMBER mcVideoContainer)
    Q_PROPERTY(QQuickItem* tVideoHead MEMBER tVideoHead)
    Q_PROPERTY(QQuickItem* tVideoText MEMBER tVideoText)
    Q_PROPERTY(ButtonTouch* btnPlay MEMBER btnPlay)
    Q_PROPERTY(ButtonTouch* btnStop MEMBER btnStop)
    Q_PROPERTY(ButtonTouch* btnFullScrn MEMBER btnFullScrn)
    Q_PROPERTY(QQuickItem* mcBar MEMBER mcBar)
    Q_PROPERTY(QQuickItem* mcDrag MEMBER mcDrag)
    Q_PROPERTY(QQuickItem* mcLoaded MEMBER mcLoaded)
    Q_PROPERTY(QString timeText READ timeText NOTIFY timeCodesChanged)
    Q_PROPERTY(QString durationText READ durationText NOTIFY timeCodesChanged)
    Q_PROPERTY(ButtonTouch* btnVideoLink MEMBER btnVideoLink)
    Q_PROPERTY(ButtonTouch* btnMoreInfo MEMBER btnMoreInfo)
    Q_PROPERTY(QQuickItem* mcBG MEMBER mcBG)
    // The films of the chosen category that the list shows; thumbnails from the provider
    // FILM_PICTURES.
    Q_PROPERTY(InspirationFilmModel* filmList READ filmList CONSTANT)
    Q_PROPERTY(QString headerText READ headerText NOTIFY textsChanged)
    Q_PROPERTY(QString guideHeadText READ guideHeadText NOTIFY textsChanged)
    Q_PROPERTY(QString guideBodyText READ guideBodyText NOTIFY textsChanged)
    Q_PROPERTY(QString filmTitle READ filmTitle NOTIFY textsChanged)
    Q_PROPERTY(QString filmText READ filmText NOTIFY textsChanged)
public:
    // Texts the layout binds to.
    QString headerText() const { return m_headerText; }
    QString guideHeadText() const { return m_guideHeadText; }
    QString guideBodyText() const { return m_guideBodyText; }
    QString filmTitle() const { return m_filmTitle; }
    QString filmText() const { return m_filmText; }
    QString timeText() const { return m_timeText; }
    QString durationText() const { return m_durationText; }
    // A 16:9 frame with the same size as myRectFullScrn, so a film of this size fills the full
    // screen area without scaling or borders.
    static constexpr int VID_WIDTH = 1024;
    static constexpr int VID_HEIGHT = 576;
    static inline const QString FILM_PICTURES = QStringLiteral("tipsfilms");
    // The limits leave 477 - 35 = 442 pixels of travel for the knob, which puts the middle of the
    // range at x = 256.
    static constexpr int KNOB_MIN_X = 35;
    static constexpr int KNOB_MAX_X = 477;
    // Where the film controls stand, normal and full screen.
    static constexpr QPoint FULLSCRN_BUTTON[2] = {{528, 463}, {928, 480}};
    static constexpr QPoint PLAY_BUTTON[2] = {{332, 463}, {830, 480}};
    static constexpr QPoint BAR[2] = {{273, 429}, {256, 542}};
    // The index counts from 0 but the keys count from 1: index 0 gives "inspiration_category_1"
    // and index 2 gives "inspiration_category_3".
    static inline const QString CATEGORY_KEYS[3] = {QStringLiteral("inspiration_category_1"),
                                                    QStringLiteral("inspiration_category_2"),
                                                    QStringLiteral("inspiration_category_3")};

    // One film of the server's list.
    using FilmItem = InspirationFilmModel::Film;

    explicit MovraInspiration(QQuickItem* parent = nullptr);
    ~MovraInspiration() override;
    void setParameters(StudioContext* context) override;
    void openInspiration();
    void closeInspiration();

    void selectCategory(int index);
    // Invokable because the layout's list calls it directly. It takes the film's id, not its row.
    Q_INVOKABLE void clickVideo(int filmId);
    void clickPlay();
    void clickStop();
    void clickFullScrn();
    void clickMoreInfo();
    void clickVideoLink();
    void clickClose();
    void setVideoProgress(double p);

    // Returns a reference, not a copy, so don't keep items from it across a rebuild of the list.
    const std::vector<FilmItem>& films() const { return m_films.films(); }
    // The address of a member never changes, which is what allows the property to be CONSTANT.
    // Changes to the rows have to be announced by the model itself.
    InspirationFilmModel* filmList() { return &m_films; }
    ScrollSwipe& scroller() { return scrl; }
    // Null until a bar has been made, as is film() until there is a player, so callers must check
    // both.
    StreamVideoBar* bar() const { return videoBar.get(); }
    UtilFilmPlayer* film() const { return m_film.get(); }
    // -1 before a film has been chosen; test for it before using the value as an index.
    int selectedIndex() const { return gIndex; }
    int selectedCategory() const { return gCategory; }
    bool fullScreen() const { return isFullScrn; }
    bool following() const { return m_followHandle != 0; }
    // Default QRects are empty, so neither area can be used for placing the film before it has
    // been set.
    QRect myRect, myRectMini;
    static constexpr QRect myRectFullScrn{0, 0, 1024, 576};

    // The MEMBER properties write straight into these pointers and no setter runs. Each stays null
    // if the layout doesn't assign it, so check before use. The page only points at the items and
    // must not delete them.
    ButtonTouch* btnClose = nullptr;
    ButtonTouch* btnCategory1 = nullptr;
    ButtonTouch* btnCategory2 = nullptr;
    ButtonTouch* btnCategory3 = nullptr;
    Clip* mcFaner = nullptr;
    QQuickItem* mcGuide = nullptr;
    QQuickItem* tHead = nullptr;
    QQuickItem* mcMenu = nullptr;
    QQuickItem* mcContent = nullptr;
    QQuickItem* mcMask = nullptr;
    QQuickItem* mcVideoContainer = nullptr;
    QQuickItem* tVideoHead = nullptr;
    QQuickItem* tVideoText = nullptr;
    ButtonTouch* btnPlay = nullptr;
    ButtonTouch* btnStop = nullptr;
    ButtonTouch* btnFullScrn = nullptr;
    QQuickItem* mcBar = nullptr;
    QQuickItem* mcDrag = nullptr;
    QQuickItem* mcLoaded = nullptr;
    ButtonTouch* btnVideoLink = nullptr;
    ButtonTouch* btnMoreInfo = nullptr;
    QQuickItem* mcBG = nullptr;

protected:
    // Qt calls this once the layout's property values are set, which makes it the earliest point
    // where the item pointers above can be relied on.
    void componentComplete() override;

private:
    // The list.
    void onList(const StudioServerClient::Reply& done);
    void buildList(const QJsonArray& list);
    void clearList();
    void onThumbnail(int generation, LoadRequest& done);
    void failed();
    ButtonTouch* categoryButton(int index) const;
    // The film.
    const FilmItem* selected() const;
    void startVideo();
    void startNative(const FilmItem& item);
    void startComponent(const FilmItem& item);
    void onNativeStatus(StreamVideoNative::StreamStatus status);
    void onComponentEnd();
    void cannotStart();
    void play();
    void pause();
    void resume();
    void stopVideo();
    void follow(bool on);
    void showProgress();
    void resetProgress();
    // Full screen.
    void setFullScreen(bool on);
    void resizeVideo();
    void showElements();

    // Built with the same name that the layout's picture addresses use. Declared ahead of the
    // loader and player members, so it is destroyed after them.
    InspirationFilmModel m_films{FILM_PICTURES};
    // An index into the film list, with -1 for no selection.
    int gIndex = -1;
    int gCategory = 0;
    bool isFullScrn = false;
    ScrollSwipe scrl;
    std::unique_ptr<StreamVideoBar> videoBar;
    std::unique_ptr<StudioServerClient> ldr;
    std::unique_ptr<UtilFilmPlayer> m_film;
    // A Connection does not disconnect when it is overwritten or destroyed. Pass the old one to
    // disconnect() before storing a new one here, or both stay live.
    QMetaObject::Connection m_readyConnection;
    QMetaObject::Connection m_endConnection;
    QMetaObject::Connection m_statusConnection;
    // 0 means no listener is held; following() reports exactly this test.
    int m_followHandle = 0;
    int m_releaseHandle = 0;

signals:
    // One signal serves the header, both guide texts and both film texts. Set all the changed
    // strings before emitting it, or a binding reads an old value.
    void textsChanged();
    // The list's buttons show their look again: "active" when selected, else "inactive".
    void highlightShown();
    // Shared by the elapsed time and the duration, so emit it after both strings are up to date.
    void timeCodesChanged();

private:
    QString m_headerText;
    QString m_guideHeadText;
    QString m_guideBodyText;
    QString m_filmTitle;
    QString m_filmText;
    // Until a film reports its times.
    QString m_timeText = QStringLiteral("00:00");
    QString m_durationText = QStringLiteral("00:00");
};

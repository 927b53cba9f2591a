#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <vector>

class FilmTrack;
class FrameDelay;
class Overlays;
class Shields;
class SoundChoiceModel;
class SoundPreview;
class Texts;

Q_MOC_INCLUDE("movra/SoundChoiceModel.h")

// The background track picker: no sound at all or one of the catalogue's music tracks, grouped by
// mood, a preview of the highlighted track, and OK (which makes it the open film's background
// track, behind the wait overlay) or Cancel. Its view makes one button per track from each mood's
// choices; the buttons' looks are the picker's, as every button of the studio keeps its pressed
// look until its owner sets it back.
class SoundPicker : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the studio")
    Q_PROPERTY(bool shown READ shown NOTIFY shownChanged)
    Q_PROPERTY(QString headerText READ headerText NOTIFY textsChanged)
    // The title of the choice without a track.
    Q_PROPERTY(QString noneTitle READ noneTitle NOTIFY textsChanged)
    // The moods in listing order, each {"group": name, "tracks": [track ids]}.
    Q_PROPERTY(QVariantList trackGroups READ trackGroups CONSTANT)
    // The track whose button shows "active"; -1 for none, 0 for the choice without a track.
    Q_PROPERTY(int shownChoice READ shownChoice NOTIFY choiceShown)
    // The choices pressed since the choice was last shown: they look "down".
    Q_PROPERTY(QList<int> heldChoices READ heldChoices NOTIFY choiceShown)
    // Whether the preview button is shown: not without a track, nor while a preview starts.
    Q_PROPERTY(bool showsPlay READ showsPlay NOTIFY showsPlayChanged)
    // The looks of the preview button ("active" while the preview runs), OK and Cancel.
    Q_PROPERTY(QString playLook READ playLook NOTIFY looksChanged)
    Q_PROPERTY(QString okLook READ okLook NOTIFY looksChanged)
    Q_PROPERTY(QString cancelLook READ cancelLook NOTIFY looksChanged)
public:
    struct Services {
        const Texts& texts;
        Shields& shields;
        Overlays& overlays;
        FrameDelay& frameDelay;
        FilmTrack& filmTrack;
        SoundPreview& preview;
    };

    explicit SoundPicker(const Services& services, QObject* parent = nullptr);
    ~SoundPicker() override;

    // Reads the texts (once the language is loaded).
    void setUp();
    // Opens on the film's track.
    Q_INVOKABLE void open();
    // A choice: a track id, 0 for none.
    Q_INVOKABLE void select(int id);
    Q_INVOKABLE void pressChoice(int id);
    // Starts the preview three display frames later, or stops the one running.
    Q_INVOKABLE void play();
    Q_INVOKABLE void pressPlay();
    Q_INVOKABLE void ok();
    Q_INVOKABLE void pressOk();
    Q_INVOKABLE void cancel();
    Q_INVOKABLE void pressCancel();
    // The tracks of a mood, for the view's buttons; nullptr for a mood without tracks.
    Q_INVOKABLE SoundChoiceModel* choices(const QString& group) const;
    void stopPreview();

    bool shown() const { return m_shown; }
    QString headerText() const { return m_headerText; }
    QString noneTitle() const { return m_noneTitle; }
    QVariantList trackGroups() const;
    int shownChoice() const { return m_shownChoice; }
    QList<int> heldChoices() const { return m_heldChoices; }
    bool showsPlay() const { return m_showsPlay; }
    QString playLook() const { return m_playLook; }
    QString okLook() const { return m_okLook; }
    QString cancelLook() const { return m_cancelLook; }
    // The highlighted choice and whether its preview is on (starting or playing).
    int selectedId() const { return m_selectedId; }
    bool previewing() const { return m_previewing; }

signals:
    void shownChanged();
    void textsChanged();
    void choiceShown();
    void showsPlayChanged();
    void looksChanged();

private:
    void startPreview();
    void close();
    void showChoice(int id);
    void setShown(bool shown);
    void setShowsPlay(bool shown);
    void setLook(QString& look, const QString& to);

    Services m_services;
    std::vector<SoundChoiceModel*> m_choices; // one per mood, children of the picker
    bool m_shown = false;
    QString m_headerText;
    QString m_noneTitle;
    int m_selectedId = 0;
    bool m_previewing = false;
    int m_shownChoice = -1;
    QList<int> m_heldChoices;
    bool m_showsPlay = true;
    QString m_playLook = QStringLiteral("inactive");
    QString m_okLook = QStringLiteral("inactive");
    QString m_cancelLook = QStringLiteral("inactive");
};

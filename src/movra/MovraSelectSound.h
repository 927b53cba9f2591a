#pragma once

#include "MovraComponent.h"
#include "platform/LibrarySound.h"

#include <QList>
#include <QString>
#include <QVariantList>

#include <memory>
#include <optional>
#include <vector>

class ButtonTouch;
class SoundChannel;
class SoundChoiceModel;

Q_MOC_INCLUDE("global/ButtonTouch.h")
Q_MOC_INCLUDE("movra/SoundChoiceModel.h")

// The background track picker: no sound at all or one of the catalogue's music tracks, grouped
// by mood, a preview of the highlighted track, and OK (which makes it the current project's
// background track) or Cancel. The layout makes one button per track from each mood's choices and
// shows as "active" the one shownChoice names.
class MovraSelectSound : public MovraComponent {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(ButtonTouch* btnNone MEMBER btnNone)
    Q_PROPERTY(QVariantList trackGroups READ trackGroups CONSTANT)
    Q_PROPERTY(ButtonTouch* btnPlay MEMBER btnPlay)
    // Whether the preview button is shown: not without a track, nor while a preview starts.
    Q_PROPERTY(bool showsPlay READ showsPlay NOTIFY showsPlayChanged)
    Q_PROPERTY(ButtonTouch* btnOK MEMBER btnOK)
    Q_PROPERTY(ButtonTouch* btnCancel MEMBER btnCancel)
    // The track whose button shows "active"; -1 for none, 0 for the choice without a track.
    Q_PROPERTY(int shownChoice READ shownChoice NOTIFY choiceShown)
    Q_PROPERTY(QString headerText READ headerText NOTIFY textsChanged)
public:
    // Texts the layout binds to.
    QString headerText() const { return m_headerText; }
    // One choice of the picker.
    struct SoundRecord {
        int id = 0;
        QString title;    // text key
        QString category; // its mood, "no_sound" for the choice without a track
    };

    explicit MovraSelectSound(QQuickItem* parent = nullptr);
    ~MovraSelectSound() override;

    void setParameters(StudioContext* context) override;
    void openSelect();
    // A new instance of the library sound of a track id; none for 0 and ids outside the catalogue.
    std::optional<LibrarySound> getSoundByID(int id) const;

    // The moods in listing order, each {"group": name, "tracks": [track ids]}.
    QVariantList trackGroups() const;
    // The tracks of a mood, for the layout's buttons; nullptr for a mood without tracks.
    Q_INVOKABLE SoundChoiceModel* choices(const QString& group) const;
    int shownChoice() const { return m_shownChoice; }

    Q_INVOKABLE void clickSelectID(int id);
    void clickPlay();
    void clickOK();
    void clickCancel();
    // Stops the preview.
    void stopSound();

    // The catalogue's tracks, one record each, in the table's order.
    const QList<SoundRecord>& sounds() const { return aSounds; }
    ButtonTouch* btnNone = nullptr;
    ButtonTouch* btnPlay = nullptr;
    ButtonTouch* btnOK = nullptr;
    ButtonTouch* btnCancel = nullptr;

    int gSelectedID = 0;
    // Whether the preview of the shown track is playing.
    bool soundReplayActive() const { return gSoundReplayActive; }
    std::shared_ptr<SoundChannel> cSndChannel;
    double sndTrans = 1.0;

protected:
    void componentComplete() override;

    bool showsPlay() const { return m_showsPlay; }

private:
    QList<SoundRecord> aSounds;
    bool gSoundReplayActive = false;
    void setShowsPlay(bool shown);
    void buildTable();
    void showChoice(int id);
    void startPreview();
    void closeSelect();
    void setAllInactive();

signals:
    void textsChanged();
    void choiceShown();
    void showsPlayChanged();

private:
    QString m_headerText;
    std::vector<SoundChoiceModel*> m_choices; // one per mood, children of the picker
    int m_shownChoice = -1;
    bool m_showsPlay = true;
};

#pragma once

#include "MovraComponent.h"
#include "platform/LibrarySound.h"

#include <QList>
#include <QVariantList>
#include <QString>

#include <memory>
#include <optional>

class ButtonTouch;
class SoundChannel;

Q_MOC_INCLUDE("global/ButtonTouch.h")

// The background track picker: no sound at all or one of the catalogue's music tracks, grouped
// by mood, a preview of the highlighted track, and OK (which makes it the current project's
// background track) or Cancel. The layout makes one button per track from trackGroups and hands
// each to addTrackButton.
class MovraSelectSound : public MovraComponent {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(ButtonTouch* btnNone MEMBER btnNone)
    Q_PROPERTY(QVariantList trackGroups READ trackGroups CONSTANT)
    Q_PROPERTY(ButtonTouch* btnPlay MEMBER btnPlay)
    Q_PROPERTY(ButtonTouch* btnOK MEMBER btnOK)
    Q_PROPERTY(ButtonTouch* btnCancel MEMBER btnCancel)
    Q_PROPERTY(QString headerText READ headerText NOTIFY textsChanged)
public:
    // Texts the layout binds to.
    QString headerText() const { return m_headerText; }
    // One choice of the picker.
    struct SoundRecord {
        int id = 0;
        QString title;    // text key
        QString category; // its mood, "no_sound" for the choice without a track
        ButtonTouch* btn = nullptr;
    };

    explicit MovraSelectSound(QQuickItem* parent = nullptr);
    ~MovraSelectSound() override;

    void setParameters(Movra* controller) override;
    void openSelect();
    // A new instance of the library sound of a track id; none for 0 and ids outside the catalogue.
    std::optional<LibrarySound> getSoundByID(int id) const;

    // The moods in listing order, each {"group": name, "tracks": [track ids]}.
    QVariantList trackGroups() const;
    // The layout's button for a track of the catalogue.
    Q_INVOKABLE void addTrackButton(int id, ButtonTouch* button);
    // The button of a choice (0: no sound), nullptr when the layout has none.
    ButtonTouch* trackButton(int id) const;

    void clickSelectID(int id);
    void clickPlay();
    void clickOK();
    void clickCancel();
    // Stops the preview.
    void stopSound();

    QList<SoundRecord> aSounds;
    ButtonTouch* btnNone = nullptr;
    ButtonTouch* btnPlay = nullptr;
    ButtonTouch* btnOK = nullptr;
    ButtonTouch* btnCancel = nullptr;

    int gSelectedID = 0;
    bool gSoundReplayActive = false;
    std::shared_ptr<SoundChannel> cSndChannel;
    double sndTrans = 1.0;

protected:
    void componentComplete() override;

private:
    void buildTable();
    void initButton(const SoundRecord& record);
    void startPreview();
    void closeSelect();
    void setAllInactive();

signals:
    void textsChanged();

private:
    QString m_headerText;
};

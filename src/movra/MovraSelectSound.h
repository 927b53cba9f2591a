#pragma once

#include "MovraComponent.h"
#include "platform/LibrarySound.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

class ButtonTouch;
class SoundChannel;

Q_MOC_INCLUDE("global/ButtonTouch.h")

// The background track picker: no sound at all or one of 20 music tracks in six groups, a
// preview of the highlighted track, and OK (which makes it the current project's background
// track) or Cancel. It also turns a track id into its library sound for the controller.
class MovraSelectSound : public MovraComponent {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem* tHeader MEMBER tHeader)
    Q_PROPERTY(ButtonTouch* btnNone MEMBER btnNone)
    Q_PROPERTY(ButtonTouch* btnAction1 MEMBER btnAction1)
    Q_PROPERTY(ButtonTouch* btnAction2 MEMBER btnAction2)
    Q_PROPERTY(ButtonTouch* btnAction3 MEMBER btnAction3)
    Q_PROPERTY(ButtonTouch* btnLove1 MEMBER btnLove1)
    Q_PROPERTY(ButtonTouch* btnLove2 MEMBER btnLove2)
    Q_PROPERTY(ButtonTouch* btnLove3 MEMBER btnLove3)
    Q_PROPERTY(ButtonTouch* btnScary1 MEMBER btnScary1)
    Q_PROPERTY(ButtonTouch* btnScary2 MEMBER btnScary2)
    Q_PROPERTY(ButtonTouch* btnScary3 MEMBER btnScary3)
    Q_PROPERTY(ButtonTouch* btnDrama1 MEMBER btnDrama1)
    Q_PROPERTY(ButtonTouch* btnDrama2 MEMBER btnDrama2)
    Q_PROPERTY(ButtonTouch* btnDrama3 MEMBER btnDrama3)
    Q_PROPERTY(ButtonTouch* btnComedy1 MEMBER btnComedy1)
    Q_PROPERTY(ButtonTouch* btnComedy2 MEMBER btnComedy2)
    Q_PROPERTY(ButtonTouch* btnComedy3 MEMBER btnComedy3)
    Q_PROPERTY(ButtonTouch* btnAtmosphere1 MEMBER btnAtmosphere1)
    Q_PROPERTY(ButtonTouch* btnAtmosphere2 MEMBER btnAtmosphere2)
    Q_PROPERTY(ButtonTouch* btnAtmosphere3 MEMBER btnAtmosphere3)
    Q_PROPERTY(ButtonTouch* btnAtmosphere4 MEMBER btnAtmosphere4)
    Q_PROPERTY(ButtonTouch* btnAtmosphere5 MEMBER btnAtmosphere5)
    Q_PROPERTY(ButtonTouch* btnPlay MEMBER btnPlay)
    Q_PROPERTY(ButtonTouch* btnOK MEMBER btnOK)
    Q_PROPERTY(ButtonTouch* btnCancel MEMBER btnCancel)
public:
    // One choice of the picker.
    struct SoundRecord {
        int id = 0;
        QString title;    // text key
        QString category; // the group its button belongs to in the layout
        ButtonTouch* btn = nullptr;
    };
    // The groups of the layout; "tragedy" and "mystery" have no tracks.
    static const QStringList& categories();

    explicit MovraSelectSound(QQuickItem* parent = nullptr);
    ~MovraSelectSound() override;

    void setParameters(Movra* controller) override;
    void openSelect();
    // A new instance of the library sound of a track id; none for 0 and ids outside the table.
    std::optional<LibrarySound> getSoundByID(int id) const;

    void clickSelectID(int id);
    void clickPlay();
    void clickOK();
    void clickCancel();
    // Stops the preview.
    void stopSound();

    QList<SoundRecord> aSounds;
    QQuickItem* tHeader = nullptr;
    ButtonTouch* btnNone = nullptr;
    ButtonTouch* btnAction1 = nullptr;
    ButtonTouch* btnAction2 = nullptr;
    ButtonTouch* btnAction3 = nullptr;
    ButtonTouch* btnLove1 = nullptr;
    ButtonTouch* btnLove2 = nullptr;
    ButtonTouch* btnLove3 = nullptr;
    ButtonTouch* btnScary1 = nullptr;
    ButtonTouch* btnScary2 = nullptr;
    ButtonTouch* btnScary3 = nullptr;
    ButtonTouch* btnDrama1 = nullptr;
    ButtonTouch* btnDrama2 = nullptr;
    ButtonTouch* btnDrama3 = nullptr;
    ButtonTouch* btnComedy1 = nullptr;
    ButtonTouch* btnComedy2 = nullptr;
    ButtonTouch* btnComedy3 = nullptr;
    ButtonTouch* btnAtmosphere1 = nullptr;
    ButtonTouch* btnAtmosphere2 = nullptr;
    ButtonTouch* btnAtmosphere3 = nullptr;
    ButtonTouch* btnAtmosphere4 = nullptr;
    ButtonTouch* btnAtmosphere5 = nullptr;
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
    void startPreview();
    void closeSelect();
    void setAllInactive();
};

#include "MovraSelectSound.h"

#include "Movra.h"
#include "MovraUtilWait.h"
#include "global/ButtonTouch.h"
#include "global/DebugExtended.h"
#include "platform/Clip.h"
#include "platform/SoundLibrary.h"
#include "platform/SoundOutput.h"

MovraSelectSound::MovraSelectSound(QQuickItem* parent) : MovraComponent(parent) {}

MovraSelectSound::~MovraSelectSound() {
    if (cSndChannel) cSndChannel->stop();
}

const QStringList& MovraSelectSound::categories() {
    static const QStringList list{"no_sound", "action",  "love",    "scary",     "drama",
                                  "comedy",   "tragedy", "mystery", "atmosphere"};
    return list;
}

void MovraSelectSound::componentComplete() {
    MovraComponent::componentComplete();
    buildTable();
    setVisible(false);
}

void MovraSelectSound::buildTable() {
    aSounds = {
        {0, "snd_title_none", "no_sound", btnNone},
        {151, "snd_title_action1", "action", btnAction1},
        {157, "snd_title_action2", "action", btnAction2},
        {169, "snd_title_action3", "action", btnAction3},
        {162, "snd_title_love1", "love", btnLove1},
        {167, "snd_title_love2", "love", btnLove2},
        {174, "snd_title_love3", "love", btnLove3},
        {159, "snd_title_scary1", "scary", btnScary1},
        {160, "snd_title_scary2", "scary", btnScary2},
        {171, "snd_title_scary3", "scary", btnScary3},
        {154, "snd_title_drama1", "drama", btnDrama1},
        {166, "snd_title_drama2", "drama", btnDrama2},
        {170, "snd_title_drama3", "drama", btnDrama3},
        {155, "snd_title_comedy1", "comedy", btnComedy1},
        {156, "snd_title_comedy2", "comedy", btnComedy2},
        {163, "snd_title_comedy3", "comedy", btnComedy3},
        {188, "snd_title_atmosphere1", "atmosphere", btnAtmosphere1},
        {189, "snd_title_atmosphere2", "atmosphere", btnAtmosphere2},
        {190, "snd_title_atmosphere3", "atmosphere", btnAtmosphere3},
        {193, "snd_title_atmosphere4", "atmosphere", btnAtmosphere4},
        {196, "snd_title_atmosphere5", "atmosphere", btnAtmosphere5},
    };
}

void MovraSelectSound::setParameters(Movra* controller) {
    MovraComponent::setParameters(controller);
    if (tHeader) tHeader->setProperty("text", movra->localText.getTekst(QStringLiteral("snd_select_header")));
    for (const SoundRecord& record : aSounds) {
        if (!record.btn) continue;
        record.btn->init([this](const QVariant& id) { clickSelectID(id.toInt()); }, record.id);
        record.btn->setTitle(movra->localText.getTekst(record.title));
    }
    if (btnPlay) btnPlay->init([this](const QVariant&) { clickPlay(); });
    if (btnOK) btnOK->init([this](const QVariant&) { clickOK(); });
    if (btnCancel) btnCancel->init([this](const QVariant&) { clickCancel(); });
}

void MovraSelectSound::openSelect() {
    clickSelectID(movra->getCurrentTrackID());
    movra->mcClickScreener->setVisible(true);
    setVisible(true);
}

std::optional<LibrarySound> MovraSelectSound::getSoundByID(int id) const {
    if (id <= 0 || !movra) return std::nullopt;
    for (const SoundRecord& record : aSounds)
        if (record.id == id) return movra->soundLibrary().sound("snd" + QString::number(id));
    return std::nullopt;
}

void MovraSelectSound::clickSelectID(int id) {
    gSelectedID = id;
    stopSound();
    if (btnPlay) btnPlay->setVisible(id != 0);
    setAllInactive();
    for (const SoundRecord& record : aSounds) {
        if (record.id != id) continue;
        if (record.btn) record.btn->setState(ButtonTouch::ACTIVE);
        break;
    }
}

void MovraSelectSound::clickPlay() {
    if (!gSoundReplayActive && gSelectedID > 0) {
        gSoundReplayActive = true;
        if (btnPlay) {
            btnPlay->setState(ButtonTouch::ACTIVE);
            // Hidden until the preview starts, so that it cannot be started twice.
            btnPlay->setVisible(false);
        }
        movra->framePause.pause([this] { startPreview(); });
    } else {
        stopSound();
    }
}

void MovraSelectSound::startPreview() {
    // A preview stopped within its three frames (another track, Cancel) does not start late.
    if (!gSoundReplayActive) return;
    const std::optional<LibrarySound> sound = getSoundByID(gSelectedID);
    if (!sound) {
        stopSound();
        if (movra->mcDebug) movra->mcDebug->error("sound not found id: " + QString::number(gSelectedID));
        return;
    }
    if (btnPlay) {
        btnPlay->setState(ButtonTouch::ACTIVE);
        btnPlay->setVisible(true);
    }
    if (cSndChannel) cSndChannel->stop();
    cSndChannel.reset();
    if (SoundOutput* output = movra->platform().sound) cSndChannel = output->play(*sound, sndTrans);
}

void MovraSelectSound::stopSound() {
    gSoundReplayActive = false;
    if (btnPlay) {
        btnPlay->setState(ButtonTouch::INACTIVE);
        btnPlay->setVisible(true);
    }
    if (cSndChannel) cSndChannel->stop();
}

void MovraSelectSound::clickOK() {
    if (btnOK) btnOK->setState(ButtonTouch::INACTIVE);
    closeSelect();
    movra->mcWait->wait(true);
    const int id = gSelectedID;
    movra->framePause.pause([this, id] {
        movra->setBackgroundTrack(id);
        movra->mcWait->wait(false);
    });
}

void MovraSelectSound::clickCancel() {
    if (btnCancel) btnCancel->setState(ButtonTouch::INACTIVE);
    setAllInactive();
    closeSelect();
}

void MovraSelectSound::closeSelect() {
    movra->mcClickScreener->setVisible(false);
    stopSound();
    setVisible(false);
}

void MovraSelectSound::setAllInactive() {
    for (const SoundRecord& record : aSounds)
        if (record.btn) record.btn->setState(ButtonTouch::INACTIVE);
}

#include "MovraSelectSound.h"

#include "Movra.h"
#include "SoundCatalogue.h"
#include "MovraUtilWait.h"
#include "global/ButtonTouch.h"
#include "global/DebugExtended.h"
#include "platform/Clip.h"
#include "platform/SoundLibrary.h"
#include "platform/SoundOutput.h"

MovraSelectSound::MovraSelectSound(QQuickItem* parent) : MovraComponent(parent) {
    // Made first, since the layout may hand over track buttons before it completes.
    buildTable();
}

MovraSelectSound::~MovraSelectSound() {
    if (cSndChannel) cSndChannel->stop();
}

void MovraSelectSound::componentComplete() {
    MovraComponent::componentComplete();
    aSounds.first().btn = btnNone;
    setVisible(false);
}

void MovraSelectSound::buildTable() {
    aSounds = {{0, "snd_title_none", "no_sound", nullptr}};
    for (const BackgroundTrack& track : SoundCatalogue::backgroundTracks())
        aSounds.append({track.id, track.title, track.group, nullptr});
}

QVariantList MovraSelectSound::trackGroups() const {
    QVariantList groups;
    for (const QString& group : SoundCatalogue::groups()) {
        QVariantList ids;
        for (const BackgroundTrack& track : SoundCatalogue::backgroundTracks())
            if (track.group == group) ids.append(track.id);
        groups.append(QVariantMap{{"group", group}, {"tracks", ids}});
    }
    return groups;
}

void MovraSelectSound::addTrackButton(int id, ButtonTouch* button) {
    for (SoundRecord& record : aSounds) {
        if (record.id != id || id == 0) continue;
        record.btn = button;
        // Buttons made after set-up are wired at once.
        if (movra) initButton(record);
        return;
    }
}

ButtonTouch* MovraSelectSound::trackButton(int id) const {
    for (const SoundRecord& record : aSounds)
        if (record.id == id) return record.btn;
    return nullptr;
}

void MovraSelectSound::initButton(const SoundRecord& record) {
    if (!record.btn) return;
    record.btn->init([this](const QVariant& id) { clickSelectID(id.toInt()); }, record.id);
    record.btn->setTitle(movra->localText.getTekst(record.title));
}

void MovraSelectSound::setParameters(Movra* controller) {
    MovraComponent::setParameters(controller);
    m_headerText = movra->localText.getTekst(QStringLiteral("snd_select_header"));
    emit textsChanged();
    for (const SoundRecord& record : aSounds)
        initButton(record);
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
    const BackgroundTrack* track = SoundCatalogue::backgroundTrack(id);
    if (!track || !movra) return std::nullopt;
    return movra->soundLibrary().sound(track->file);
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

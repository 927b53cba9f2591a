/*
 * Lets the user highlight a background track, preview it and accept it for the project. A choice
 * goes through clickSelectID, which stops a running preview, and showChoice, which tells the
 * layout what to highlight. The preview starts a few frames after the click, and
 * gSoundReplayActive links the two halves: clearing it in between cancels the start. OK closes the
 * picker before it sets the track behind the wait overlay; Cancel leaves the project's track as it
 * was.
 */
#include "MovraSelectSound.h"

#include "SoundChoiceModel.h"
#include "StudioContext.h"
#include "global/ButtonTouch.h"
#include "global/DebugExtended.h"
#include "model/SoundCatalogue.h"
#include "platform/Clip.h"
#include "platform/SoundLibrary.h"
#include "platform/SoundOutput.h"

MovraSelectSound::MovraSelectSound(QQuickItem* parent) : MovraComponent(parent) {
    // Made first: the layout asks for the choices while it is built.
    buildTable();
}

MovraSelectSound::~MovraSelectSound() {
    if (cSndChannel) cSndChannel->stop();
}

void MovraSelectSound::componentComplete() {
    MovraComponent::componentComplete();
    setVisible(false);
}

void MovraSelectSound::buildTable() {
    // The choice without a track must stay first: setParameters takes the title of btnNone from
    // the first record.
    aSounds = {{0, "snd_title_none", "no_sound"}};
    for (const BackgroundTrack& track : SoundCatalogue::backgroundTracks())
        aSounds.append({track.id, track.title, track.group});
    for (const QString& group : SoundCatalogue::groups())
        m_choices.push_back(new SoundChoiceModel(group, this));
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

SoundChoiceModel* MovraSelectSound::choices(const QString& group) const {
    for (SoundChoiceModel* model : m_choices)
        if (model->group() == group) return model;
    return nullptr;
}

void MovraSelectSound::setParameters(StudioContext* context) {
    MovraComponent::setParameters(context);
    m_headerText = studio->localText().getTekst(QStringLiteral("snd_select_header"));
    emit textsChanged();
    if (btnNone) {
        btnNone->init([this](const QVariant&) { clickSelectID(0); }, 0);
        btnNone->setTitle(studio->localText().getTekst(aSounds.first().title));
    }
    for (SoundChoiceModel* model : m_choices)
        model->setTitles([this](const QString& key) { return studio->localText().getTekst(key); });
    if (btnPlay) btnPlay->init([this](const QVariant&) { clickPlay(); });
    if (btnOK) btnOK->init([this](const QVariant&) { clickOK(); });
    if (btnCancel) btnCancel->init([this](const QVariant&) { clickCancel(); });
}

void MovraSelectSound::openSelect() {
    // Opening highlights the project's own track, so OK without another click keeps it. This also
    // resets the preview state.
    clickSelectID(studio->soundTracks().getCurrentTrackID());
    studio->shieldBelowDialogs(true);
    setVisible(true);
}

std::optional<LibrarySound> MovraSelectSound::getSoundByID(int id) const {
    const BackgroundTrack* track = SoundCatalogue::backgroundTrack(id);
    if (!track || !studio) return std::nullopt;
    return studio->soundLibrary().sound(track->file);
}

void MovraSelectSound::clickSelectID(int id) {
    gSelectedID = id;
    stopSound();
    // Must follow stopSound, which shows the preview button again: for id 0 the button would
    // otherwise stay visible with nothing to play.
    setShowsPlay(id != 0);
    showChoice(id);
}

void MovraSelectSound::clickPlay() {
    // The button works as a toggle: a click while a preview is active, or with no track chosen,
    // ends up in stopSound.
    if (!gSoundReplayActive && gSelectedID > 0) {
        gSoundReplayActive = true;
        if (btnPlay) btnPlay->setState(ButtonTouch::ACTIVE);
        // Hidden until the preview starts, so that it cannot be started twice.
        setShowsPlay(false);
        studio->framePause().pause([this] { startPreview(); });
    } else {
        stopSound();
    }
}

void MovraSelectSound::startPreview() {
    // A preview stopped within its three frames (another track, Cancel) does not start late.
    if (!gSoundReplayActive) return;
    const std::optional<LibrarySound> sound = getSoundByID(gSelectedID);
    if (!sound) {
        // Clears the active flag and brings the button back, as clickPlay had hidden it; without
        // this the next click would count as a stop.
        stopSound();
        if (studio->debugConsole())
            studio->debugConsole()->error("sound not found id: " + QString::number(gSelectedID));
        return;
    }
    if (btnPlay) btnPlay->setState(ButtonTouch::ACTIVE);
    setShowsPlay(true);
    // The old channel is stopped and let go before the new one is asked for, so two previews do
    // not overlap. Without a sound output the channel stays null, while the button still shows
    // active.
    if (cSndChannel) cSndChannel->stop();
    cSndChannel.reset();
    if (SoundOutput* output = studio->platform().sound) cSndChannel = output->play(*sound, sndTrans);
}

void MovraSelectSound::setShowsPlay(bool shown) {
    if (shown == m_showsPlay) return;
    m_showsPlay = shown;
    emit showsPlayChanged();
}

void MovraSelectSound::stopSound() {
    // Also cancels a preview that is still waiting for its pause, since startPreview returns when
    // the flag is false.
    gSoundReplayActive = false;
    if (btnPlay) btnPlay->setState(ButtonTouch::INACTIVE);
    setShowsPlay(true);
    if (cSndChannel) cSndChannel->stop();
}

void MovraSelectSound::clickOK() {
    if (btnOK) btnOK->setState(ButtonTouch::INACTIVE);
    closeSelect();
    studio->wait(true);
    // Copied for the deferred call, so that the accepted track is set even if another one is
    // highlighted before the pause ends.
    const int id = gSelectedID;
    studio->framePause().pause([this, id] {
        studio->soundTracks().setBackgroundTrack(id);
        studio->wait(false);
    });
}

void MovraSelectSound::clickCancel() {
    if (btnCancel) btnCancel->setState(ButtonTouch::INACTIVE);
    setAllInactive();
    closeSelect();
}

void MovraSelectSound::closeSelect() {
    studio->shieldBelowDialogs(false);
    stopSound();
    setVisible(false);
}

void MovraSelectSound::setAllInactive() {
    // No choice has the id -1, so all highlights go, btnNone included. gSelectedID keeps its
    // value, and the next openSelect replaces it.
    showChoice(-1);
}

void MovraSelectSound::showChoice(int id) {
    // This button is set directly, while the track buttons follow shownChoice through the signal
    // below.
    if (btnNone) btnNone->setState(id == 0 ? ButtonTouch::ACTIVE : ButtonTouch::INACTIVE);
    m_shownChoice = id;
    // Also when it names the same track again: a button pressed since then shows its look anew.
    emit choiceShown();
}

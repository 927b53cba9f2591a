/*
 * Runs the background track picker, from highlighting and previewing a track to handing it to the
 * film. open() and a new choice both go through select(), which ends a running preview and
 * highlights the track. play() only asks for a start; startPreview() does it after the frame
 * delay, if m_previewing still holds. ok() closes the picker and sets the film's track after a
 * delay of its own, while cancel() leaves the film's track alone.
 */
#include "SoundPicker.h"

#include "model/SoundCatalogue.h"
#include "movra/SoundChoiceModel.h"
#include "services/FilmTrack.h"
#include "services/FrameDelay.h"
#include "services/Overlays.h"
#include "services/Shields.h"
#include "services/SoundPreview.h"
#include "services/Texts.h"

namespace {
const QString INACTIVE = QStringLiteral("inactive");
const QString DOWN = QStringLiteral("down");
const QString ACTIVE = QStringLiteral("active");
} // namespace

SoundPicker::SoundPicker(const Services& services, QObject* parent) : QObject(parent), m_services(services) {
    // Made first: the view asks for the choices while it is built.
    for (const QString& group : SoundCatalogue::groups())
        m_choices.push_back(new SoundChoiceModel(group, this));
}

SoundPicker::~SoundPicker() {
    // The preview service is not owned here, so a running preview has to be ended explicitly.
    m_services.preview.stop();
}

void SoundPicker::setUp() {
    m_headerText = m_services.texts.text(QStringLiteral("snd_select_header"));
    m_noneTitle = m_services.texts.text(QStringLiteral("snd_title_none"));
    emit textsChanged();
    for (SoundChoiceModel* model : m_choices)
        model->setTitles([this](const QString& key) { return m_services.texts.text(key); });
}

QVariantList SoundPicker::trackGroups() const {
    QVariantList groups;
    for (const QString& group : SoundCatalogue::groups()) {
        QVariantList ids;
        for (const BackgroundTrack& track : SoundCatalogue::backgroundTracks())
            if (track.group == group) ids.append(track.id);
        // A group without tracks still gets its entry, with an empty list.
        groups.append(QVariantMap{{"group", group}, {"tracks", ids}});
    }
    return groups;
}

SoundChoiceModel* SoundPicker::choices(const QString& group) const {
    for (SoundChoiceModel* model : m_choices)
        if (model->group() == group) return model;
    return nullptr;
}

void SoundPicker::setShown(bool shown) {
    if (shown == m_shown) return;
    m_shown = shown;
    emit shownChanged();
}

void SoundPicker::setShowsPlay(bool shown) {
    if (shown == m_showsPlay) return;
    m_showsPlay = shown;
    emit showsPlayChanged();
}

void SoundPicker::setLook(QString& look, const QString& to) {
    if (look == to) return;
    look = to;
    emit looksChanged();
}

void SoundPicker::open() {
    select(m_services.filmTrack.currentTrackId());
    m_services.shields.shieldBelowDialogs(true);
    setShown(true);
}

void SoundPicker::pressChoice(int id) {
    // The active choice and one already held are passed over, so m_heldChoices has no duplicates.
    if (id == m_shownChoice || m_heldChoices.contains(id)) return;
    m_heldChoices.append(id);
    emit choiceShown();
}

void SoundPicker::select(int id) {
    m_selectedId = id;
    stopPreview();
    // Has to follow stopPreview(), which shows the play button again: select(0) ends with it
    // hidden, select(5) with it shown.
    setShowsPlay(id != 0);
    showChoice(id);
}

void SoundPicker::pressPlay() {
    if (m_playLook != ACTIVE) setLook(m_playLook, DOWN);
}

void SoundPicker::play() {
    setLook(m_playLook, ACTIVE);
    if (!m_previewing && m_selectedId > 0) {
        m_previewing = true;
        // Hidden until the preview starts, so that it cannot be started twice.
        setShowsPlay(false);
        m_services.frameDelay.pause([this] { startPreview(); });
    } else {
        // A second play() lands here, even while the preview is still waiting to start, and the
        // look set above goes back to "inactive".
        stopPreview();
    }
}

void SoundPicker::startPreview() {
    // A preview stopped within its three frames (another track, Cancel) does not start late.
    if (!m_previewing) return;
    if (!m_services.preview.play(m_selectedId)) {
        // Nothing started, so the flag and the look are reset and the play button, hidden by
        // play(), comes back.
        stopPreview();
        return;
    }
    setLook(m_playLook, ACTIVE);
    setShowsPlay(true);
}

void SoundPicker::stopPreview() {
    m_previewing = false;
    setLook(m_playLook, INACTIVE);
    setShowsPlay(true);
    m_services.preview.stop();
}

void SoundPicker::pressOk() {
    setLook(m_okLook, DOWN);
}

void SoundPicker::ok() {
    // A second OK after closing must not set the track again.
    if (!m_shown) return;
    setLook(m_okLook, INACTIVE);
    close();
    m_services.overlays.wait(true);
    // Copied now, because select() may change m_selectedId before the delayed call runs.
    const int id = m_selectedId;
    m_services.frameDelay.pause([this, id] {
        m_services.filmTrack.setBackgroundTrack(id);
        m_services.overlays.wait(false);
    });
}

void SoundPicker::pressCancel() {
    setLook(m_cancelLook, DOWN);
}

void SoundPicker::cancel() {
    if (!m_shown) return;
    setLook(m_cancelLook, INACTIVE);
    // No track has the id -1, so no button stays active; m_selectedId keeps its value until the
    // next open() selects the film's track.
    showChoice(-1);
    close();
}

void SoundPicker::close() {
    m_services.shields.shieldBelowDialogs(false);
    stopPreview();
    setShown(false);
}

void SoundPicker::showChoice(int id) {
    m_shownChoice = id;
    m_heldChoices.clear();
    // Also when it names the same track again: a button pressed since then shows its look anew.
    emit choiceShown();
}

/*
 * Rebuilds the current film on the server as a chain of requests, each sent from the handler of
 * the reply before it: project, scene, an optional sound recording, the frames one by one, and
 * last the saved timeline. clickOK starts it with a login, and loginDone then takes a run number
 * that travels through the handlers; a handler whose run is no longer current returns at once.
 * oExportProject carries the server's IDs, the frame position and the growing timeline from step
 * to step. The chain ends in projectSaved or in fail, which both end the wait.
 */
#include "MovraExportServer.h"

#include "OnlineTimeline.h"
#include "StudioContext.h"
#include "features/login/LoginInput.h"
#include "platform/Clip.h"

MovraExportServer::MovraExportServer(QQuickItem* parent)
    : MovraServerPanel(parent), mcTitle(new LoginInput(this)) {}

void MovraExportServer::setParameters(StudioContext* context) {
    MovraServerPanel::setParameters(context);
    setUpPanel(QStringLiteral("server_export_header"));
    if (mcTitle) {
        mcTitle->setLabel(studio->localText().getTekst(QStringLiteral("server_export_projecttitle")));
        mcTitle->setRule(LoginInputValidator::Kind::Name);
    }
}

// The fresh ExportProject puts the status back to "start", and that lets the next OK begin an
// export instead of closing the panel.
void MovraExportServer::openExport() {
    oExportProject = ExportProject();
    if (mcTitle) mcTitle->setText(studio->projectStore().getCurrentProjectTitle());
    setShowsTitle(true);
    openPanel(QStringLiteral("server_export_info1"));
}

void MovraExportServer::closeExport() {
    if (mcTitle) mcTitle->releaseKeyboard();
    closePanel();
}

void MovraExportServer::setShowsTitle(bool shown) {
    if (shown == m_showsTitle) return;
    m_showsTitle = shown;
    emit showsTitleChanged();
}

void MovraExportServer::clickOK() {
    // OK has two meanings: with the status "start" it begins the export, after "done" or "error"
    // it only closes the panel.
    if (oExportProject.status != QLatin1String("start")) return closeExport();
    showButtons(false, true);
    setProgress(QStringLiteral("server_export_status_start"));
    beginExport();
}

void MovraExportServer::clickCancel() {
    closeExport();
}

// The panel hides and takes its shield away while the login form is up; loginDone puts both back
// once a user is known.
void MovraExportServer::beginExport() {
    setShowsTitle(false);
    const QString typed = mcTitle ? mcTitle->text() : QString();
    oExportProject = ExportProject();
    oExportProject.title = typed; // kept until the run reads it
    studio->settings().validateUserLogin();
    setVisible(false);
    studio->shieldBelowDialogs(false);
    studio->askLogin(studio->settings().getUserName(),
                     [this](const QJsonObject* reply, bool success) { loginDone(reply, success); });
}

// The ID is read through QVariant, so 17 and "17" both count as a user, while a missing, zero or
// non-numeric ID does not.
void MovraExportServer::loginDone(const QJsonObject* reply, bool success) {
    // Only a reply that names a user is a login ("forgot" succeeds without one).
    const bool user = success && reply && reply->value(QStringLiteral("ID")).toVariant().toInt() != 0;
    // The panel is already hidden here, so giving up only marks it closed, moves gRun on and tells
    // the listeners through closed().
    if (isClosed || !user) {
        isClosed = true;
        ++gRun;
        emit closed();
        return;
    }
    studio->settings().saveUserData(*reply);
    studio->wait(true);
    setVisible(true);
    studio->shieldBelowDialogs(true);
    // The number is taken before the pause and captured by value, so startRun can tell whether the
    // panel was closed in the meantime.
    const int run = beginRun();
    studio->framePause().pause([this, run] { startRun(run); }, 3);
}

// The film is renamed only for a title that is not empty and differs from the present one; an
// empty input keeps the old title, which is then sent.
void MovraExportServer::startRun(int run) {
    if (!current(run)) return;
    const QString typed = oExportProject.title;
    if (!typed.isEmpty() && typed != studio->film().film().title) studio->film().setTitle(typed);
    // The title as the local project keeps it (the store leaves out what cannot be typed).
    oExportProject.title = studio->projectStore().getCurrentProjectTitle();
    server->projectNew(account(), oExportProject.title, FORMAT, then(run, &MovraExportServer::projectDone));
}

void MovraExportServer::projectDone(int run, const Reply& reply) {
    if (!current(run)) return;
    // An ID of 0 counts as a failed request, here and in the handlers below, so no later step is
    // built on an object the server did not name.
    oExportProject.projectID = StudioServerClient::objectID(reply, QStringLiteral("project"));
    if (!oExportProject.projectID) return fail();
    setProgress(QStringLiteral("server_export_status_project"));
    server->sceneNew(account(), oExportProject.projectID,
                     studio->localText().getTekst(QStringLiteral("server_export_scenetitle")),
                     then(run, &MovraExportServer::sceneDone));
}

void MovraExportServer::sceneDone(int run, const Reply& reply) {
    if (!current(run)) return;
    oExportProject.sceneID = StudioServerClient::objectID(reply, QStringLiteral("scene"));
    if (!oExportProject.sceneID) return fail();
    setProgress(QStringLiteral("server_export_status_scene"));
    const std::optional<QByteArray> recording = studio->soundTracks().getSoundRecording();
    // Without a recording, or with one of 44 bytes or less, the sound step is skipped and
    // recordingID stays 0 when the online timeline is built.
    if (!recording || recording->size() <= 44) return sendNextImage(run);
    server->soundSave(account(), 4, studio->localText().getTekst(QStringLiteral("server_export_soundtitle")),
                      *recording, then(run, &MovraExportServer::recordingDone));
}

void MovraExportServer::recordingDone(int run, const Reply& reply) {
    if (!current(run)) return;
    oExportProject.recordingID = StudioServerClient::objectID(reply, QStringLiteral("snd"));
    if (!oExportProject.recordingID) return fail();
    setProgress(QStringLiteral("server_export_status_recording"));
    sendNextImage(run);
}

// One frame is under way at a time, since the next call comes from imageDone; the server's image
// IDs are therefore appended in film order. A local timeline of 7, 7, 9 sends three images, the
// repeated one twice, and the fourth call finds imgIndex 3 and saves the project. An empty
// timeline goes straight to the save.
void MovraExportServer::sendNextImage(int run) {
    if (!current(run)) return;
    const QJsonArray timeline = studio->projectStore().getCurrentProjectTimeline();
    if (oExportProject.imgIndex >= timeline.size()) {
        const QByteArray online =
            OnlineTimeline::build(oExportProject.timeline, studio->timing().FPS(), oExportProject.recordingID,
                                  studio->soundTracks().getCurrentTrackID(), StudioContext::BASE_FPS,
                                  StudioContext::ONLINE_MAX_FRAMES);
        server->projectSave(
            account(),
            {oExportProject.projectID, studio->settings().getUserID(), oExportProject.title, online, FORMAT},
            then(run, &MovraExportServer::projectSaved));
        return;
    }
    const int imageId = timeline.at(oExportProject.imgIndex).toInt();
    const std::optional<QByteArray> jpeg = frameToSend(imageId, "[MovraExportServer]");
    if (!jpeg) return fail();
    server->imageSave(account(), FORMAT, oExportProject.projectID, oExportProject.sceneID, *jpeg,
                      then(run, &MovraExportServer::imageDone));
    // Counted on sending, so imageDone reads the number of frames sent so far: after the first of
    // three it shows "1/3".
    ++oExportProject.imgIndex;
}

void MovraExportServer::imageDone(int run, const Reply& reply) {
    if (!current(run)) return;
    const int imageId = StudioServerClient::objectID(reply, QStringLiteral("img"));
    if (!imageId) return fail();
    const int length = int(studio->projectStore().getCurrentProjectTimeline().size());
    setProgress(QStringLiteral("server_export_status_image"),
                QStringLiteral("%1/%2").arg(oExportProject.imgIndex).arg(length));
    oExportProject.timeline.append(imageId);
    sendNextImage(run);
}

// This step is judged by the reply's success flag, not by an object ID as the steps before it.
void MovraExportServer::projectSaved(int run, const Reply& reply) {
    if (!current(run)) return;
    if (!reply.decode().success) return fail();
    studio->wait(false);
    oExportProject.status = QStringLiteral("done");
    setInfo(QStringLiteral("server_export_info2"));
    setProgress(QStringLiteral("server_export_status_done"));
    showButtons(true, false);
}

// Sends nothing to the server: what earlier steps created there is not taken back. The new status
// makes the next OK close the panel.
void MovraExportServer::fail() {
    studio->wait(false);
    oExportProject.status = QStringLiteral("error");
    setProgress(QStringLiteral("server_export_status_error"));
    showButtons(true, false);
}

StudioServerClient::Account MovraExportServer::account() const {
    return {studio->settings().getUserName(), studio->settings().getUserPswd()};
}

// Binds the run number at the time of sending, so a reply that comes in after a close brings its
// old number along and the handler can turn it down.
StudioServerClient::Done MovraExportServer::then(int run,
                                                 void (MovraExportServer::*handler)(int, const Reply&)) {
    return [this, run, handler](const Reply& reply) { (this->*handler)(run, reply); };
}

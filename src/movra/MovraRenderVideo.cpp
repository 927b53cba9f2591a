/*
 * Uploads the current film to the server as a chain of requests in which each reply starts the
 * next: project folder, mixed sound, frames in timeline order, then the render request. The status
 * decides what OK does: start the run, open the download page, or just close. Each handler first
 * drops replies that do not belong to the current run, and a failed step ends the chain in
 * complete(false). The folder from the first reply is needed by all later requests and by the
 * download page.
 */
#include "MovraRenderVideo.h"

#include "StudioContext.h"
#include "global/DebugExtended.h"
#include "platform/Browser.h"
#include "platform/Clip.h"

void MovraRenderVideo::setParameters(StudioContext* context) {
    MovraServerPanel::setParameters(context);
    setUpPanel(QStringLiteral("server_render_header"));
}

void MovraRenderVideo::openRender() {
    // A fresh record puts the status back to "start", so OK begins a new run even after an earlier
    // one ended in "done" or "error".
    oRenderProject = RenderProject();
    openPanel(QStringLiteral("server_render_info1"));
}

void MovraRenderVideo::closeRender() {
    closePanel();
}

void MovraRenderVideo::clickOK() {
    if (oRenderProject.status == QLatin1String("start")) {
        // OK goes away so that a second run cannot be started on top of this one; Cancel stays, to
        // end it.
        showButtons(false, true);
        setProgress(QStringLiteral("server_render_status_start"));
        startRun();
    } else if (oRenderProject.status == QLatin1String("done")) {
        openDownloadPage();
        closeRender();
    } else {
        closeRender();
    }
}

void MovraRenderVideo::clickCancel() {
    closeRender();
}

// The run: folder, mixed sound, the frames one by one, the film.

void MovraRenderVideo::startRun() {
    studio->wait(true);
    oRenderProject.status = QStringLiteral("rendering");
    oRenderProject.fps = studio->projectStore().getCurrentProjectFPS();
    oRenderProject.folder.clear();
    oRenderProject.imgIndex = 0;
    arrTimeline = QJsonArray();
    const int run = beginRun();
    server->tmpProject(TMP_USERNAME, then(run, &MovraRenderVideo::projectDone));
}

void MovraRenderVideo::projectDone(int run, const Reply& reply) {
    // A reply that arrives after Cancel, or during a later run, must not touch the record, which
    // may already describe another upload.
    if (!current(run)) return;
    const ServerReply decoded = reply.decode();
    if (!decoded.success) return complete(false);
    setProgress(QStringLiteral("server_render_status_project"));
    oRenderProject.folder = decoded.reply.value(QStringLiteral("folder")).toString();
    const QByteArray wav = studio->soundTracks().mixSoundTracks();
    server->tmpSound(TMP_USERNAME, oRenderProject.folder, wav, then(run, &MovraRenderVideo::soundDone));
}

void MovraRenderVideo::soundDone(int run, const Reply& reply) {
    if (!current(run)) return;
    if (!reply.decode().success) return complete(false);
    setProgress(QStringLiteral("server_render_status_sound"));
    // The frame list is taken once here, and both the upload and the "n/total" line work from this
    // copy, so the total stays fixed for the run.
    arrTimeline = studio->projectStore().getCurrentProjectTimeline();
    if (studio->debugConsole())
        studio->debugConsole()->add("[MovraRenderVideo] arrTimeline", arrTimeline.toVariantList());
    sendNextImage(run);
}

void MovraRenderVideo::sendNextImage(int run) {
    if (!current(run)) return;
    // With three frames, imgIndex 0, 1 and 2 each send one and 3 asks for the film. An empty
    // timeline goes straight to the render request.
    if (oRenderProject.imgIndex >= arrTimeline.size()) {
        setProgress(QStringLiteral("server_render_status_rendering"));
        server->tmpRender(TMP_USERNAME, oRenderProject.folder, oRenderProject.fps,
                          then(run, &MovraRenderVideo::renderDone));
        return;
    }
    const int imageId = arrTimeline.at(oRenderProject.imgIndex).toInt();
    const std::optional<QByteArray> jpeg = frameToSend(imageId, "[MovraRenderVideo]");
    if (!jpeg) return complete(false);
    // Raised before sending, so images are numbered from 1 on the server: timeline entry 0 goes
    // out as image 1, and its reply shows "1/3" for a film of three.
    ++oRenderProject.imgIndex;
    server->tmpImage(TMP_USERNAME, oRenderProject.folder, oRenderProject.imgIndex, *jpeg,
                     then(run, &MovraRenderVideo::imageDone));
}

void MovraRenderVideo::imageDone(int run, const Reply& reply) {
    if (!current(run)) return;
    if (!reply.decode().success) return complete(false);
    setProgress(QStringLiteral("server_render_status_image"),
                QStringLiteral("%1/%2").arg(oRenderProject.imgIndex).arg(arrTimeline.size()));
    sendNextImage(run);
}

void MovraRenderVideo::renderDone(int run, const Reply& reply) {
    if (!current(run)) return;
    complete(reply.decode().success);
}

void MovraRenderVideo::complete(bool success) {
    studio->wait(false);
    // The panel stays open with the result, so what lies below it is shielded again once the wait
    // overlay has gone.
    studio->shieldBelowDialogs(true);
    if (success) {
        oRenderProject.status = QStringLiteral("done");
        setProgress(QStringLiteral("server_render_status_done"));
        setInfo(QStringLiteral("server_render_info2"));
        showButtons(true, true);
    } else {
        oRenderProject.status = QStringLiteral("error");
        setProgress(QStringLiteral("server_render_status_error"));
        // Only OK is left after a failure; with status "error" clickOK takes its last branch and
        // closes the panel.
        showButtons(true, false);
    }
}

void MovraRenderVideo::openDownloadPage() {
    Browser* browser = studio->platform().browser;
    if (!browser) return;
    const bool opened =
        browser->openPost(QUrl(studio->addresses().download),
                          {{QStringLiteral("lang"), studio->settings().getLanguage()},
                           {QStringLiteral("folder"), oRenderProject.folder},
                           {QStringLiteral("title"), studio->projectStore().getCurrentProjectTitle()},
                           {QStringLiteral("fromApp"), QStringLiteral("1")}});
    if (!opened && studio->debugConsole())
        studio->debugConsole()->error("[MovraRenderVideo] the download page could not be written");
}

StudioServerClient::Done MovraRenderVideo::then(int run,
                                                void (MovraRenderVideo::*handler)(int, const Reply&)) {
    // The run number is bound when the request is made, so the handler compares the run that asked
    // with the one current when the reply comes.
    return [this, run, handler](const Reply& reply) { (this->*handler)(run, reply); };
}

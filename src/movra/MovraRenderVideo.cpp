#include "MovraRenderVideo.h"

#include "Movra.h"
#include "MovraUtilWait.h"
#include "global/DebugExtended.h"
#include "global/SendByteArrayToPHP.h"
#include "global/ServerReply.h"
#include "global/URLLoad.h"
#include "platform/Browser.h"
#include "platform/Clip.h"

void MovraRenderVideo::setParameters(Movra* controller) {
    MovraServerPanel::setParameters(controller);
    setUpPanel(QStringLiteral("server_render_header"));
}

void MovraRenderVideo::openRender() {
    oRenderProject = RenderProject();
    openPanel(QStringLiteral("server_render_info1"));
}

void MovraRenderVideo::closeRender() {
    closePanel();
}

void MovraRenderVideo::clickOK() {
    if (oRenderProject.status == QLatin1String("start")) {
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
    movra->mcWait->wait(true);
    oRenderProject.status = QStringLiteral("rendering");
    oRenderProject.fps = movra->projectStore().getCurrentProjectFPS();
    oRenderProject.folder.clear();
    oRenderProject.imgIndex = 0;
    arrTimeline = QJsonArray();
    const int run = beginRun();
    sendAction(run, QStringLiteral("apptmp_project"), {}, &MovraRenderVideo::projectDone);
}

void MovraRenderVideo::projectDone(int run, const QString& text) {
    if (!current(run)) return;
    QJsonObject reply;
    if (!succeeded(text, &reply)) return complete(false);
    setProgress(QStringLiteral("server_render_status_project"));
    oRenderProject.folder = reply.value(QStringLiteral("folder")).toString();
    const QByteArray wav = movra->soundTracks().mixSoundTracks();
    upload(run, wav, {{QStringLiteral("action"), QStringLiteral("apptmp_sound")}}, &MovraRenderVideo::soundDone);
}

void MovraRenderVideo::soundDone(int run, const QString& text) {
    if (!current(run)) return;
    if (!succeeded(text)) return complete(false);
    setProgress(QStringLiteral("server_render_status_sound"));
    arrTimeline = movra->projectStore().getCurrentProjectTimeline();
    if (movra->mcDebug) movra->mcDebug->add("[MovraRenderVideo] arrTimeline", arrTimeline.toVariantList());
    sendNextImage(run);
}

void MovraRenderVideo::sendNextImage(int run) {
    if (!current(run)) return;
    if (oRenderProject.imgIndex >= arrTimeline.size()) {
        setProgress(QStringLiteral("server_render_status_rendering"));
        sendAction(run, QStringLiteral("apptmp_render"),
                   {{QStringLiteral("fps"), QString::number(oRenderProject.fps)}}, &MovraRenderVideo::renderDone);
        return;
    }
    const int imageId = arrTimeline.at(oRenderProject.imgIndex).toInt();
    // Read just before it is sent: one frame's JPEG in memory at a time.
    const std::optional<QByteArray> jpeg = movra->projectStore().getImageByteArrayByID(imageId);
    if (!jpeg || jpeg->isEmpty()) {
        if (movra->mcDebug) movra->mcDebug->error("[MovraRenderVideo] frame file missing", imageId);
        return complete(false);
    }
    ++oRenderProject.imgIndex;
    upload(run, *jpeg,
           {{QStringLiteral("action"), QStringLiteral("apptmp_imagesave")},
            {QStringLiteral("imgNum"), QString::number(oRenderProject.imgIndex)}},
           &MovraRenderVideo::imageDone);
}

void MovraRenderVideo::imageDone(int run, const QString& text) {
    if (!current(run)) return;
    if (!succeeded(text)) return complete(false);
    setProgress(QStringLiteral("server_render_status_image"),
                QStringLiteral("%1/%2").arg(oRenderProject.imgIndex).arg(arrTimeline.size()));
    sendNextImage(run);
}

void MovraRenderVideo::renderDone(int run, const QString& text) {
    if (!current(run)) return;
    complete(succeeded(text));
}

void MovraRenderVideo::complete(bool success) {
    movra->mcWait->wait(false);
    movra->mcClickScreener->setVisible(true);
    if (success) {
        oRenderProject.status = QStringLiteral("done");
        setProgress(QStringLiteral("server_render_status_done"));
        setInfo(QStringLiteral("server_render_info2"));
        showButtons(true, true);
    } else {
        oRenderProject.status = QStringLiteral("error");
        setProgress(QStringLiteral("server_render_status_error"));
        showButtons(true, false);
    }
}

void MovraRenderVideo::openDownloadPage() {
    Browser* browser = movra->platform().browser;
    if (!browser) return;
    const bool opened = browser->openPost(QUrl(movra->SERVER_DOWNLOAD_PATH),
                                          {{QStringLiteral("lang"), movra->settings().getLanguage()},
                                           {QStringLiteral("folder"), oRenderProject.folder},
                                           {QStringLiteral("title"), movra->projectStore().getCurrentProjectTitle()},
                                           {QStringLiteral("fromApp"), QStringLiteral("1")}});
    if (!opened && movra->mcDebug) movra->mcDebug->error("[MovraRenderVideo] the download page could not be written");
}

// Requests. Every one carries the temporary user and, once known, the folder.

void MovraRenderVideo::sendAction(int run, const QString& action, HttpFields variables,
                                  void (MovraRenderVideo::*handler)(int, const QString&)) {
    variables.prepend({QStringLiteral("action"), action});
    variables.prepend({QStringLiteral("name"), TMP_USERNAME});
    if (!oRenderProject.folder.isEmpty()) variables.append({QStringLiteral("folder"), oRenderProject.folder});
    ldr->startLoad(movra->SERVER_SCRIPT_PATH, [this, run, handler](URLLoad* done) {
        (this->*handler)(run, done ? done->text() : QString());
    }, variables);
}

void MovraRenderVideo::upload(int run, const QByteArray& bytes, HttpFields param,
                              void (MovraRenderVideo::*handler)(int, const QString&)) {
    param.prepend({QStringLiteral("name"), TMP_USERNAME});
    param.append({QStringLiteral("folder"), oRenderProject.folder});
    toPHP->sendToPHP(movra->SERVER_SCRIPT_PATH, bytes, param,
                     [this, run, handler](const QString& text) { (this->*handler)(run, text); });
}

bool MovraRenderVideo::succeeded(const QString& text, QJsonObject* reply, std::source_location where) {
    const ServerReply decoded = ServerReply::decode(text, movra->mcDebug, ServerReply::Report::Error, where);
    if (reply) *reply = decoded.reply;
    return decoded.success;
}

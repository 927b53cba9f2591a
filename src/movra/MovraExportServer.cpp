#include "MovraExportServer.h"

#include "Movra.h"
#include "MovraLogin.h"
#include "MovraLoginField.h"
#include "MovraMenu.h"
#include "MovraTimeline.h"
#include "MovraUtilWait.h"
#include "OnlineTimeline.h"
#include "global/DebugExtended.h"
#include "global/SendByteArrayToPHP.h"
#include "global/ServerReply.h"
#include "global/URLLoad.h"
#include "platform/Clip.h"

void MovraExportServer::setParameters(Movra* controller) {
    MovraServerPanel::setParameters(controller);
    setUpPanel(QStringLiteral("server_export_header"));
    if (mcTitle) {
        mcTitle->setLabel(movra->localText.getTekst(QStringLiteral("server_export_projecttitle")));
        mcTitle->setRule(LoginInputValidator::Kind::Name);
    }
}

void MovraExportServer::openExport() {
    oExportProject = ExportProject();
    if (mcTitle) {
        mcTitle->setText(movra->projectStore().getCurrentProjectTitle());
        mcTitle->setVisible(true);
    }
    openPanel(QStringLiteral("server_export_info1"));
}

void MovraExportServer::closeExport() {
    if (mcTitle && mcTitle->tText) mcTitle->tText->setFocus(false);
    closePanel();
}

void MovraExportServer::clickOK() {
    if (oExportProject.status != QLatin1String("start")) return closeExport();
    showButtons(false, true);
    setProgress(QStringLiteral("server_export_status_start"));
    beginExport();
}

void MovraExportServer::clickCancel() {
    closeExport();
}

void MovraExportServer::beginExport() {
    if (mcTitle) mcTitle->setVisible(false);
    const QString typed = mcTitle ? mcTitle->text() : QString();
    oExportProject = ExportProject();
    oExportProject.title = typed; // kept until the run reads it
    movra->settings().validateUserLogin();
    setVisible(false);
    movra->mcClickScreener->setVisible(false);
    MovraLogin* login = movra->mcLogin;
    login->setCallBack([this](const QJsonObject* reply, bool success) { loginDone(reply, success); });
    login->setUserName(movra->settings().getUserName());
    login->setUserPassword(QString());
    login->setUpMenu(QStringLiteral("login"));
}

void MovraExportServer::loginDone(const QJsonObject* reply, bool success) {
    // Only a reply that names a user is a login ("forgot" succeeds without one).
    const bool user = success && reply && reply->value(QStringLiteral("ID")).toVariant().toInt() != 0;
    if (isClosed || !user) {
        isClosed = true;
        ++gRun;
        movra->mcMenu->showMenu();
        movra->mcTimeline->showTimeline();
        return;
    }
    movra->settings().saveUserData(*reply);
    movra->mcWait->wait(true);
    setVisible(true);
    movra->mcClickScreener->setVisible(true);
    const int run = beginRun();
    movra->framePause.pause([this, run] { startRun(run); }, 3);
}

void MovraExportServer::startRun(int run) {
    if (!current(run)) return;
    const QString typed = oExportProject.title;
    if (!typed.isEmpty() && typed != movra->projectStore().getCurrentProjectTitle()) movra->projectStore().setCurrentProjectTitle(typed);
    // The title as the local project keeps it (the store leaves out what cannot be typed).
    oExportProject.title = movra->projectStore().getCurrentProjectTitle();
    sendAction(run, QStringLiteral("projectnew"),
               {{QStringLiteral("title"), oExportProject.title}, {QStringLiteral("format"), FORMAT}},
               &MovraExportServer::projectDone);
}

void MovraExportServer::projectDone(int run, const QString& text) {
    if (!current(run)) return;
    oExportProject.projectID = replyID(text, QStringLiteral("project"));
    if (!oExportProject.projectID) return fail();
    setProgress(QStringLiteral("server_export_status_project"));
    sendAction(run, QStringLiteral("scenenew"),
               {{QStringLiteral("projectID"), QString::number(oExportProject.projectID)},
                {QStringLiteral("title"), movra->localText.getTekst(QStringLiteral("server_export_scenetitle"))}},
               &MovraExportServer::sceneDone);
}

void MovraExportServer::sceneDone(int run, const QString& text) {
    if (!current(run)) return;
    oExportProject.sceneID = replyID(text, QStringLiteral("scene"));
    if (!oExportProject.sceneID) return fail();
    setProgress(QStringLiteral("server_export_status_scene"));
    const std::optional<QByteArray> recording = movra->soundTracks().getSoundRecording();
    if (!recording || recording->size() <= 44) return sendNextImage(run);
    upload(run, QStringLiteral("soundsave"), *recording,
           {{QStringLiteral("catID"), QStringLiteral("4")},
            {QStringLiteral("title"), movra->localText.getTekst(QStringLiteral("server_export_soundtitle"))}},
           &MovraExportServer::recordingDone);
}

void MovraExportServer::recordingDone(int run, const QString& text) {
    if (!current(run)) return;
    oExportProject.recordingID = replyID(text, QStringLiteral("snd"));
    if (!oExportProject.recordingID) return fail();
    setProgress(QStringLiteral("server_export_status_recording"));
    sendNextImage(run);
}

void MovraExportServer::sendNextImage(int run) {
    if (!current(run)) return;
    const QJsonArray timeline = movra->projectStore().getCurrentProjectTimeline();
    if (oExportProject.imgIndex >= timeline.size()) {
        const QByteArray online = OnlineTimeline::build(oExportProject.timeline, movra->timing().FPS(), oExportProject.recordingID,
                                                        movra->soundTracks().getCurrentTrackID(), Movra::BASE_FPS,
                                                        Movra::ONLINE_MAX_FRAMES);
        sendAction(run, QStringLiteral("projectsave"),
                   {{QStringLiteral("ID"), QString::number(oExportProject.projectID)},
                    {QStringLiteral("userID"), QString::number(movra->settings().getUserID())},
                    {QStringLiteral("title"), oExportProject.title},
                    {QStringLiteral("mixer"), QStringLiteral("[]")},
                    {QStringLiteral("timeline"), QString::fromUtf8(online)},
                    {QStringLiteral("format"), FORMAT},
                    {QStringLiteral("public"), QStringLiteral("0")},
                    {QStringLiteral("groups"), QString()}},
                   &MovraExportServer::projectSaved);
        return;
    }
    const int imageId = timeline.at(oExportProject.imgIndex).toInt();
    // Read just before it is sent: one frame's JPEG in memory at a time.
    const std::optional<QByteArray> jpeg = movra->projectStore().getImageByteArrayByID(imageId);
    if (!jpeg || jpeg->isEmpty()) {
        if (movra->mcDebug) movra->mcDebug->error("[MovraExportServer] frame file missing", imageId);
        return fail();
    }
    upload(run, QStringLiteral("imagesave"), *jpeg,
           {{QStringLiteral("format"), FORMAT},
            {QStringLiteral("projectID"), QString::number(oExportProject.projectID)},
            {QStringLiteral("sceneID"), QString::number(oExportProject.sceneID)}},
           &MovraExportServer::imageDone);
    ++oExportProject.imgIndex;
}

void MovraExportServer::imageDone(int run, const QString& text) {
    if (!current(run)) return;
    const int imageId = replyID(text, QStringLiteral("img"));
    if (!imageId) return fail();
    const int length = int(movra->projectStore().getCurrentProjectTimeline().size());
    setProgress(QStringLiteral("server_export_status_image"), QStringLiteral("%1/%2").arg(oExportProject.imgIndex).arg(length));
    oExportProject.timeline.append(imageId);
    sendNextImage(run);
}

void MovraExportServer::projectSaved(int run, const QString& text) {
    if (!current(run)) return;
    if (!ServerReply::decode(text, movra->mcDebug).success) return fail();
    movra->mcWait->wait(false);
    oExportProject.status = QStringLiteral("done");
    setInfo(QStringLiteral("server_export_info2"));
    setProgress(QStringLiteral("server_export_status_done"));
    showButtons(true, false);
}

void MovraExportServer::fail() {
    movra->mcWait->wait(false);
    oExportProject.status = QStringLiteral("error");
    setProgress(QStringLiteral("server_export_status_error"));
    showButtons(true, false);
}

// Requests: every one carries the remembered name and password and its action.

HttpFields MovraExportServer::withUser(const QString& action, const HttpFields& variables) const {
    HttpFields all = {{QStringLiteral("name"), movra->settings().getUserName()},
                      {QStringLiteral("password"), movra->settings().getUserPswd()},
                      {QStringLiteral("action"), action}};
    all += variables;
    return all;
}

void MovraExportServer::sendAction(int run, const QString& action, HttpFields variables, Handler handler) {
    ldr->startLoad(movra->SERVER_SCRIPT_PATH, [this, run, handler](URLLoad* done) {
        (this->*handler)(run, done ? done->text() : QString());
    }, withUser(action, variables));
}

void MovraExportServer::upload(int run, const QString& action, const QByteArray& bytes, HttpFields param,
                               Handler handler) {
    toPHP->sendToPHP(movra->SERVER_SCRIPT_PATH, bytes, withUser(action, param),
                     [this, run, handler](const QString& text) { (this->*handler)(run, text); });
}

int MovraExportServer::replyID(const QString& text, const QString& field, std::source_location where) {
    const ServerReply decoded = ServerReply::decode(text, movra->mcDebug, ServerReply::Report::Error, where);
    if (!decoded.success) return 0;
    return decoded.reply.value(field).toObject().value(QStringLiteral("ID")).toVariant().toInt();
}

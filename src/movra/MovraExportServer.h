#pragma once

#include "MovraServerPanel.h"
#include "platform/HttpClient.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <source_location>

class MovraLoginField;

Q_MOC_INCLUDE("movra/MovraLoginField.h")

// The online export: the film gets a title, the user logs in through the login form, and the
// project is rebuilt on the server under the user's account (project, scene, the voice
// recording, every frame, the timeline at 12 frames per second).
class MovraExportServer : public MovraServerPanel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(MovraLoginField* mcTitle MEMBER mcTitle)
public:
    static inline const QString FORMAT = QStringLiteral("ipad");

    struct ExportProject {
        QString status = QStringLiteral("start"); // "start", "done", "error"
        QString title;
        int projectID = 0;
        int sceneID = 0;
        int recordingID = 0;
        int imgIndex = 0;
        QJsonArray timeline;
    };

    explicit MovraExportServer(QQuickItem* parent = nullptr) : MovraServerPanel(parent) {}
    void setParameters(Movra* controller) override;
    void openExport();
    void closeExport();
    void clickOK() override;
    void clickCancel() override;

    ExportProject oExportProject;
    MovraLoginField* mcTitle = nullptr;

private:
    using Handler = void (MovraExportServer::*)(int, const QString&);
    void beginExport();
    void loginDone(const QJsonObject* reply, bool success);
    void startRun(int run);
    void projectDone(int run, const QString& text);
    void sceneDone(int run, const QString& text);
    void recordingDone(int run, const QString& text);
    void sendNextImage(int run);
    void imageDone(int run, const QString& text);
    void projectSaved(int run, const QString& text);
    void fail();
    void sendAction(int run, const QString& action, HttpFields variables, Handler handler);
    void upload(int run, const QString& action, const QByteArray& bytes, HttpFields param, Handler handler);
    HttpFields withUser(const QString& action, const HttpFields& variables) const;
    // The reply's object field's "ID", or 0 when the reply is not a success.
    int replyID(const QString& text, const QString& field,
                std::source_location where = std::source_location::current());
};

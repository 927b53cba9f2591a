#pragma once

#include "MovraServerPanel.h"
#include "global/StudioServerClient.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

class LoginInput;

Q_MOC_INCLUDE("features/login/LoginInput.h")

// The online export: the film gets a title, the user logs in through the login form, and the
// project is rebuilt on the server under the user's account (project, scene, the voice
// recording, every frame, the timeline at 12 frames per second).
class MovraExportServer : public MovraServerPanel {
    Q_OBJECT
    QML_ELEMENT
    // The film's title as typed, for the view's input.
    Q_PROPERTY(LoginInput* titleInput MEMBER mcTitle CONSTANT)
    // Whether the title input is shown: before the run, not during it.
    Q_PROPERTY(bool showsTitle READ showsTitle NOTIFY showsTitleChanged)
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

    explicit MovraExportServer(QQuickItem* parent = nullptr);
    void setParameters(StudioContext* context) override;
    void openExport();
    void closeExport();
    void clickOK() override;
    void clickCancel() override;

    // The current run: its status, the server's IDs and how far the upload has come.
    const ExportProject& exportProject() const { return oExportProject; }
    LoginInput* mcTitle = nullptr;
    bool showsTitle() const { return m_showsTitle; }

signals:
    void showsTitleChanged();

private:
    ExportProject oExportProject;
    void setShowsTitle(bool shown);
    bool m_showsTitle = true;
    using Reply = StudioServerClient::Reply;
    void beginExport();
    void loginDone(const QJsonObject* reply, bool success);
    void startRun(int run);
    void projectDone(int run, const Reply& reply);
    void sceneDone(int run, const Reply& reply);
    void recordingDone(int run, const Reply& reply);
    void sendNextImage(int run);
    void imageDone(int run, const Reply& reply);
    void projectSaved(int run, const Reply& reply);
    void fail();
    // The remembered login, which every request carries.
    StudioServerClient::Account account() const;
    // The handler of a reply of run.
    StudioServerClient::Done then(int run, void (MovraExportServer::*handler)(int, const Reply&));
};

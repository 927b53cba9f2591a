#pragma once

#include "MovraServerPanel.h"
#include "global/StudioServerClient.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

// Server rendering: the current film is uploaded under a temporary user (a folder, the mixed
// sound track, then every frame, one request each), the server renders an MP4, and OK opens the
// server's download page in the device's browser.
class MovraRenderVideo : public MovraServerPanel {
    Q_OBJECT
    QML_ELEMENT
public:
    static inline const QString TMP_USERNAME = QStringLiteral("apprender");

    struct RenderProject {
        QString status = QStringLiteral("start"); // "start", "rendering", "done", "error"
        int fps = 0;
        QString folder;
        int imgIndex = 0;
    };

    explicit MovraRenderVideo(QQuickItem* parent = nullptr) : MovraServerPanel(parent) {}
    void setParameters(StudioContext* context) override;
    void openRender();
    void closeRender();
    void clickOK() override;
    void clickCancel() override;

    // The current run: its status, its server folder and how far the upload has come.
    const RenderProject& renderProject() const { return oRenderProject; }
    QJsonArray arrTimeline;

private:
    RenderProject oRenderProject;
    using Reply = StudioServerClient::Reply;
    void startRun();
    void projectDone(int run, const Reply& reply);
    void soundDone(int run, const Reply& reply);
    void sendNextImage(int run);
    void imageDone(int run, const Reply& reply);
    void renderDone(int run, const Reply& reply);
    void complete(bool success);
    void openDownloadPage();
    // The handler of a reply of run.
    StudioServerClient::Done then(int run, void (MovraRenderVideo::*handler)(int, const Reply&));
};

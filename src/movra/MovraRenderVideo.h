#pragma once

#include "MovraServerPanel.h"
#include "platform/HttpClient.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <source_location>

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
    void setParameters(Movra* controller) override;
    void openRender();
    void closeRender();
    void clickOK() override;
    void clickCancel() override;

    RenderProject oRenderProject;
    QJsonArray arrTimeline;

private:
    void startRun();
    void projectDone(int run, const QString& text);
    void soundDone(int run, const QString& text);
    void sendNextImage(int run);
    void imageDone(int run, const QString& text);
    void renderDone(int run, const QString& text);
    void complete(bool success);
    void openDownloadPage();
    void sendAction(int run, const QString& action, HttpFields variables,
                    void (MovraRenderVideo::*handler)(int, const QString&));
    void upload(int run, const QByteArray& bytes, HttpFields param,
                void (MovraRenderVideo::*handler)(int, const QString&));
    bool succeeded(const QString& text, QJsonObject* reply = nullptr,
                   std::source_location where = std::source_location::current());
};

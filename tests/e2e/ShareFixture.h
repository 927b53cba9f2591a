#pragma once

#include "RecordingProxy.h"
#include "core/StudioServer.h"
#include "ui/StudioFixture.h"

#include "features/overlays/AlertOverlay.h"
#include "features/overlays/WaitOverlay.h"
#include "model/Wave.h"
#include "movra/Movra.h"
#include "movra/MovraMenu.h"
#include "movra/MovraServerPanel.h"
#include "movra/MovraTimeline.h"
#include "platform/HttpClient.h"
#include "platform/JpegCodec.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QQuickItem>

#include <cmath>
#include <memory>

// The studio page of a film on the real network: requests go through the Qt HTTP client to the
// real vidora-server on loopback (or to a listener of the test).
class ShareFixture : public StudioFixture {
protected:
    void SetUp() override {
        StudioFixture::SetUp();
        networkClient = std::make_unique<QtHttpClient>();
        platform.http = networkClient.get();
    }

    void TearDown() override {
        StudioFixture::TearDown();
        proxy.reset();
        // The client's open connections first, so that the server stops at once.
        networkClient.reset();
        server.reset();
    }

    // The real server, fresh, and the studio started against it.
    void startWithServer() {
        server = std::make_unique<vidora::test::StudioServer>();
        ASSERT_TRUE(server->ok()) << server->error().toStdString();
        startAgainst(server->base());
    }

    // The real server, fresh, behind a recording proxy that the studio talks to.
    void startWithProxy() {
        server = std::make_unique<vidora::test::StudioServer>();
        ASSERT_TRUE(server->ok()) << server->error().toStdString();
        proxy = std::make_unique<RecordingProxy>(network(), server->base());
        startAgainst(proxy->base());
    }

    // Starts the studio against the server at base.
    void startAgainst(const QString& base) {
        platform.serverBase = base;
        startToIntro();
    }

    // A film of n frames at fps, each frame a distinct colour, opened in the studio; with a voice
    // recording of the film's length and background track 188 when asked.
    void makeFilm(int n, int fps, bool recording, bool backgroundTrack) {
        projectId = movra()->projectStore().createNewProject(QStringLiteral("Hesten"), fps);
        movra()->projectStore().selectProject(projectId);
        ASSERT_TRUE(
            framesUntil([this] { return movra()->currentPage() == Movra::Page::App && idle(); }, 400));
        for (int i = 0; i < n; ++i) {
            QImage frame(Movra::CAMERA_WIDTH, Movra::CAMERA_HEIGHT, QImage::Format_RGB32);
            frame.fill(QColor::fromHsv(i * 37 % 360, 200, 230));
            const int id = movra()->projectStore().getNewImgID();
            ASSERT_TRUE(movra()->projectStore().saveJpegs(
                id, frame.scaled(Movra::THMB_WIDTH, Movra::THMB_HEIGHT), frame));
            ASSERT_TRUE(movra()->projectStore().addNewImageID(id));
        }
        if (recording) {
            const int samples = 44100 * n / fps;
            QByteArray data(samples * 2, '\0');
            auto* pcm = reinterpret_cast<qint16*>(data.data());
            for (int i = 0; i < samples; ++i)
                pcm[i] = qint16(8000 * std::sin(i * 0.05));
            ASSERT_TRUE(movra()->soundTracks().setSoundRecording(Wave::encode(data, 1)));
            ASSERT_TRUE(movra()->soundTracks().saveRecordedSound());
        }
        if (backgroundTrack) movra()->soundTracks().setBackgroundTrack(188);
        storedProjects = readStorageFile(QStringLiteral("projects.json"));
    }

    // What the film is on the device: the project list and every file of its folder.
    std::map<QString, QByteArray> filmFiles() {
        std::map<QString, QByteArray> files = {{"projects.json", readStorageFile("projects.json")}};
        const QString folder = "project" + QString::number(projectId);
        for (const QString& name : QDir(storageDir + "/" + folder).entryList(QDir::Files))
            files[folder + "/" + name] = readStorageFile(folder + "/" + name);
        return files;
    }

    // The files of before that are gone or changed now (a file made meanwhile is no loss).
    QStringList lostFiles(const std::map<QString, QByteArray>& before) {
        const auto now = filmFiles();
        QStringList lost;
        for (const auto& [name, bytes] : before) {
            const auto it = now.find(name);
            if (it == now.end() || it->second != bytes) lost << name;
        }
        return lost;
    }

    bool idle() { return !movra()->framePause().pending() && !movra()->waitOverlay().shown(); }

    // Runs the application (network events and display frames) until pred holds, for at most
    // boundMs of real time: the network is real, so this waits for it, bounded.
    // Display frames (and the manual clock) go on at the pace of real time, so that the requests'
    // time-outs see the time the server really takes.
    bool runUntil(const std::function<bool()>& pred, int boundMs = 60'000) {
        QElapsedTimer elapsed;
        elapsed.start();
        qint64 framesDone = 0;
        while (!pred() && elapsed.elapsed() < boundMs) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
            for (; framesDone * 17 < elapsed.elapsed() && !pred(); ++framesDone)
                frames(1);
        }
        return pred();
    }

    QString text(QQuickItem* item) const { return item ? item->property("text").toString() : QString(); }
    bool shown(QQuickItem* item) const { return item && item->isVisible(); }
    QString tekst(const char* key) { return movra()->localText().getTekst(QString::fromLatin1(key)); }

    std::unique_ptr<vidora::test::StudioServer> server;
    std::unique_ptr<QtHttpClient> networkClient;
    std::unique_ptr<RecordingProxy> proxy;
    QtHttpClient& network() { return *networkClient; }
    int projectId = 0;
    QByteArray storedProjects;
};

// Every text the progress line of a server screen shows, in order.
class TextRecorder : public QObject {
    Q_OBJECT
public:
    explicit TextRecorder(MovraServerPanel* panel) : m_panel(panel), m_last(panel->progressText()) {
        connect(panel, &MovraServerPanel::textsChanged, this, &TextRecorder::record);
    }
    QStringList lines;

public slots:
    void record() {
        if (m_panel->progressText() == m_last) return;
        m_last = m_panel->progressText();
        lines.append(m_last);
    }

private:
    MovraServerPanel* m_panel;
    QString m_last;
};

#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>

namespace vidora::test {

// The real vidora-server on a free loopback port with a fresh data folder, for the tests that
// talk to the studio's server from the app. stop() ends it early (the "server down" case).
class StudioServer {
public:
    explicit StudioServer(const QStringList& extraArgs = {});
    ~StudioServer();
    StudioServer(const StudioServer&) = delete;
    StudioServer& operator=(const StudioServer&) = delete;

    bool ok() const { return !m_base.isEmpty(); }
    QString error() const { return m_error; }
    // "http://127.0.0.1:PORT", no trailing slash.
    QString base() const { return m_base; }
    QString dataDir() const { return m_dataDir; }
    void stop();
    // What the server wrote to its log.
    QString operatorLog() const;

private:
    std::unique_ptr<QProcess> m_process;
    QString m_dataDir;
    QString m_logFile;
    QString m_base;
    QString m_error;
};

// ffprobe's account of a film: video frames, their rate, and whether it has a sound stream.
struct FilmFacts {
    int frames = 0;
    QString frameRate;
    bool hasAudio = false;
    QString error;
};
FilmFacts probeFilm(const QString& path);

} // namespace vidora::test

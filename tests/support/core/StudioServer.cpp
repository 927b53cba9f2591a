/*
 * Runs the studio server as a child process for tests and reads facts about a film through
 * ffprobe. The constructor blocks until the server has printed its address or has failed; an empty
 * m_base marks failure and m_error holds the reason. Standard error goes to a file that
 * operatorLog() reads back, while standard output is searched for the address.
 */
#include "StudioServer.h"

#include "TestApp.h"

#include <QDir>
#include <QFile>

namespace vidora::test {

StudioServer::StudioServer(const QStringList& extraArgs) {
    const QString work = freshDir(QStringLiteral("server"));
    m_dataDir = work + QStringLiteral("/data");
    m_logFile = work + QStringLiteral("/server.log");
    m_process = std::make_unique<QProcess>();
    m_process->setStandardErrorFile(m_logFile);
    // Port 0 lets the system pick a free port, so the real number is known only from the server's
    // output.
    QStringList args = {QStringLiteral("--port"),    QStringLiteral("0"),
                        QStringLiteral("--bind"),    QStringLiteral("127.0.0.1"),
                        QStringLiteral("--data"),    m_dataDir,
                        QStringLiteral("--content"), QStringLiteral(VIDORA_SOURCE_DIR "/server/content")};
    args += extraArgs;
    m_process->start(QStringLiteral(VIDORA_BINARY_DIR "/server/vidora-server"), args);
    if (!m_process->waitForStarted(10'000)) {
        m_error = QStringLiteral("vidora-server did not start: ") + m_process->errorString();
        return;
    }
    // The server prints its address once it listens; bounded wait for that line.
    QByteArray out;
    // The 20 s bound applies to each wait for more output, and the loop also ends when the process
    // exits.
    while (!out.contains('\n') && m_process->waitForReadyRead(20'000))
        out += m_process->readAllStandardOutput();
    const qsizetype at = out.indexOf("http://");
    if (at < 0) {
        m_error = QStringLiteral("vidora-server gave no address: ") + QString::fromUtf8(out) + operatorLog();
        return;
    }
    m_base = QString::fromUtf8(out.mid(at, out.indexOf('\n', at) - at)).trimmed();
}

StudioServer::~StudioServer() {
    stop();
}

void StudioServer::stop() {
    // Makes a second call harmless, as when the destructor follows an explicit stop().
    if (!m_process || m_process->state() == QProcess::NotRunning) return;
    m_process->terminate();
    // The server gets 10 s to end on request before it is killed.
    if (!m_process->waitForFinished(10'000)) {
        m_process->kill();
        m_process->waitForFinished(5'000);
    }
}

QString StudioServer::operatorLog() const {
    QFile file(m_logFile);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

FilmFacts probeFilm(const QString& path) {
    FilmFacts facts;
    QProcess probe;
    // The count nb_read_frames is filled in only with -count_frames, which reads the whole film;
    // hence the long bound below.
    probe.start(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"),
                                            QStringLiteral("-count_frames"), QStringLiteral("-show_entries"),
                                            QStringLiteral("stream=codec_type,nb_read_frames,r_frame_rate"),
                                            QStringLiteral("-of"), QStringLiteral("csv=p=0"), path});
    if (!probe.waitForFinished(60'000) || probe.exitCode() != 0) {
        facts.error = QString::fromUtf8(probe.readAllStandardError());
        return facts;
    }
    // One line per stream: codec_type,r_frame_rate,nb_read_frames.
    for (const QString& line :
         QString::fromUtf8(probe.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts)) {
        // A line "video,25/1,50" gives the rate "25/1", kept as a fraction in text, and 50 frames.
        // A count that is not a number becomes 0.
        const QStringList fields = line.trimmed().split(',');
        if (fields.value(0) == QLatin1String("video")) {
            facts.frameRate = fields.value(1);
            facts.frames = fields.value(2).toInt();
        } else if (fields.value(0) == QLatin1String("audio")) {
            facts.hasAudio = true;
        }
    }
    return facts;
}

} // namespace vidora::test

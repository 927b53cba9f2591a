/*
 * Makes small test films with ffmpeg and remembers the result by length and size, so later calls
 * with the same values return the same file.
 */
#include "TestFilm.h"

#include "TestApp.h"

#include <QFileInfo>
#include <QMap>
#include <QProcess>

namespace vidora::test {

QString testFilm(int seconds, int width, int height) {
    static QMap<QString, QString> made;
    // The defaults give the key "2-320x180".
    const QString key = QStringLiteral("%1-%2x%3").arg(seconds).arg(width).arg(height);
    if (made.contains(key)) return made.value(key);
    const QString path = freshDir(QStringLiteral("film-") + key) + QStringLiteral("/film.mp4");
    const QString duration = QString::number(seconds);
    QProcess ffmpeg;
    // At 25 frames per second, a film of 2 seconds is asked for with 50 frames.
    ffmpeg.start(
        QStringLiteral("ffmpeg"),
        {"-hide_banner",
         "-loglevel",
         "error",
         "-y",
         "-f",
         "lavfi",
         "-i",
         QStringLiteral("testsrc=size=%1x%2:rate=25:duration=%3").arg(width).arg(height).arg(duration),
         "-f",
         "lavfi",
         "-i",
         "sine=frequency=440:sample_rate=44100:duration=" + duration,
         "-c:v",
         "libx264",
         "-preset",
         "veryfast",
         "-pix_fmt",
         "yuv420p",
         "-c:a",
         "aac",
         "-b:a",
         "64k",
         "-shortest",
         "-movflags",
         "+faststart",
         path});
    // The exit code counts only once the process has finished; an empty file is a failure too.
    const bool ok = ffmpeg.waitForFinished(60'000) && ffmpeg.exitCode() == 0 && QFileInfo(path).size() > 0;
    // A failure is stored as an empty path, so ffmpeg is not run again for that key.
    made.insert(key, ok ? path : QString());
    return made.value(key);
}

} // namespace vidora::test

// Start-up: from the exec of the real studio to the first drawn frame of its start page. Each
// iteration launches the vidora binary headless on fresh storage with --report-startup, which
// prints the milliseconds since its process started and the display frames it ran. "ms" and
// "display_frames" are the studio's own figures; "launch_ms" is the same span seen from here
// (from before the launch to the report line). The logo animation alone is 150 display frames,
// so the part worth watching is ms minus the display frames' share.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

struct Startup {
    qint64 ms = -1;
    int displayFrames = -1;
    double launchMs = 0;
    QString error;
};

Startup launchStudio(const QString& storage, const QString& runtimeDir) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("QT_QUICK_BACKEND", "software");
    environment.insert("XDG_RUNTIME_DIR", runtimeDir);
    QProcess studio;
    studio.setProcessEnvironment(environment);
    Startup result;
    QElapsedTimer launch;
    launch.start();
    studio.start(QStringLiteral(VIDORA_APP_PATH), {"--storage", storage, "--report-startup"});
    QByteArray out;
    while (!out.contains('\n') && studio.waitForReadyRead(30'000))
        out += studio.readAllStandardOutput();
    result.launchMs = double(launch.nsecsElapsed()) / 1e6;
    if (!studio.waitForFinished(30'000)) studio.kill();
    static const QRegularExpression line(QStringLiteral("^startup ms=(-?\\d+) display_frames=(\\d+)$"),
                                         QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = line.match(QString::fromUtf8(out));
    if (!match.hasMatch()) {
        result.error = "no start-up report: " + QString::fromUtf8(out + studio.readAllStandardError());
        return result;
    }
    result.ms = match.captured(1).toLongLong();
    result.displayFrames = match.captured(2).toInt();
    if (result.ms < 0) result.error = QStringLiteral("the studio could not read its start time");
    return result;
}

void BM_StartToStartPage(benchmark::State& state) {
    QTemporaryDir runtimeDir; // private, 0700, as Qt wants XDG_RUNTIME_DIR
    double ms = 0, frames = 0, launchMs = 0;
    for (auto _ : state) {
        QTemporaryDir storage;
        const Startup startup = launchStudio(storage.path(), runtimeDir.path());
        if (!startup.error.isEmpty()) {
            state.SkipWithError(startup.error.toStdString().c_str());
            return;
        }
        state.SetIterationTime(double(startup.ms) / 1000);
        ms += double(startup.ms);
        frames += startup.displayFrames;
        launchMs += startup.launchMs;
    }
    const double n = double(state.iterations());
    state.counters["ms"] = ms / n;
    state.counters["display_frames"] = frames / n;
    state.counters["launch_ms"] = launchMs / n;
}
BENCHMARK(BM_StartToStartPage)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

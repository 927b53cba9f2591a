// Sharing a full-length film (1 080 frames of 1024 x 576, 90 s of sound) from the app with the real
// vidora-server on loopback: the whole server rendering flow (folder, mixed sound, 1 080 frame
// uploads, the render) and the whole online export (login, project, scene, recording, 1 080
// frames, the timeline). Reported: the time of the flow and of its parts, the app's CPU time, the
// app's resident memory above the studio at rest during the uploads, and requests per second.
// Run: bench_share --benchmark_repetitions=3

#include "BenchMeasure.h"
#include "StudioBenchMain.h"
#include "StudioHost.h"
#include "doubles/HeadlessDevices.h"
#include "features/login/LoginForm.h"
#include "features/login/LoginInput.h"
#include "features/overlays/LoadQueue.h"
#include "global/ButtonTouch.h"
#include "model/Wave.h"
#include "movra/Movra.h"
#include "movra/MovraExportServer.h"
#include "movra/MovraMenu.h"
#include "movra/MovraRenderVideo.h"
#include "platform/Clock.h"
#include "platform/FrameClock.h"
#include "platform/HttpClient.h"
#include "platform/JpegCodec.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMouseEvent>
#include <QPainter>
#include <QProcess>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>

#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

#ifndef VIDORA_SERVER_PATH
// Used when the build does not define the path. A bare name without a slash is looked up in PATH
// by QProcess.
#define VIDORA_SERVER_PATH "vidora-server"
#endif

namespace {

// 90 seconds at the 12 frames a second that writeFilm puts in the project, the same length as its
// sound.
constexpr int FILM_FRAMES = 1080;

// User plus system time of all threads of this process, so 1.25 s user and 0.5 s system give 1.75.
// The server runs as a separate process and is not included. Only differences between two calls
// are used.
double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The real server on a free loopback port with a fresh data folder.
struct Server {
    // Declared before `log`, whose initial value uses its path, and before `process`, so that the
    // folder is removed only after the process object is gone.
    QTemporaryDir work;
    QProcess process;
    QString base;
    QString log = work.path() + "/server.log";
    Server() {
        process.setStandardErrorFile(log);
        process.start(QStringLiteral(VIDORA_SERVER_PATH), {"--port", "0", "--data", work.path() + "/data",
                                                           "--content", VIDORA_SOURCE_DIR "/server/content"});
        QByteArray out;
        while (!out.contains('\n') && process.waitForReadyRead(20'000))
            out += process.readAllStandardOutput();
        base = QString::fromUtf8(out.mid(out.indexOf("http://"))).trimmed();
        if (!base.startsWith("http://")) qFatal("vidora-server did not start");
    }
    ~Server() {
        process.terminate();
        process.waitForFinished(10'000);
    }
};

// The real layout on the real clocks and network, with a 1 080-frame film with its sound.
struct Studio {
    // The platform is given plain pointers to the clocks and the HTTP client below. `host` is
    // declared after them and is therefore destroyed before them, and the server outlives them
    // all.
    Server server;
    HeadlessDevices devices;
    SystemClock clock;
    TimerFrameClock frameClock;
    QtHttpClient http;
    QTemporaryDir storage;
    std::unique_ptr<StudioHost> host;
    double meanJpegKb = 0;

    // The film is written first, so that it is on disk before the host is given the storage
    // folder. Start-up must then be complete before project 1 is selected, and its loading over
    // before anything is measured.
    Studio() {
        writeFilm();
        Platform platform = devices.makePlatform(storage.path(), QStringLiteral(VIDORA_ASSETS_DIR));
        platform.clock = &clock;
        platform.frameClock = &frameClock;
        platform.http = &http;
        platform.serverBase = server.base;
        host = std::make_unique<StudioHost>(platform);
        frameClock.start();
        host->window()->show();
        runEventsUntil([this] { return movra()->startupComplete(); }, 30'000, 5);
        movra()->projectStore().selectProject(1);
        runEventsUntil(
            [this] { return movra()->currentPage() == Movra::Page::App && !movra()->loadQueue().loading(); },
            60'000, 5);
        // A condition that never holds lets events run for the whole limit, so that work left over
        // from loading does not fall into the first measurement.
        runEventsUntil([] { return false; }, 500, 5);
    }
    // The id 1 ties three places together: the folder `project1`, the record in projects.json and
    // the selectProject(1) call. Likewise the numbers in the timeline are those in the `img` and
    // `thmb` file names.
    void writeFilm() {
        JpegCodec codec;
        const QString folder = storage.path() + "/project1/";
        QDir().mkpath(folder);
        qint64 bytes = 0;
        QJsonArray timeline;
        for (int id = 1; id <= FILM_FRAMES; ++id) {
            const QImage frame = cameraFrame(id);
            const QByteArray jpeg = codec.encode(frame);
            write(folder + "img" + QString::number(id) + ".jpg", jpeg);
            write(folder + "thmb" + QString::number(id) + ".jpg",
                  codec.encode(frame.scaled(Movra::THMB_WIDTH, Movra::THMB_HEIGHT)));
            bytes += jpeg.size();
            timeline.append(id);
        }
        // Counts the full-size frames only; the thumbnails are left out of `bytes`.
        meanJpegKb = double(bytes) / FILM_FRAMES / 1024.0;
        // 44 100 samples a second for 90 seconds at 4 bytes, two 16-bit channels, which is 15 876
        // 000 bytes. The loop below fills them as 7 938 000 single values with a tone, whose peak
        // of 6 000 stays well inside the 16-bit range.
        QByteArray pcm(44100 * 90 * 4, '\0');
        auto* s = reinterpret_cast<qint16*>(pcm.data());
        for (int i = 0; i < 44100 * 90 * 2; ++i)
            s[i] = qint16(6000 * std::sin(i * 0.01));
        write(folder + "audiorecording.wav", Wave::encode(pcm, 2));
        const QJsonObject record{
            {"id", 1}, {"fps", 12}, {"title", "Lang film"}, {"bgtrackID", 188}, {"timeline", timeline}};
        write(storage.path() + "/projects.json",
              QJsonDocument(QJsonArray{record}).toJson(QJsonDocument::Compact));
    }
    // A short write ends the program, because an incomplete film would give figures for a
    // different amount of work.
    static void write(const QString& path, const QByteArray& bytes) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write the film");
    }
    Movra* movra() const { return host->movra(); }
    // Through the window, as a finger taps.
    void tap(QQuickItem* item) {
        // The middle of the item in window coordinates. `buttons` is the state after the event, so
        // it is empty on release, while the button that caused the event is the left one both
        // times. sendEvent delivers directly, so both events have been handled when tap returns.
        const QPointF p = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QQuickWindow* window = host->window();
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            const Qt::MouseButtons buttons = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
            QMouseEvent event(type, p, p, window->mapToGlobal(p), Qt::LeftButton, buttons, Qt::NoModifier);
            QCoreApplication::sendEvent(window, &event);
        }
    }
    // Searches the whole tree below movra by object name and gives null when nothing matches,
    // which tap cannot take.
    QQuickItem* view(const QString& name) { return movra()->findChild<QQuickItem*>(name); }
};

// Shared by both benchmarks, which dereference it straight away, so a studio must be in place
// before either runs. Since they use the same one, each closes its dialog before it ends.
Studio* theStudio = nullptr;

// Follows the flow from outside, through the progress line and the project's status. The figures
// reported after the loop are those of its last iteration, here the only one.
void BM_RenderFlow1080Frames(benchmark::State& state) {
    Studio& s = *theStudio;
    MovraRenderVideo* render = s.movra()->mcRender;
    double cpu = 0, wallMs = 0, uploadsMs = 0;
    qint64 restKb = 0, maxKb = 0, framesStartKb = 0, framesMaxKb = 0;
    for (auto _ : state) {
        s.movra()->mcMenu->clickRender();
        // Read after clickRender but before the tap on OK, so what that call itself allocates
        // belongs to the rest level.
        restKb = statusKb("VmRSS:");
        maxKb = restKb;
        framesStartKb = framesMaxKb = 0;
        const double cpuBefore = cpuSeconds();
        QElapsedTimer elapsed;
        elapsed.start();
        s.tap(render->btnOK);
        // The expected lines come from the app's own texts, so the phases are recognised in
        // whatever language it runs. The image line is matched by its beginning, the rendering
        // line as a whole.
        const QString image = s.movra()->localText().getTekst("server_render_status_image");
        const QString rendering = s.movra()->localText().getTekst("server_render_status_rendering");
        runEventsUntil(
            [&] {
                const QString line = render->progressText();
                if (line.startsWith(image)) {
                    // What the allocator keeps of the freed sound buffers is given back once, so that
                    // what stays is what the app still holds while the frames go.
                    if (!framesStartKb) {
                        malloc_trim(0);
                        framesStartKb = statusKb("VmRSS:");
                    }
                    framesMaxKb = std::max(framesMaxKb, statusKb("VmRSS:"));
                }
                // Only the first sight of the rendering line counts, as it marks the end of the
                // uploads. If it is never seen, uploadsMs stays 0 and the whole flow is reported
                // as render request.
                if (line == rendering && uploadsMs == 0) uploadsMs = double(elapsed.elapsed());
                return render->renderProject().status != "rendering";
            },
            600'000, 5, [&] { maxKb = std::max(maxKb, statusKb("VmRSS:")); });
        wallMs = double(elapsed.elapsed());
        cpu = cpuSeconds() - cpuBefore;
        if (render->renderProject().status != "done") state.SkipWithError("the render did not finish");
        render->clickCancel();
    }
    // Folder, sound and frames until the film is asked for; then the server's render request.
    state.counters["flow_s"] = wallMs / 1000.0;
    // With a flow of 40 000 ms whose rendering line appeared at 31 000 ms, this gives 31 s of
    // uploads and 9 s of render request.
    state.counters["uploads_s"] = uploadsMs / 1000.0;
    state.counters["render_request_s"] = (wallMs - uploadsMs) / 1000.0;
    state.counters["app_cpu_s"] = cpu;
    state.counters["rss_above_rest_MB"] = double(maxKb - restKb) / 1024.0;
    // Two views of the same peak: this one is measured from before the flow, the next from the
    // first frame after the allocator was trimmed, which shows whether memory climbs as frames go
    // out.
    state.counters["frames_rss_above_rest_MB"] = double(framesMaxKb - restKb) / 1024.0;
    state.counters["frames_rss_growth_MB"] = double(framesMaxKb - framesStartKb) / 1024.0;
    state.counters["mean_jpeg_KB"] = s.meanJpegKb;
}
BENCHMARK(BM_RenderFlow1080Frames)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_OnlineExport1080Frames(benchmark::State& state) {
    Studio& s = *theStudio;
    std::optional<HttpReply> created;
    // The account has to exist before the export logs in, so the reply is awaited. Its content is
    // not looked at: on a repetition, when "Bench" is already there, the run goes on to the login
    // just the same.
    s.http.postForm(QUrl(s.server.base + "/scripts/data.php"),
                    {{"name", "Bench"}, {"password", "pw"}, {"email", "b@example.org"}, {"action", "create"}},
                    [&](const HttpReply& r) { created = r; });
    runEventsUntil([&] { return created.has_value(); }, 20'000, 5);
    MovraExportServer* exporter = s.movra()->mcExport;
    LoginForm* login = &s.movra()->loginForm();
    double wallMs = 0, cpu = 0;
    qint64 restKb = 0, maxKb = 0;
    for (auto _ : state) {
        s.movra()->mcMenu->clickServerExport();
        s.tap(exporter->btnOK);
        login->nameInput()->setText("Bench");
        login->passwordInput()->setText("pw");
        // Rest level and clocks are taken once the form is filled in, so opening and typing are
        // left out, while the login request set off by the next tap is counted.
        restKb = statusKb("VmRSS:");
        maxKb = restKb;
        const double cpuBefore = cpuSeconds();
        QElapsedTimer elapsed;
        elapsed.start();
        s.tap(s.view("loginOk"));
        // The wait ends as soon as the status is anything but "start", so a failed export ends it
        // too; the check below tells the two apart.
        runEventsUntil([&] { return exporter->exportProject().status != "start"; }, 600'000, 5,
                       [&] { maxKb = std::max(maxKb, statusKb("VmRSS:")); });
        wallMs = double(elapsed.elapsed());
        cpu = cpuSeconds() - cpuBefore;
        if (exporter->exportProject().status != "done") state.SkipWithError("the export did not finish");
        exporter->clickOK();
    }
    // login, project, scene, recording, the frames, the timeline
    const int requests = 4 + FILM_FRAMES + 1;
    state.counters["flow_s"] = wallMs / 1000.0;
    // 1 085 requests in all, so a flow of 43.4 s gives 25 a second.
    state.counters["requests_per_s"] = requests / (wallMs / 1000.0);
    state.counters["app_cpu_s"] = cpu;
    state.counters["rss_above_rest_MB"] = double(maxKb - restKb) / 1024.0;
}
BENCHMARK(BM_OnlineExport1080Frames)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace

// theStudio is still null at this point; the benchmarks need it to point at a running studio,
// which is why it is handed over here instead of using BENCHMARK_MAIN.
int main(int argc, char** argv) {
    return runStudioBenchmarks(argc, argv, theStudio);
}

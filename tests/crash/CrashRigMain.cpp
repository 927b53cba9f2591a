// The crash rig. Without arguments of its own it runs the seeded short version (as in the test
// suite); --kills N --seed S chooses the length, --keep leaves the storage for a look, --undo has
// the child take many of its changes back.
//   crash_rig [--kills N] [--seed S] [--keep] [--undo]
// The child and the checker are this program again (--child DIR SEED [--undo],
// --check DIR REQUIRED STORED REQUIRED_SETTINGS STORED_SETTINGS REQUIRED_KEPT STORED_BINNED).

#include "CrashRig.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Sums over the whole run: runOnce counts the kills, Model the acknowledged operations, and check
// adds what each checker process printed. runParent needs the five fault counts at zero to end
// with success.
struct Totals {
    int kills = 0;
    int acknowledged = 0;
    int framesLost = 0;
    int filesUnreadable = 0;
    int leftoverTemps = 0;
    int settingsLost = 0;
    int appFailures = 0;
};

// What the parent knows of the frames and settings: those acknowledged, and the operations begun
// but not done.
class Model {
public:
    void line(const std::string& text, Totals& totals) {
        std::istringstream in(text);
        std::string kind, op;
        int project = 0, image = 0;
        in >> kind >> op >> project;
        if (op == "set") return setting(kind, project, in, totals);
        in >> image;
        if (kind == "B") {
            if (op == "delframe") m_inFlight = {project, image};
            if (op == "delproject") m_inFlightProject = project;
            if (op == "restorefilm") m_inFlightRestore = project;
            return;
        }
        if (kind != "D") return;
        ++totals.acknowledged;
        // An undone deletion brings its frame back.
        if (op == "capture" || op == "dup" || op == "restore") m_frames.insert({project, image});
        if (op == "delframe") {
            m_frames.erase({project, image});
            m_inFlight = {};
        }
        if (op == "delproject") {
            // Kept in the recycle bin from now on.
            for (const FrameKey& frame : m_frames)
                if (frame.first == project) m_binned.insert(frame);
            std::erase_if(m_frames, [project](const FrameKey& f) { return f.first == project; });
            std::erase_if(m_settings, [project](const auto& s) { return s.first.first == project; });
            m_inFlightProject = 0;
        }
        if (op == "restorefilm") {
            for (const FrameKey& frame : m_binned)
                if (frame.first == project) m_frames.insert(frame);
            std::erase_if(m_binned, [project](const FrameKey& f) { return f.first == project; });
            m_inFlightRestore = 0;
        }
    }
    // A setting holds its acknowledged value, or the value of a change under way.
    void setting(const std::string& kind, int project, std::istringstream& in, Totals& totals) {
        std::string field, value;
        in >> field >> std::ws;
        std::getline(in, value);
        Setting& setting = m_settings[{project, QString::fromStdString(field)}];
        if (kind == "B") setting.inFlight = QString::fromStdString(value);
        if (kind != "D") return;
        ++totals.acknowledged;
        setting.acknowledged = QString::fromStdString(value);
        setting.inFlight.reset();
    }
    SettingValues requiredSettings() const {
        SettingValues values;
        for (const auto& [key, setting] : m_settings) {
            if (!setting.acknowledged || key.first == m_inFlightProject) continue;
            values[key].insert(*setting.acknowledged);
            if (setting.inFlight) values[key].insert(*setting.inFlight);
        }
        return values;
    }
    // The frames that must survive: the acknowledged ones but those an unfinished deletion takes
    // (or an unfinished restore brings).
    FrameSet required() const {
        FrameSet frames = m_frames;
        frames.erase(m_inFlight);
        std::erase_if(frames, [this](const FrameKey& f) { return f.first == m_inFlightProject; });
        return frames;
    }
    // The frames that must be in the list or in the bin: those of the films deleted, and of the
    // film whose deletion a kill cut short.
    FrameSet requiredKept() const {
        FrameSet frames = m_binned;
        for (const FrameKey& frame : m_frames)
            if (frame.first == m_inFlightProject && frame != m_inFlight) frames.insert(frame);
        return frames;
    }
    void rebase(const FrameSet& stored, const SettingValues& settings, const FrameSet& binned) {
        m_binned = binned;
        m_inFlightRestore = 0;
        m_frames = stored;
        m_inFlight = {};
        m_inFlightProject = 0;
        m_settings.clear();
        for (const auto& [key, values] : settings)
            if (!values.empty()) m_settings[key].acknowledged = *values.begin();
    }

private:
    struct Setting {
        std::optional<QString> acknowledged;
        std::optional<QString> inFlight;
    };
    FrameSet m_frames;
    std::map<SettingKey, Setting> m_settings;
    FrameSet m_binned;
    FrameKey m_inFlight{0, 0};
    int m_inFlightProject = 0;
    int m_inFlightRestore = 0;
};

// Needs the application object, which is why main() builds it before any process is started.
std::string self() {
    return QCoreApplication::applicationFilePath().toStdString();
}

// Runs args[0], a full path since execv searches no PATH, in a new process with stdoutFd as its
// standard output. The forked half does not return from here: execv replaces it or _exit ends it.
pid_t spawn(const std::vector<std::string>& args, int stdoutFd) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    if (stdoutFd >= 0) dup2(stdoutFd, STDOUT_FILENO);
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    // Reached when execv fails. _exit skips the exit handlers and buffers copied from the parent,
    // which plain exit would run and write a second time.
    _exit(127);
}

// Reads what the child wrote; false at its end. Waits at most timeoutMs for more.
bool readLines(int fd, std::string& buffer, std::vector<std::string>& lines, int timeoutMs) {
    pollfd p{fd, POLLIN, 0};
    // A timeout counts as still alive; the caller keeps its own deadline.
    if (poll(&p, 1, timeoutMs) <= 0) return true;
    char chunk[4096];
    const ssize_t n = read(fd, chunk, sizeof chunk);
    if (n <= 0) return false;
    buffer.append(chunk, size_t(n));
    // Cuts off whole lines and leaves the rest for the next read. From "D dup 1 5\nD ca" one line
    // comes out and "D ca" waits, so a line broken off by the kill is not taken as acknowledged.
    for (size_t end; (end = buffer.find('\n')) != std::string::npos;) {
        lines.push_back(buffer.substr(0, end));
        buffer.erase(0, end + 1);
    }
    return true;
}

// One life of the child: started on the storage, killed after a random number of acknowledged
// operations and a random pause. Returns false when the child ended by itself.
bool runOnce(const QString& storage, std::uint32_t seed, std::mt19937& rng, Model& model, Totals& totals,
             bool undoMix) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    std::vector<std::string> command{self(), "--child", storage.toStdString(), std::to_string(seed)};
    if (undoMix) command.push_back("--undo");
    const pid_t child = spawn(command, fds[1]);
    close(fds[1]);
    std::string buffer;
    std::vector<std::string> lines;
    const int killAfter = std::uniform_int_distribution<int>(0, 14)(rng);
    const int pauseUs = std::uniform_int_distribution<int>(0, 30000)(rng);
    int done = -1; // the ready line counts as none
    bool alive = true;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (alive && done < killAfter && std::chrono::steady_clock::now() < deadline) {
        alive = readLines(fds[0], buffer, lines, 100);
        for (; !lines.empty(); lines.erase(lines.begin())) {
            if (lines.front() == "R" || lines.front().rfind("D ", 0) == 0) ++done;
            model.line(lines.front(), totals);
        }
    }
    if (alive) {
        std::this_thread::sleep_for(std::chrono::microseconds(pauseUs));
        kill(child, SIGKILL);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // Everything written before the end is acknowledged.
    while (readLines(fds[0], buffer, lines, 0) && !lines.empty()) {
    }
    for (const std::string& line : lines)
        model.line(line, totals);
    close(fds[0]);
    if (!alive || !WIFSIGNALED(status)) {
        std::fprintf(stderr, "child ended by itself (status %d)\n", status);
        return false;
    }
    ++totals.kills;
    return true;
}

bool check(const QString& storage, const QString& work, Model& model, Totals& totals, int round) {
    const QString requiredFile = work + "/required.txt";
    const QString storedFile = work + "/stored.txt";
    const QString settingsFile = work + "/settings.txt";
    const QString storedSettingsFile = work + "/stored-settings.txt";
    const QString keptFile = work + "/kept.txt";
    const QString binnedFile = work + "/binned.txt";
    writeFrameSet(keptFile, model.requiredKept());
    QFile::remove(binnedFile);
    writeFrameSet(requiredFile, model.required());
    writeSettings(settingsFile, model.requiredSettings());
    QFile::remove(storedFile);
    QFile::remove(storedSettingsFile);
    int fds[2];
    if (pipe(fds) != 0) return false;
    const pid_t checker =
        spawn({self(), "--check", storage.toStdString(), requiredFile.toStdString(), storedFile.toStdString(),
               settingsFile.toStdString(), storedSettingsFile.toStdString(), keptFile.toStdString(),
               binnedFile.toStdString()},
              fds[1]);
    close(fds[1]);
    std::string out;
    char chunk[4096];
    for (ssize_t n; (n = read(fds[0], chunk, sizeof chunk)) > 0;)
        out.append(chunk, size_t(n));
    close(fds[0]);
    int status = 0;
    waitpid(checker, &status, 0);
    std::istringstream in(out);
    int lost = 0, unreadable = 0, temps = 0, started = 0, settingsLost = 0;
    in >> lost >> unreadable >> temps >> started >> settingsLost;
    totals.framesLost += lost;
    totals.settingsLost += settingsLost;
    totals.filesUnreadable += unreadable;
    totals.leftoverTemps += temps;
    totals.appFailures += started ? 0 : 1;
    std::string rest;
    std::getline(in, rest);
    std::string problems((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!problems.empty()) std::fprintf(stderr, "after kill %d:\n%s", round, problems.c_str());
    model.rebase(readFrameSet(storedFile), readSettings(storedSettingsFile), readFrameSet(binnedFile));
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

int runParent(int kills, std::uint32_t seed, bool keep, bool undoMix) {
    QTemporaryDir work;
    work.setAutoRemove(!keep);
    const QString storage = work.path() + "/storage";
    QDir().mkpath(storage);
    std::mt19937 rng(seed);
    Model model;
    Totals totals;
    int selfEnded = 0;
    for (int round = 1; round <= kills; ++round) {
        if (!runOnce(storage, seed * 1000 + std::uint32_t(round), rng, model, totals, undoMix) &&
            ++selfEnded > 3)
            break;
        check(storage, work.path(), model, totals, round);
    }
    std::printf("kills %d, operations acknowledged %d, frames lost %d, settings lost %d, "
                "files unreadable %d, temporary files left %d, failed start-ups %d\n",
                totals.kills, totals.acknowledged, totals.framesLost, totals.settingsLost,
                totals.filesUnreadable, totals.leftoverTemps, totals.appFailures);
    if (keep) std::printf("storage kept in %s\n", qPrintable(storage));
    const bool ok = totals.kills == kills && totals.framesLost == 0 && totals.settingsLost == 0 &&
                    totals.filesUnreadable == 0 && totals.leftoverTemps == 0 && totals.appFailures == 0 &&
                    selfEnded == 0;
    return ok ? 0 : 1;
}

int runCheck(const QStringList& files) {
    const QString storage = files[0];
    const CrashCheckResult result =
        checkCrashStorage(storage, readFrameSet(files[1]), readSettings(files[3]), readFrameSet(files[5]));
    writeFrameSet(files[2], result.stored);
    writeFrameSet(files[6], result.binned);
    writeSettings(files[4], result.settings);
    std::printf("%d %d %d %d %d\n%s", result.framesLost, result.filesUnreadable, result.leftoverTemps,
                result.appStarted ? 1 : 0, result.settingsLost, qPrintable(result.problems));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_BACKEND", "software");
    qputenv("QT_LOGGING_RULES", "*.debug=false;qt.*=false");
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        // A private runtime folder for the whole family of processes.
        QByteArray runtime = QDir::tempPath().toLocal8Bit() + "/crash-rig-XXXXXX";
        if (mkdtemp(runtime.data())) qputenv("XDG_RUNTIME_DIR", runtime);
    }
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() >= 4 && args[1] == "--child") {
        // The pipe is stdout; the studio's own messages go to stderr.
        return runCrashChild(args[2], std::uint32_t(args[3].toULong()), STDOUT_FILENO,
                             args.size() >= 5 && args[4] == "--undo");
    }
    if (args.size() >= 9 && args[1] == "--check") return runCheck(args.mid(2, 7));
    int kills = 20;
    std::uint32_t seed = 12;
    bool keep = false;
    bool undoMix = false;
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == "--kills" && i + 1 < args.size())
            kills = args[++i].toInt();
        else if (args[i] == "--seed" && i + 1 < args.size())
            seed = std::uint32_t(args[++i].toULong());
        else if (args[i] == "--keep")
            keep = true;
        else if (args[i] == "--undo")
            undoMix = true;
    }
    return runParent(kills, seed, keep, undoMix);
}

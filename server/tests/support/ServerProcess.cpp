/*
 * Runs a server program as a child process and talks to it over HTTP. Both constructors make a
 * work folder and call launch(), which starts the program on a port the system picks, reads the
 * address it prints and builds client_ for that port. stop(), crash() and terminate() end the
 * process, reap it, set pid_ to -1 and have checkLog() look at what the log gained. They drop the
 * client too, so a reference from client() must not be kept across them. The folder, the log and
 * the clock offset outlast a restart.
 */
#include "ServerProcess.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <regex>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {
const int kStartTimeoutMs = 20000;

// One handler serves the whole program. As a static inside a function it exists by its first use,
// so it may be set while the statics of other files are still being initialised.
std::function<void(const std::string&)>& sanitizerReports() {
    static std::function<void(const std::string&)> handler = [](const std::string& report) {
        std::fprintf(stderr, "vidora-server: sanitizer report:\n%s\n", report.c_str());
    };
    return handler;
}

std::string makeWorkDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vidora-server-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    return pattern;
}
} // namespace

ServerProcess::ServerProcess(std::vector<std::string> extraArgs) : extraArgs_(std::move(extraArgs)) {
    workDir_ = makeWorkDir();
    dataDir_ = workDir_ + "/data";
    clockFile_ = workDir_ + "/clock-offset";
    // The file has to hold an offset before launch(), which hands its path to the server.
    std::ofstream(clockFile_) << 0;
    launch();
}

ServerProcess::ServerProcess(Program program, std::vector<std::string> extraArgs)
    : extraArgs_(std::move(extraArgs)), program_(std::move(program.path)) {
    workDir_ = makeWorkDir();
    dataDir_ = workDir_ + "/data";
    launch();
}

void ServerProcess::launch() {
    std::vector<std::string> args =
        program_.empty() ? std::vector<std::string>{VIDORA_SERVER_BINARY,
                                                    "--port",
                                                    "0",
                                                    "--data",
                                                    dataDir_,
                                                    "--content",
                                                    VIDORA_SERVER_CONTENT,
                                                    "--clock-offset-file",
                                                    clockFile_}
                         : std::vector<std::string>{program_, "--port", "0", "--data", dataDir_};
    args.insert(args.end(), extraArgs_.begin(), extraArgs_.end());
    std::vector<char*> argv;
    for (auto& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    // Each run appends to the one log, so a test sees what came before a restart too.
    std::string logPath = workDir_ + "/server.log";
    int logFlags = O_WRONLY | O_CREAT | (launches_++ == 0 ? O_TRUNC : O_APPEND);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, logPath.c_str(), logFlags, 0644);
    int rc = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // With this copy of the writing end closed, a program that dies early gives an end of file
    // below instead of a wait for the full timeout.
    close(out[1]);
    if (rc != 0) {
        close(out[0]);
        throw std::runtime_error("cannot start vidora-server");
    }
    // The server prints its address once it listens; wait for that line, bounded.
    std::string text;
    pollfd entry{out[0], POLLIN, 0};
    while (text.find('\n') == std::string::npos) {
        int ready = poll(&entry, 1, kStartTimeoutMs);
        if (ready <= 0) break;
        char buffer[256];
        ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n <= 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    close(out[0]);
    auto at = text.find("http://");
    if (at == std::string::npos)
        throw std::runtime_error("vidora-server did not start: " + text + "\n" + operatorLog());
    baseUrl_ = text.substr(at, text.find('\n', at) - at);
    port_ = std::stoi(baseUrl_.substr(baseUrl_.rfind(':') + 1));
    client_ = std::make_unique<httplib::Client>("127.0.0.1", port_);
    client_->set_read_timeout(std::chrono::seconds(120));
    client_->set_write_timeout(std::chrono::seconds(30));
}

ServerProcess::~ServerProcess() {
    terminate();
    std::error_code ec;
    if (!std::getenv("VIDORA_KEEP_TEST_DATA")) std::filesystem::remove_all(workDir_, ec);
}

void ServerProcess::restart() {
    terminate();
    launch();
}

void ServerProcess::crash() {
    client_.reset();
    if (pid_ <= 0) return;
    // Listed before the kill: once the server is dead its programs get another parent, and
    // children() could no longer tell them by pid_.
    std::vector<pid_t> programs = children();
    kill(pid_, SIGKILL);
    for (pid_t program : programs)
        kill(program, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    checkLog();
}

void ServerProcess::onSanitizerReport(std::function<void(const std::string& report)> handler) {
    sanitizerReports() = std::move(handler);
}

void ServerProcess::checkLog() {
    std::ifstream in(workDir_ + "/server.log", std::ios::binary);
    // Starts where the last look ended, so a report from before a restart is not passed on twice;
    // this relies on the log only growing.
    in.seekg(static_cast<std::streamoff>(logChecked_));
    std::string added((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    logChecked_ += added.size();
    // Races and memory errors; leaks (a server's libraries keep memory to their end) and
    // undefined-behaviour notes are left to the runs of the test programs themselves.
    std::size_t first = std::string::npos;
    for (const char* mark : {"WARNING: ThreadSanitizer:", "ERROR: AddressSanitizer:"})
        first = std::min(first, added.find(mark));
    if (first == std::string::npos) return;
    // The mark may stand in the middle of a line, so the report is taken from that line's start;
    // it is cut at 30000 characters.
    const std::size_t line = added.rfind('\n', first);
    sanitizerReports()(added.substr(line == std::string::npos ? 0 : line + 1, 30000));
}

// Finds direct children only, by comparing the parent in each process's stat file with pid_;
// programs that those start in turn are not listed.
std::vector<pid_t> ServerProcess::children() const {
    std::vector<pid_t> found;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        // Read with read(2): a process that ends meanwhile fails the read with ESRCH, which a
        // stream turns into an exception.
        int fd = open((entry.path() / "stat").c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;
        char buffer[512];
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        ::close(fd);
        if (n <= 0) continue;
        const std::string stat(buffer, static_cast<size_t>(n));
        // pid (comm) state ppid ...: the command may hold spaces and parentheses.
        auto close = stat.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(stat.substr(close + 1));
        std::string state;
        long parent = 0;
        // For "812 (a b) c) S 640 ..." the text after the last parenthesis gives state S and
        // parent 640. State Z is a process that has ended and waits to be reaped, so it does not
        // count as running.
        if (rest >> state >> parent && parent == pid_ && state != "Z") found.push_back(std::stoi(name));
    }
    return found;
}

int ServerProcess::stop() {
    if (pid_ <= 0) return -1;
    kill(pid_, SIGTERM);
    // A pidfd becomes readable when the process ends, which gives the wait a bound that a plain
    // waitpid() lacks. The pid cannot go to another process meanwhile, as the child is not reaped
    // before the waitpid() below.
    int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
    if (pidfd < 0) return -1;
    pollfd entry{pidfd, POLLIN, 0};
    bool ended = poll(&entry, 1, 60000) > 0;
    close(pidfd);
    // pid_ stays set here, so terminate() can still end the server later.
    if (!ended) return -1;
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    client_.reset();
    checkLog();
    // This is the raw wait status: an exit code of 3 comes as 768, an end by the signal SIGTERM
    // itself as 15.
    return status;
}

void ServerProcess::terminate() {
    client_.reset();
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
        if (pidfd >= 0) {
            pollfd entry{pidfd, POLLIN, 0};
            // After 10 seconds of grace, SIGKILL sees to it that the waitpid() below returns.
            if (poll(&entry, 1, 10000) == 0) kill(pid_, SIGKILL);
            close(pidfd);
        }
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        checkLog();
    }
}

// The result must hold a reply. For the name "sid" and the header value "sid=ab12; Path=/" the
// semicolon stands at 8, so 8 - 3 - 1 = 4 characters from position 4 give "ab12".
std::string ServerProcess::cookieFrom(const httplib::Result& result, const std::string& name) {
    for (const auto& [key, value] : result->headers)
        if (key == "Set-Cookie" && value.rfind(name + "=", 0) == 0)
            return value.substr(name.size() + 1, value.find(';') - name.size() - 1);
    return {};
}

std::string ServerProcess::csrfIn(const std::string& page) {
    std::smatch found;
    return std::regex_search(page, found, std::regex("name=\"csrf\" value=\"([0-9a-f]+)\"")) ? found[1].str()
                                                                                             : std::string();
}

// Fetches the form first, because the login is posted with both the cookie and the token that page
// gave. Empty when a request gets no reply; a reply that sets no session cookie gives
// "vidora_session=" with nothing after it.
std::string ServerProcess::webSession(const std::string& name, const std::string& password) {
    httplib::Client client("127.0.0.1", port_);
    auto form = client.Get("/vidora/login");
    if (!form) return {};
    auto done =
        client.Post("/vidora/login", {{"Cookie", "vidora_login=" + cookieFrom(form, "vidora_login")}},
                    httplib::Params{{"name", name}, {"password", password}, {"csrf", csrfIn(form->body)}});
    return done ? "vidora_session=" + cookieFrom(done, "vidora_session") : std::string();
}

std::string ServerProcess::queryString(const std::map<std::string, std::string>& parameters) {
    static const char* hex = "0123456789ABCDEF";
    std::string query;
    for (const auto& [name, value] : parameters) {
        query += query.empty() ? "?" : "&";
        query += name + "=";
        // Unsigned, so that a byte above 127 cannot index hex with a negative number: 0xC3 becomes
        // %C3, from its upper half 12 and its lower half 3.
        for (unsigned char c : value) {
            if (std::isalnum(c) ||
                std::string_view("-_.~").find(static_cast<char>(c)) != std::string_view::npos)
                query += static_cast<char>(c);
            else {
                query += '%';
                query += hex[c >> 4];
                query += hex[c & 15];
            }
        }
    }
    return query;
}

nlohmann::json ServerProcess::action(const std::map<std::string, std::string>& variables) {
    httplib::Params params(variables.begin(), variables.end());
    auto result = client_->Post("/scripts/data.php", params);
    if (!result) throw std::runtime_error("no reply from the server");
    return nlohmann::json::parse(result->body);
}

nlohmann::json ServerProcess::upload(const std::map<std::string, std::string>& parameters,
                                     const std::string& body) {
    auto result = client_->Post(("/scripts/data.php" + queryString(parameters)).c_str(), body,
                                "application/octet-stream");
    if (!result) throw std::runtime_error("no reply from the server");
    return nlohmann::json::parse(result->body);
}

// Offsets add up: 60 and then 30 write 90. The number is written to a second file and renamed over
// the first, so a server reading it meanwhile sees the old number or the new one, not half of one.
void ServerProcess::advanceClock(long long seconds) {
    clockOffset_ += seconds;
    std::string temporary = clockFile_ + ".new";
    std::ofstream(temporary) << clockOffset_;
    std::filesystem::rename(temporary, clockFile_);
}

std::string ServerProcess::operatorLog() const {
    std::ifstream in(workDir_ + "/server.log");
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::size_t ServerProcess::renderFolders() const {
    std::size_t count = 0;
    std::error_code ec;
    // Without a render folder ec takes the error and the count is 0.
    for (const auto& entry : std::filesystem::directory_iterator(dataDir_ + "/render", ec))
        count += std::regex_match(entry.path().filename().string(), std::regex("[0-9a-f]{32}"));
    return count;
}

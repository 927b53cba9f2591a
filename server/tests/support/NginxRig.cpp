/*
 * Runs a real nginx on a free loopback port in front of the given server processes, with the
 * shipped site configuration adapted for a test. The constructor writes the configuration into a
 * temporary folder, starts nginx and returns once its port accepts connections. The destructor
 * stops the process before it removes the folder, which also holds the pid file, the error log and
 * the temporary bodies.
 */
#include "NginxRig.h"

#include <arpa/inet.h>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <regex>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {
const char* kProgram = "/usr/sbin/nginx";

// Binding to port 0 lets the system pick, and getsockname reads the choice. The socket is closed
// again, so the port is not reserved and should be put to use soon.
int freePort() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        if (fd >= 0) close(fd);
        throw std::runtime_error("no free port");
    }
    close(fd);
    return ntohs(address.sin_port);
}

// An accepted TCP connection is enough; no HTTP request is sent, so the servers behind nginx need
// not be up.
bool answers(int port) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool ok = fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    if (fd >= 0) close(fd);
    return ok;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}
} // namespace

bool NginxRig::available() {
    return access(kProgram, X_OK) == 0;
}

std::string NginxRig::site(const std::string& shipped, int port, int redirectPort,
                           const std::vector<int>& serverPorts) {
    // The IPv6 listeners go, as only the loopback ports chosen here are wanted; the ssl_ lines go
    // because the test site speaks plain HTTP.
    std::string text = std::regex_replace(shipped, std::regex(R"(\n[ \t]*listen \[::\][^\n]*)"), "");
    text = std::regex_replace(text, std::regex(R"(\n[ \t]*ssl_[^\n]*)"), "");
    text = std::regex_replace(text, std::regex(R"(listen 80;)"),
                              "listen 127.0.0.1:" + std::to_string(redirectPort) + ";");
    text = std::regex_replace(text, std::regex(R"(listen 443 ssl http2;)"),
                              "listen 127.0.0.1:" + std::to_string(port) + ";");
    // The upstream's one live line, once for each process with its parameters.
    std::smatch line;
    // Only blanks may stand before "server", so a commented-out line does not match.
    if (!std::regex_search(text, line, std::regex(R"(\n([ \t]*)server 127\.0\.0\.1:8377([^;\n]*);)")))
        throw std::runtime_error("the shipped site names no process at 127.0.0.1:8377");
    const std::string indent = line[1].str(), parameters = line[2].str();
    std::ostringstream out;
    out << text.substr(0, static_cast<std::size_t>(line.position(0)));
    for (int server : serverPorts)
        out << '\n' << indent << "server 127.0.0.1:" << server << parameters << ';';
    out << text.substr(static_cast<std::size_t>(line.position(0) + line.length(0)));
    return out.str();
}

NginxRig::NginxRig(const std::vector<int>& serverPorts) {
    std::string pattern = (std::filesystem::temp_directory_path() / "vidora-nginx-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    folder_ = pattern;
    port_ = freePort();
    const std::string shipped =
        readFile(std::string(VIDORA_SOURCE_ROOT) + "/packaging/nginx/vidora-server.conf");
    std::ofstream(folder_ + "/site.conf") << site(shipped, port_, freePort(), serverPorts);
    std::ofstream conf(folder_ + "/nginx.conf");
    if (geteuid() == 0) conf << "user root;\n"; // else nginx would hand its workers to nobody
    conf << "pid " << folder_ << "/nginx.pid;\nerror_log " << folder_ << "/error.log;\nevents {}\nhttp {\n"
         << "  access_log off;\n";
    // By default these folders lie under nginx's own prefix, where an ordinary user may not be
    // able to write.
    for (const char* temp : {"client_body", "proxy", "fastcgi", "uwsgi", "scgi"})
        conf << "  " << temp << "_temp_path " << folder_ << "/" << temp << ";\n";
    conf << "  include " << folder_ << "/site.conf;\n}\n";
    // Closing flushes the file; nginx must find it complete when it starts.
    conf.close();

    // "daemon off" keeps nginx as the direct child, so pid_ is the master that waitpid and kill
    // need.
    std::vector<std::string> args = {kProgram, "-p",         folder_, "-c", folder_ + "/nginx.conf",
                                     "-g",     "daemon off;"};
    std::vector<char*> argv;
    // The pointers lead into args, which must stay unchanged until the spawn.
    for (auto& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string output = folder_ + "/nginx.out";
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    int rc = posix_spawn(&pid_, kProgram, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) throw std::runtime_error("cannot start nginx");
    // Up to 200 tries with 50 ms between them, about 10 seconds. An nginx that exits early, say
    // over a bad configuration, ends the wait at once with its own output in the message.
    for (int i = 0; i < 200 && !answers(port_); ++i) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            // The child has been reaped, so its number must not be signalled or waited for again.
            pid_ = -1;
            throw std::runtime_error("nginx did not start: " + readFile(output) + errorLog());
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (!answers(port_)) throw std::runtime_error("nginx does not answer: " + errorLog());
}

NginxRig::~NginxRig() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM); // the master stops its workers
        // A pidfd becomes readable when the process ends, which allows a wait with a limit: after
        // 10 seconds SIGKILL follows. Where no pidfd can be had, the waitpid below waits without a
        // limit.
        int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
        if (pidfd >= 0) {
            pollfd entry{pidfd, POLLIN, 0};
            if (poll(&entry, 1, 10000) == 0) kill(pid_, SIGKILL);
            close(pidfd);
        }
        int status = 0;
        // Reaps the child, and makes sure that nginx has ended before its folder is removed.
        waitpid(pid_, &status, 0);
    }
    std::error_code ec;
    if (!std::getenv("VIDORA_KEEP_TEST_DATA")) std::filesystem::remove_all(folder_, ec);
}

std::string NginxRig::errorLog() const {
    return readFile(folder_ + "/error.log");
}

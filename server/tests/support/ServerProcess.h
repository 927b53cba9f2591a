#pragma once

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

// How often `part` stands in `text` (the lines of one kind in a server's log).
inline int count(const std::string& text, const std::string& part) {
    int found = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++found;
    return found;
}

// The real vidora-server binary on a free loopback port with a fresh data folder, and a real
// HTTP client talking to it.
class ServerProcess {
public:
    explicit ServerProcess(std::vector<std::string> extraArgs = {});
    // The given program (the shipped build, or a copy of it elsewhere) with only --port and
    // --data besides `extraArgs`: no content folder and no test options.
    struct Program {
        std::string path;
    };
    ServerProcess(Program program, std::vector<std::string> extraArgs);
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    const std::string& baseUrl() const { return baseUrl_; }
    const std::string& dataDir() const { return dataDir_; }
    const std::string& workDir() const { return workDir_; }
    const std::string& clockFile() const { return clockFile_; }
    int port() const { return port_; }
    pid_t pid() const { return pid_; }
    httplib::Client& client() { return *client_; }

    // An action request, form-encoded as the app sends it.
    nlohmann::json action(const std::map<std::string, std::string>& variables);
    // A binary upload: raw body, parameters in the query string.
    nlohmann::json upload(const std::map<std::string, std::string>& parameters, const std::string& body);
    // Lets the server's clock run ahead by this many seconds.
    void advanceClock(long long seconds);
    // Stops the server and starts it again on the same data folder (a new port, a new client).
    void restart();
    // Stops the server as a service manager does (SIGTERM) and gives its exit status as
    // waitpid reports it; -1 when it did not end within the bound.
    int stop();
    // Kills the server and the programs it runs with SIGKILL, as a power cut would, and reaps
    // it; restart() starts it again.
    void crash();
    // The programs the server runs right now (its ffmpeg processes).
    int childProcesses() const { return static_cast<int>(children().size()); }
    std::vector<pid_t> children() const;
    // What the server wrote to its log so far.
    std::string operatorLog() const;
    // The render folders in its data folder now.
    std::size_t renderFolders() const;

    // What becomes of a sanitizer's report (a data race, a use after free) that a server of a
    // sanitized build wrote to its log, found when the server ends; by default it is printed.
    // The tests make each one a failure of the test that ran the server.
    static void onSanitizerReport(std::function<void(const std::string& report)> handler);

    static std::string queryString(const std::map<std::string, std::string>& parameters);
    // Logs in through the web version's form as a browser does: the Cookie header of its session.
    std::string webSession(const std::string& name, const std::string& password);
    static std::string cookieFrom(const httplib::Result& result, const std::string& name);
    static std::string csrfIn(const std::string& page); // the CSRF token a page's forms carry

private:
    void launch();
    void terminate();
    void checkLog(); // passes on the sanitizer reports the log gained since the last look
    std::size_t logChecked_ = 0;
    std::vector<std::string> extraArgs_;
    std::string program_; // empty: the tests' build with the repository's content
    int launches_ = 0;
    std::string workDir_;
    std::string dataDir_;
    std::string clockFile_;
    std::string baseUrl_;
    int port_ = 0;
    pid_t pid_ = -1;
    long long clockOffset_ = 0;
    std::unique_ptr<httplib::Client> client_;
};

#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

// Debian's nginx, run as this user in a folder of its own on free loopback ports, serving the
// site configuration the server's package ships: its upstream block names the given server
// processes (with the shipped parameters of each line), and it listens with plain http where
// the shipped site has https and its redirect (the certificate is the browser test's and the
// install test's part). Stopped by its pid when the rig goes.
class NginxRig {
public:
    // Whether an nginx program is there to run (scripts/setup.sh installs it).
    static bool available();
    explicit NginxRig(const std::vector<int>& serverPorts);
    ~NginxRig();
    NginxRig(const NginxRig&) = delete;
    NginxRig& operator=(const NginxRig&) = delete;

    int port() const { return port_; } // where the shipped site's https server listens
    std::string errorLog() const;
    // The shipped site as the rig runs it.
    static std::string site(const std::string& shipped, int port, int redirectPort,
                            const std::vector<int>& serverPorts);

private:
    std::string folder_;
    int port_ = 0;
    pid_t pid_ = -1;
};

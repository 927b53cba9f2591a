#pragma once

#include <httplib.h>

#include <string>

// One whole request, read already by the connection front, as the HTTP library's stream: the
// library reads the head and body from memory (or the body from its spool file) and writes the
// reply to the client's socket. Small writes (the reply's head, then its body) are gathered and
// sent together, one send instead of one per piece; flush() sends what is left.
class BufferedStream : public httplib::Stream {
public:
    // `spoolFd` (or -1) holds `spoolBytes` of body after `head`, instead of `body`.
    BufferedStream(int socket, std::string head, std::string body, int spoolFd, std::size_t spoolBytes,
                   std::string address, int port, int writeTimeoutMs);

    bool is_readable() const override;
    bool is_writable() const override;
    ssize_t read(char* ptr, size_t size) override;
    ssize_t write(const char* ptr, size_t size) override;
    void get_remote_ip_and_port(std::string& ip, int& port) const override;
    void get_local_ip_and_port(std::string& ip, int& port) const override;
    socket_t socket() const override { return socket_; }

    std::size_t bodyBytes() const { return spoolFd_ >= 0 ? spoolBytes_ : body_.size(); }
    // Sends what write() gathered; false when the client cannot take it.
    bool flush();

    static constexpr std::size_t kGatherBytes = 64 * 1024;

private:
    // Sends what is pending and then `data`, in as few system calls as the socket allows.
    bool sendWithPending(const char* data, std::size_t size);

    int socket_;
    std::string head_;
    std::string body_;
    int spoolFd_;
    std::size_t spoolBytes_;
    std::size_t offset_ = 0; // into head, then body
    std::string address_;
    int port_;
    int writeTimeoutMs_;
    std::string pending_; // written, not sent yet
};

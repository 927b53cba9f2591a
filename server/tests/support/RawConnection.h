#pragma once

#include <chrono>
#include <optional>
#include <string>

// A plain TCP connection to the server on loopback, from a chosen loopback source address
// (127.0.0.1 and on), sending exactly the bytes a test gives: a slow or a misbehaving client.
class RawConnection {
public:
    RawConnection(int port, const std::string& source = "127.0.0.1");
    ~RawConnection();
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    bool connected() const { return fd_ >= 0; }
    // Sends all of it; false once the server has closed the connection.
    bool send(const std::string& bytes);
    // One whole reply (status line, headers, a body of its Content-Length), waiting at most
    // `bound`; empty on a timeout or when the server closed first. Interim replies ("100
    // Continue") are returned as they are.
    std::optional<std::string> reply(std::chrono::milliseconds bound);
    // Whether the server closes the connection within `bound`, while this side sends one more
    // byte of `trickle` every second (nothing when it is empty).
    bool closedWithin(std::chrono::milliseconds bound, char trickle = '\0');

private:
    int fd_ = -1;
    std::string pending_;
};

#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

// The proxies whose word on a client's address the server takes. A request that comes straight
// from a client names whatever it likes in X-Forwarded-For, so the header counts only on a
// connection from one of these; by default there are none and every request is its peer's.
//
// Behind a trusted proxy the client is found as the proxies append to the header: walking
// X-Forwarded-For from its right end (the hop nearest this server), every trusted address is
// passed over and the first one that is not is the client; what stands to its left was written
// by the client itself. A chain of nothing but trusted proxies gives its leftmost address. Without
// X-Forwarded-For, X-Real-IP names the client. An entry that is no address ends the walk at the
// last proxy passed, so a made-up header can only cost its sender.
class TrustedProxies {
public:
    TrustedProxies() = default;

    // "127.0.0.1, ::1, 10.0.0.0/8, 2001:db8::/32": addresses and networks, separated by commas or
    // spaces; empty trusts none. Nothing when an entry is no address or network.
    static std::optional<TrustedProxies> parse(const std::string& text);

    bool empty() const { return networks_.empty(); }
    bool trusts(const std::string& address) const;

    // The client of a request from `peer`, as its canonical address text ("::ffff:10.0.0.7" is
    // "10.0.0.7"). `forwardedFor` holds every X-Forwarded-For line of the request, joined by
    // commas in their order; `realIp` the X-Real-IP line.
    std::string clientOf(const std::string& peer, const std::string& forwardedFor,
                         const std::string& realIp) const;

    // An address in its canonical text, IPv4-mapped IPv6 as IPv4; "[::1]", "[::1]:443" and
    // "10.0.0.7:5000" lose their brackets and port. Nothing when it is no address.
    static std::optional<std::string> canonical(const std::string& text);

private:
    struct Network {
        std::array<unsigned char, 16> address{}; // IPv4 as IPv4-mapped IPv6
        int prefix = 128;
    };
    std::vector<Network> networks_;
};

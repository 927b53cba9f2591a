#pragma once

#include <string>

// The client a limit counts: an IPv4 address as it is, an IPv6 address by its /64 network, since
// one household or one attacker gets a whole /64 and may use any address in it.
class ClientAddress {
public:
    // "2001:db8:1:2:a:b:c:d" → "2001:db8:1:2::/64"; "::ffff:10.0.0.7" → "10.0.0.7"; anything
    // that is no IPv6 address stays as it is.
    static std::string limitKey(const std::string& address);
};

#include "ClientAddress.h"

#include <arpa/inet.h>

#include <cstring>

std::string ClientAddress::limitKey(const std::string& address) {
    in6_addr ip6{};
    if (address.find(':') == std::string::npos || inet_pton(AF_INET6, address.c_str(), &ip6) != 1)
        return address;
    char text[INET6_ADDRSTRLEN] = {};
    static const unsigned char kMappedPrefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
    if (std::memcmp(ip6.s6_addr, kMappedPrefix, sizeof kMappedPrefix) == 0) {
        in_addr ip4{};
        std::memcpy(&ip4.s_addr, ip6.s6_addr + 12, 4);
        inet_ntop(AF_INET, &ip4, text, sizeof text);
        return text;
    }
    std::memset(ip6.s6_addr + 8, 0, 8);
    inet_ntop(AF_INET6, &ip6, text, sizeof text);
    // The zeroed half is the longest run of zeros, so it is written as the closing "::".
    return std::string(text) + "/64";
}

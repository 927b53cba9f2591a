/*
 * Turns address text into 16-byte form, matches it against configured networks, and picks out the
 * client of a proxied request. IPv4 is held as IPv4-mapped IPv6 throughout, so parsing, matching
 * and printing share one representation. The network list is filled once by parse and afterwards
 * just read: clientOf asks trusts about the peer first, and looks at the forwarded headers only
 * when that peer is in the list.
 */
#include "TrustedProxies.h"

#include <arpa/inet.h>

#include <charconv>
#include <cstring>

namespace {
constexpr unsigned char kMappedPrefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};

std::string trimmed(const std::string& text) {
    const char* space = " \t";
    std::size_t first = text.find_first_not_of(space);
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(space) - first + 1);
}

// The address without brackets or port: "[::1]:443" → "::1", "10.0.0.7:5000" → "10.0.0.7".
std::string withoutPort(const std::string& text) {
    // A bracketed address may be followed by nothing or by a colon; "[::1]x" and an unclosed
    // "[::1" give empty text, which toBytes then refuses as no address.
    if (!text.empty() && text.front() == '[') {
        std::size_t close = text.find(']');
        if (close == std::string::npos) return {};
        std::string rest = text.substr(close + 1);
        if (!rest.empty() && rest.front() != ':') return {};
        return text.substr(1, close - 1);
    }
    // Exactly one colon means a port follows; two or more mean a bare IPv6 address, which must
    // stay whole, so "::1" is returned unchanged.
    std::size_t colon = text.find(':');
    if (colon != std::string::npos && text.find(':', colon + 1) == std::string::npos)
        return text.substr(0, colon);
    return text;
}

// IPv4 as IPv4-mapped IPv6, so that one comparison serves both.
bool toBytes(const std::string& text, std::array<unsigned char, 16>& bytes) {
    in_addr ip4{};
    if (inet_pton(AF_INET, text.c_str(), &ip4) == 1) {
        std::memcpy(bytes.data(), kMappedPrefix, sizeof kMappedPrefix);
        std::memcpy(bytes.data() + 12, &ip4.s_addr, 4);
        return true;
    }
    in6_addr ip6{};
    if (inet_pton(AF_INET6, text.c_str(), &ip6) != 1) return false;
    std::memcpy(bytes.data(), ip6.s6_addr, 16);
    return true;
}

bool isMapped(const std::array<unsigned char, 16>& bytes) {
    return std::memcmp(bytes.data(), kMappedPrefix, sizeof kMappedPrefix) == 0;
}

std::string textOf(const std::array<unsigned char, 16>& bytes) {
    char text[INET6_ADDRSTRLEN] = {};
    if (isMapped(bytes))
        inet_ntop(AF_INET, bytes.data() + 12, text, sizeof text);
    else
        inet_ntop(AF_INET6, bytes.data(), text, sizeof text);
    return text;
}

// Empty entries are kept, also after a final separator: "a, b" split on commas and spaces gives
// "a", "" and "b". Callers have to skip them.
std::vector<std::string> entries(const std::string& text, const char* separators) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find_first_of(separators, start);
        if (end == std::string::npos) end = text.size();
        out.push_back(trimmed(text.substr(start, end - start)));
        start = end + 1;
    }
    return out;
}
} // namespace

std::optional<std::string> TrustedProxies::canonical(const std::string& text) {
    std::array<unsigned char, 16> bytes{};
    if (!toBytes(withoutPort(trimmed(text)), bytes)) return std::nullopt;
    return textOf(bytes);
}

std::optional<TrustedProxies> TrustedProxies::parse(const std::string& text) {
    TrustedProxies proxies;
    for (const std::string& entry : entries(text, ", \t")) {
        if (entry.empty()) continue;
        Network network;
        std::size_t slash = entry.find('/');
        if (!toBytes(entry.substr(0, slash), network.address)) return std::nullopt;
        const bool ip4 = isMapped(network.address) && entry.find(':') == std::string::npos;
        const int longest = ip4 ? 32 : 128;
        int prefix = longest;
        if (slash != std::string::npos) {
            const std::string bits = entry.substr(slash + 1);
            auto [end, error] = std::from_chars(bits.data(), bits.data() + bits.size(), prefix);
            // The whole suffix must be a number in range, so "/", "/8x" and "/33" on an IPv4
            // address each reject the entire list instead of being skipped.
            if (bits.empty() || error != std::errc() || end != bits.data() + bits.size() || prefix < 0 ||
                prefix > longest)
                return std::nullopt;
        }
        network.prefix = ip4 ? prefix + 96 : prefix;
        proxies.networks_.push_back(network);
    }
    return proxies;
}

bool TrustedProxies::trusts(const std::string& address) const {
    std::array<unsigned char, 16> bytes{};
    if (networks_.empty() || !toBytes(withoutPort(trimmed(address)), bytes)) return false;
    for (const Network& network : networks_) {
        int whole = network.prefix / 8;
        int rest = network.prefix % 8;
        if (std::memcmp(bytes.data(), network.address.data(), static_cast<std::size_t>(whole)) != 0) continue;
        // This return must come before the masked comparison: with prefix 128, whole is 16, one
        // past the end of the arrays.
        if (rest == 0) return true;
        unsigned mask = (0xffu << (8 - rest)) & 0xffu;
        if ((bytes[whole] & mask) == (network.address[whole] & mask)) return true;
    }
    return false;
}

std::string TrustedProxies::clientOf(const std::string& peer, const std::string& forwardedFor,
                                     const std::string& realIp) const {
    std::string client = canonical(peer).value_or(peer);
    if (!trusts(peer)) return client;
    bool named = false;
    const std::vector<std::string> hops = entries(forwardedFor, ",");
    for (auto hop = hops.rbegin(); hop != hops.rend(); ++hop) {
        if (hop->empty()) continue;
        named = true;
        auto address = canonical(*hop);
        if (!address) return client; // written by someone beyond the proxies
        if (!trusts(*address)) return *address;
        client = *address;
    }
    // X-Real-IP counts only when X-Forwarded-For held no non-empty entry; if it is no address
    // either, the peer stands.
    if (!named)
        if (auto address = canonical(realIp)) return *address;
    return client;
}

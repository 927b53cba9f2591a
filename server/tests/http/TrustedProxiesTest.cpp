// Whose word on a client's address counts: the forwarded headers only from a trusted proxy, read
// from the hop nearest the server, and the address a limit then counts.
#include "TrustedProxies.h"
#include "ClientAddress.h"

#include <gtest/gtest.h>

namespace {
// Checks which address is taken for the client, given the peer and its forwarded headers, and
// which networks an option value stands for. Each case holds a peer, the two header values and the
// address expected back; the table runs against one shared list from proxies(), while the tests of
// parsing and prefixes build lists of their own. The last test passes the result on to
// ClientAddress::limitKey, which gives the key that limits count by.
struct Case {
    const char* what;
    const char* peer;
    const char* forwardedFor;
    const char* realIp;
    const char* client;
};

const Case kCases[] = {
    {"straight from a client: its header is its own word", "203.0.113.9", "10.1.2.3", "", "203.0.113.9"},
    {"straight from a client: X-Real-IP neither", "203.0.113.9", "", "10.1.2.3", "203.0.113.9"},
    {"from the proxy: the address it appended", "127.0.0.1", "10.1.2.3", "", "10.1.2.3"},
    {"from the proxy over IPv6 loopback", "::1", "10.1.2.3", "", "10.1.2.3"},
    {"from the proxy as an IPv4-mapped peer", "::ffff:127.0.0.1", "10.1.2.3", "", "10.1.2.3"},
    {"a client's made-up entry left of the proxy's", "127.0.0.1", "198.51.100.1, 10.1.2.3", "", "10.1.2.3"},
    {"two proxies: the school's and the town's", "127.0.0.1", "10.1.2.3, 192.168.50.2", "", "10.1.2.3"},
    {"a made-up entry behind two proxies", "127.0.0.1", "1.1.1.1, 10.1.2.3, 192.168.50.2", "", "10.1.2.3"},
    {"an untrusted hop in the middle ends the walk", "127.0.0.1", "10.1.2.3, 198.51.100.7, 192.168.50.2", "",
     "198.51.100.7"},
    {"every hop a proxy: the leftmost", "127.0.0.1", "192.168.50.3, 192.168.50.2", "", "192.168.50.3"},
    {"headers given twice are one chain", "127.0.0.1", "198.51.100.1,10.1.2.3", "", "10.1.2.3"},
    {"an entry that is no address: the last proxy passed", "127.0.0.1", "10.1.2.3, unknown", "", "127.0.0.1"},
    {"garbage behind a trusted hop", "127.0.0.1", "<script>, 192.168.50.2", "", "192.168.50.2"},
    {"empty entries are passed over", "127.0.0.1", " , 10.1.2.3 ,", "", "10.1.2.3"},
    {"X-Real-IP without X-Forwarded-For", "127.0.0.1", "", "10.1.2.3", "10.1.2.3"},
    {"X-Forwarded-For wins over X-Real-IP", "127.0.0.1", "10.1.2.3", "10.9.9.9", "10.1.2.3"},
    {"a bad X-Real-IP: the proxy itself", "127.0.0.1", "", "nobody", "127.0.0.1"},
    {"neither header: the proxy itself", "127.0.0.1", "", "", "127.0.0.1"},
    {"a port and brackets are dropped", "127.0.0.1", "[2001:db8:1:2::5]:443, 10.1.2.3:5000", "", "10.1.2.3"},
    {"IPv6 in its canonical text", "127.0.0.1", "2001:DB8:1:2:0:0:0:A", "", "2001:db8:1:2::a"},
    {"an IPv4-mapped client as IPv4", "127.0.0.1", "::ffff:10.1.2.3", "", "10.1.2.3"},
    {"a proxy inside a trusted IPv6 network", "2001:db8:ffff::2", "2001:db8:1:2::a", "", "2001:db8:1:2::a"},
    {"just outside the trusted /24", "192.168.51.2", "10.1.2.3", "", "192.168.51.2"},
};

// Parsed once and shared. The list mixes commas and blanks on purpose, as both separate entries.
// Changing a network here changes what the table above expects.
const TrustedProxies& proxies() {
    static const TrustedProxies trusted =
        *TrustedProxies::parse("127.0.0.1, ::1 192.168.50.0/24,2001:db8:ffff::/48");
    return trusted;
}
} // namespace

TEST(TrustedProxies, TheClientIsTheFirstAddressNoTrustedProxyWrote) {
    for (const Case& c : kCases)
        EXPECT_EQ(proxies().clientOf(c.peer, c.forwardedFor, c.realIp), c.client) << c.what;
}

TEST(TrustedProxies, ByDefaultNobodysHeaderCounts) {
    const TrustedProxies none = *TrustedProxies::parse("");
    EXPECT_TRUE(none.empty());
    EXPECT_FALSE(none.trusts("127.0.0.1"));
    EXPECT_EQ(none.clientOf("127.0.0.1", "10.1.2.3", "10.1.2.3"), "127.0.0.1");
    // The peer is put into plain IPv4 form even when no proxy is trusted.
    EXPECT_EQ(none.clientOf("::ffff:127.0.0.1", "10.1.2.3", ""), "127.0.0.1");
}

// parse gives an empty optional for the whole value when one entry is bad. Among the bad ones are
// prefixes longer than the address, 33 of 32 bits and 129 of 128.
TEST(TrustedProxies, AnOptionValueThatNamesNoNetworkIsRefused) {
    for (const char* bad : {"localhost", "127.0.0.1/33", "10.0.0.0/", "10.0.0.0/8x", "::1/129", "10.0.0.7:80",
                            "2001:db8::/-1", "127.0.0.1; 10.0.0.1", "fe80::1%eth0"})
        EXPECT_FALSE(TrustedProxies::parse(bad)) << bad;
    // A blank value is valid and trusts nobody.
    for (const char* good : {"", " ", "0.0.0.0/0", "::/0", "10.0.0.0/8, fd00::/8", "::ffff:10.0.0.0/104"})
        EXPECT_TRUE(TrustedProxies::parse(good)) << good;
}

TEST(TrustedProxies, NetworksMatchByTheirPrefixBits) {
    const TrustedProxies odd =
        *TrustedProxies::parse("10.0.0.64/27, 2001:db8:0:80::/57, ::ffff:172.16.0.0/108");
    struct Probe {
        const char* address;
        bool trusted;
    };
    // The probes sit on both sides of those borders, and a mapped address is matched against the
    // plain IPv4 network.
    for (Probe probe :
         {Probe{"10.0.0.64", true}, Probe{"10.0.0.95", true}, Probe{"10.0.0.96", false},
          Probe{"10.0.0.63", false}, Probe{"::ffff:10.0.0.70", true}, Probe{"2001:db8:0:80::1", true},
          Probe{"2001:db8:0:ff:ffff::1", true}, Probe{"2001:db8:0:100::1", false},
          Probe{"172.31.255.255", true}, Probe{"172.32.0.1", false}, Probe{"not an address", false}})
        EXPECT_EQ(odd.trusts(probe.address), probe.trusted) << probe.address;
}

// The forwarded address goes through the same /64 rule as a peer's: a client behind the proxy
// cannot spread its attempts over its /64, and its neighbours' networks stay apart.
TEST(TrustedProxies, AForwardedIPv6ClientCountsByItsSlash64) {
    // The peer is the trusted loopback address, so the forwarded address is the one that becomes
    // the key.
    auto key = [](const char* forwarded) {
        return ClientAddress::limitKey(proxies().clientOf("127.0.0.1", forwarded, ""));
    };
    EXPECT_EQ(key("2001:db8:1:2::a"), "2001:db8:1:2::/64");
    // The two differ only in their last 64 bits and so share a key, while a change in the fourth
    // group, as in 1:3 below, gives another.
    EXPECT_EQ(key("2001:db8:1:2:ffff:1:2:3"), key("2001:db8:1:2::a"));
    EXPECT_EQ(key("[2001:DB8:1:2::B]:8443"), key("2001:db8:1:2::a"));
    EXPECT_NE(key("2001:db8:1:3::a"), key("2001:db8:1:2::a"));
    // An IPv4 client, even in mapped form, is counted by its full address.
    EXPECT_EQ(key("::ffff:10.1.2.3"), "10.1.2.3");
}

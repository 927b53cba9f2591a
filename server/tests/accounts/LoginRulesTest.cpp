// The rules of logins that need no server: which client a limit counts, how long a guessed-at
// account waits, and how a pupil's name typed loosely is read.
#include "AccountService.h"
#include "ClientAddress.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

TEST(ClientAddress, IPv6ClientsCountByTheirSlash64AndEverythingElseAsItIs) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"2001:db8:1:2:a:b:c:d", "2001:db8:1:2::/64"},
        {"2001:db8:1:2:ffff:ffff:ffff:ffff", "2001:db8:1:2::/64"}, // the same household
        {"2001:db8:1:3::1", "2001:db8:1:3::/64"},                  // the next one
        {"2001:DB8:0:0::7", "2001:db8::/64"},
        {"fe80::1", "fe80::/64"},
        {"::1", "::/64"},
        {"::ffff:10.0.0.7", "10.0.0.7"}, // an IPv4 client on a dual-stack socket
        {"10.0.0.7", "10.0.0.7"},
        {"127.0.0.1", "127.0.0.1"},
        {"", ""},
        {"not an address", "not an address"},
        {"2001:db8::zz", "2001:db8::zz"},
    };
    for (const auto& [address, key] : cases)
        EXPECT_EQ(ClientAddress::limitKey(address), key) << address;
}

TEST(AccountService, AGuessedAtAccountWaitsTwiceAsLongAfterEachFailureBeyondTheFreeOnes) {
    const std::vector<std::pair<int, std::int64_t>> cases = {
        {0, 0},
        {1, 0},
        {AccountService::kFreeFailures, 0},
        {AccountService::kFreeFailures + 1, 2},
        {AccountService::kFreeFailures + 2, 4},
        {AccountService::kFreeFailures + 9, 512},
        {AccountService::kFreeFailures + 10, AccountService::kLongestWait},
        {AccountService::kLockFailures, AccountService::kLongestWait},
        {1000, AccountService::kLongestWait},
    };
    for (const auto& [failures, wait] : cases)
        EXPECT_EQ(AccountService::waitAfterFailures(failures), wait) << failures;
}

TEST(AccountService, APupilsNameIsReadWithSpacesAnywhereAndInAnyCase) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"ida 4b6", "ida 4b6"},
        {"ida 4b6 ", "ida 4b6"}, // a phone keyboard's space
        {"  Ida   4B6", "ida 4b6"},
        {"ida4b6", "ida 4b6"},
        {"IDA2 4B6", "ida2 4b6"}, // the second Ida of the class
        {"Søren 10a", "søren 10a"},
        {"ÅSE 3b7", "åse 3b7"},
        {"ida\t4b6", "ida 4b6"},
        {"4b6", ""}, // a tag alone
        {"ida 4b-", ""},
        {"", ""},
    };
    for (const auto& [typed, name] : cases)
        EXPECT_EQ(AccountService::pupilName(typed), name) << typed;
}

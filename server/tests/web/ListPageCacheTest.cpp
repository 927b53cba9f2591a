// The kept bodies of the list page: one per account, only for the version and name they were
// made for, never replaced by an older one, within their byte budget.
#include "ListPageCache.h"

#include <gtest/gtest.h>

#include <string>

TEST(ListPageCache, AKeptBodyServesOnlyItsOwnVersionAndNameAndNeverGoesBack) {
    ListPageCache cache(100);
    EXPECT_FALSE(cache.find(1, 0, "Anna")) << "nothing kept yet";
    cache.keep(1, 3, "Anna", "v3");
    struct Look {
        std::int64_t account;
        std::int64_t version;
        const char* name;
        const char* found; // nullptr: none
    };
    const Look looks[] = {
        {1, 3, "Anna", "v3"},    {1, 4, "Anna", nullptr}, // the account's films changed since
        {1, 2, "Anna", nullptr}, {1, 3, "Anne", nullptr}, // renamed
        {2, 3, "Anna", nullptr},                          // another account with the same version
    };
    for (const Look& look : looks) {
        auto body = cache.find(look.account, look.version, look.name);
        if (look.found) {
            ASSERT_TRUE(body) << look.version << " " << look.name;
            EXPECT_EQ(body->text, look.found);
        } else {
            EXPECT_FALSE(body) << look.account << " " << look.version << " " << look.name;
        }
    }
    cache.keep(1, 5, "Anna", "v5");
    cache.keep(1, 4, "Anna", "v4"); // made by a request that read the version before the last change
    EXPECT_FALSE(cache.find(1, 4, "Anna")) << "an older body does not replace a newer one";
    ASSERT_TRUE(cache.find(1, 5, "Anna"));
    EXPECT_EQ(cache.find(1, 5, "Anna")->text, "v5");
}

TEST(ListPageCache, BodiesStayWithinTheBudget) {
    ListPageCache cache(10);
    cache.keep(1, 1, "a", "12345");
    cache.keep(2, 1, "b", "12345");
    EXPECT_TRUE(cache.find(1, 1, "a"));
    EXPECT_TRUE(cache.find(2, 1, "b"));
    cache.keep(3, 1, "c", "123");
    int kept = 0;
    for (std::int64_t account : {1, 2, 3})
        kept += cache.find(account, 1, std::string(1, static_cast<char>('a' + account - 1))) ? 1 : 0;
    EXPECT_EQ(kept, 2) << "one of the first two made room";
    EXPECT_TRUE(cache.find(3, 1, "c"));
    cache.keep(4, 1, "d", "12345678901");
    EXPECT_FALSE(cache.find(4, 1, "d")) << "larger than the whole budget: not kept";
    EXPECT_TRUE(cache.find(3, 1, "c")) << "and nothing dropped for it";
    cache.keep(3, 2, "c", "1234567890");
    EXPECT_TRUE(cache.find(3, 2, "c")) << "a newer body of the same account replaces its own";
    EXPECT_FALSE(cache.find(3, 1, "c"));
}

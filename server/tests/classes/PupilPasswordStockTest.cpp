// Pupils' passwords made ahead: each handed out once, made only on idle hashing slots, never
// written anywhere, and a batch larger than the stock gets what there is.
#include "PupilPasswordStock.h"
#include "HashingGate.h"
#include "OperatorLog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

namespace {
// Makes "kode1", "kode2", ... with the hash "hash:kodeN", counting what it made.
struct CountingMaker {
    // Atomic, since the stock may call the maker on other threads while the test reads the count.
    std::atomic<int> made{0};
    // The returned function keeps a pointer to this object, so a CountingMaker must outlive the
    // stock that uses it. Each test declares it before the stock, and it is therefore destroyed
    // after it.
    PupilPasswordStock::Maker maker() {
        return [this]() -> std::optional<PupilPasswordStock::Ready> {
            // The count goes up and is read in one step, so two calls at once still get different
            // numbers and a repeated password can only come from the stock.
            std::string password = "kode" + std::to_string(++made);
            return PupilPasswordStock::Ready{password, "hash:" + password};
        };
    }
};

// Polls up to 3000 times, 2 ms apart, so a condition that never holds fails after about six
// seconds instead of hanging. The last call decides the result.
bool waitFor(const std::function<bool()>& done) {
    for (int i = 0; i < 3000 && !done(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return done();
}
} // namespace

TEST(PupilPasswordStock, HandsEachPasswordOutOnceAcrossBatchesAtOnce) {
    HashingGate gate(4, 8);
    std::ostringstream logText;
    OperatorLog log(logText);
    CountingMaker maker;
    PupilPasswordStock stock(20, 4, gate, maker.maker(), log);
    stock.topUp();
    ASSERT_TRUE(waitFor([&] { return stock.size() == 20; }));
    EXPECT_EQ(maker.made, 20) << "no more than the capacity is made";

    std::mutex mutex;
    // A multiset, because a set would swallow the very duplicates the test looks for.
    std::multiset<std::string> handedOut;
    std::vector<std::thread> teachers;
    for (int teacher = 0; teacher < 6; ++teacher)
        teachers.emplace_back([&] {
            for (int batch = 0; batch < 10; ++batch) {
                // Six threads with ten batches of 7 ask for 420 passwords from a stock of 20, so
                // batches compete and may come back short or empty.
                auto taken = stock.take(7);
                stock.topUp();
                // Locked only after taking and topping up, so that those calls really overlap
                // between the threads.
                std::lock_guard lock(mutex);
                for (const auto& ready : taken) {
                    EXPECT_EQ(ready.hash, "hash:" + ready.password) << "a password keeps its own hash";
                    handedOut.insert(ready.password);
                }
            }
        });
    for (std::thread& teacher : teachers)
        teacher.join();
    ASSERT_FALSE(handedOut.empty());
    for (const std::string& password : handedOut)
        EXPECT_EQ(handedOut.count(password), 1u) << password << " was handed out more than once";
    // Not equal, since passwords made but not yet taken remain in the stock.
    EXPECT_LE(handedOut.size(), static_cast<std::size_t>(maker.made.load()));
    // Stopped before the log text is read, as the stock logs to that same stream.
    stock.stop();
    EXPECT_EQ(logText.str().find("kode"), std::string::npos) << "no password reaches the log";
}

TEST(PupilPasswordStock, ABatchLargerThanTheStockGetsWhatThereIsAndTheStockFillsAgain) {
    HashingGate gate(2, 4);
    std::ostringstream logText;
    OperatorLog log(logText);
    CountingMaker maker;
    PupilPasswordStock stock(5, 2, gate, maker.maker(), log);
    EXPECT_TRUE(stock.take(12).empty()) << "nothing is made before the first top-up";
    EXPECT_EQ(maker.made, 0);

    stock.topUp();
    ASSERT_TRUE(waitFor([&] { return stock.size() == 5; }));
    // Asking for 12 when 5 are there returns 5 at once and leaves none.
    auto first = stock.take(12);
    EXPECT_EQ(first.size(), 5u);
    EXPECT_EQ(stock.size(), 0u);
    stock.topUp();
    ASSERT_TRUE(waitFor([&] { return stock.size() == 5; }));
    auto second = stock.take(3);
    EXPECT_EQ(second.size(), 3u);
    EXPECT_EQ(stock.size(), 2u);
    for (const auto& a : first)
        for (const auto& b : second)
            EXPECT_NE(a.password, b.password);
    stock.stop();
    EXPECT_NE(logText.str().find("5 pupils' passwords made ahead"), std::string::npos);
}

TEST(PupilPasswordStock, MakesNothingWhileTheHashingSlotsAreBusyOrWhenItHoldsNone) {
    HashingGate gate(1, 4);
    std::ostringstream logText;
    OperatorLog log(logText);
    CountingMaker maker;
    {
        // This stock shares the maker with the next one, so the later check that nothing was made
        // covers a capacity of 0 too.
        PupilPasswordStock none(0, 2, gate, maker.maker(), log);
        none.topUp();
        EXPECT_TRUE(none.take(40).empty());
    }
    PupilPasswordStock stock(3, 2, gate, maker.maker(), log);
    {
        HashingGate::Pass batch = gate.enter(); // a batch hashes on the only slot
        stock.topUp();
        // That something does not happen can only be seen by giving it time to happen.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_EQ(maker.made, 0) << "the stock waits for an idle slot";
        EXPECT_EQ(gate.running(), 1u);
    }
    // No second top-up is asked for: the one made while the slot was taken is still carried out.
    EXPECT_TRUE(waitFor([&] { return stock.size() == 3; })) << "and fills once the slot is free";
}

TEST(PupilPasswordStock, WipingOverwritesTheText) {
    std::string password = "bamsebananbil";
    const char* memory = password.data();
    const std::size_t size = password.size();
    PupilPasswordStock::wipe(password);
    EXPECT_TRUE(password.empty());
    // Each byte is checked because clearing a string need only put a terminator in the first one
    // and would leave the rest of the text in memory.
    for (std::size_t i = 0; i < size; ++i)
        EXPECT_EQ(memory[i], '\0') << "at " << i;
}

#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class HashingGate;
class OperatorLog;

// Pupils' passwords made ahead with their hashes, so that a teacher's sheet of a whole class does
// not wait for forty argon2id hashes. They are made on idle hashing slots only (a slot that is
// free while nobody waits), kept in this process's memory only, never stored or logged, each
// handed out once and overwritten as it leaves; what is left is overwritten at shutdown. Filling
// starts at the first top-up, so a server without classes never hashes for it.
class PupilPasswordStock {
public:
    struct Ready {
        std::string password;
        std::string hash;
    };
    // Draws one password and hashes it; empty when the hashing failed.
    using Maker = std::function<std::optional<Ready>()>;

    // Holds at most `capacity` (0: none, every password is made at the batch); fills on up to
    // `fillers` threads, each holding a slot of `hashing` while it hashes.
    PupilPasswordStock(std::size_t capacity, std::size_t fillers, HashingGate& hashing, Maker make,
                       OperatorLog& log);
    ~PupilPasswordStock(); // stops
    // Ends the filling (a hash under way is finished and dropped) and overwrites what is kept.
    void stop();
    PupilPasswordStock(const PupilPasswordStock&) = delete;
    PupilPasswordStock& operator=(const PupilPasswordStock&) = delete;

    // Up to `count` from the stock, each handed out to this caller only; the caller makes the rest.
    std::vector<Ready> take(std::size_t count);
    // Fills the stock up to its capacity in the background.
    void topUp();
    std::size_t size() const;
    std::size_t capacity() const { return capacity_; }

    // Overwrites the text's memory and empties it.
    static void wipe(std::string& text);
    static void wipe(Ready& ready);

private:
    void fill();
    bool wanted() const; // the caller holds the mutex

    const std::size_t capacity_;
    const std::size_t fillers_;
    HashingGate& hashing_;
    Maker make_;
    OperatorLog& log_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<Ready> stock_; // reserved once: never moved to new memory, which would leave copies
    std::size_t making_ = 0;
    bool filling_ = false;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

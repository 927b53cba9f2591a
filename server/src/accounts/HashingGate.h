#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>

// Bounds the password hashing that requests without a login can start: at most `slots` hashes at
// once (each takes tens of megabytes), at most `queueLimit` requests waiting for a slot; a request
// beyond that is refused at once instead of piling up memory and threads.
class HashingGate {
public:
    HashingGate(std::size_t slots, std::size_t queueLimit) : slots_(slots), queueLimit_(queueLimit) {}

    // Holds one slot while it lives.
    class Pass {
    public:
        explicit Pass(HashingGate* gate = nullptr) : gate_(gate) {}
        Pass(Pass&& other) noexcept : gate_(other.gate_) { other.gate_ = nullptr; }
        Pass& operator=(Pass&& other) noexcept;
        Pass(const Pass&) = delete;
        Pass& operator=(const Pass&) = delete;
        ~Pass();
        explicit operator bool() const { return gate_ != nullptr; }

    private:
        HashingGate* gate_;
    };

    // Waits for a slot when fewer than the queue limit wait already; an empty pass when they do.
    Pass enter();
    // A slot only when one is free and nobody waits for one: for work that may run on idle
    // capacity only; an empty pass otherwise.
    Pass tryEnter();
    std::size_t slots() const { return slots_; }
    std::size_t running() const;
    std::size_t waiting() const;

    // Slots for hashing side by side beside the `reservedCores` kept for other hashing: one a
    // free core, as many as `memoryBytes` holds at `bytesPerHash` each, at least one.
    static std::size_t slotsFor(unsigned cores, std::size_t reservedCores, std::size_t memoryBytes,
                                std::size_t bytesPerHash);

private:
    void leave();
    const std::size_t slots_;
    const std::size_t queueLimit_;
    std::size_t running_ = 0;
    std::size_t waiting_ = 0;
    mutable std::mutex mutex_;
    std::condition_variable freed_;
};

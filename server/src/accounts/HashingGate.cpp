/*
 * Hands out a limited number of slots as move-only passes, with every counter change made under
 * one mutex. A pass gives its slot back when it is destroyed or overwritten, which wakes one
 * waiting thread.
 */
#include "HashingGate.h"

#include <algorithm>

HashingGate::Pass& HashingGate::Pass::operator=(Pass&& other) noexcept {
    if (this != &other) {
        // The slot already held goes back first; overwriting the pointer alone would leave it
        // counted as running for good.
        if (gate_) gate_->leave();
        gate_ = other.gate_;
        other.gate_ = nullptr;
    }
    return *this;
}

HashingGate::Pass::~Pass() {
    if (gate_) gate_->leave();
}

HashingGate::Pass HashingGate::enter() {
    std::unique_lock lock(mutex_);
    if (running_ < slots_ && waiting_ == 0) {
        ++running_;
        return Pass(this);
    }
    if (waiting_ >= queueLimit_) return Pass();
    ++waiting_;
    // The wait releases the mutex while it sleeps, so leave() can get in to lower the count.
    freed_.wait(lock, [this] { return running_ < slots_; });
    --waiting_;
    ++running_;
    return Pass(this);
}

HashingGate::Pass HashingGate::tryEnter() {
    std::lock_guard lock(mutex_);
    if (running_ >= slots_ || waiting_ > 0) return Pass();
    ++running_;
    return Pass(this);
}

void HashingGate::leave() {
    {
        std::lock_guard lock(mutex_);
        --running_;
    }
    freed_.notify_one();
}

std::size_t HashingGate::running() const {
    std::lock_guard lock(mutex_);
    return running_;
}

std::size_t HashingGate::waiting() const {
    std::lock_guard lock(mutex_);
    return waiting_;
}

std::size_t HashingGate::slotsFor(unsigned cores, std::size_t reservedCores, std::size_t memoryBytes,
                                  std::size_t bytesPerHash) {
    std::size_t freeCores = cores > reservedCores ? cores - reservedCores : 0;
    std::size_t byMemory = bytesPerHash ? memoryBytes / bytesPerHash : 0;
    // With 8 cores, 2 reserved, and memory for 4 hashes, this is min(6, 4) = 4.
    return std::max<std::size_t>(1, std::min(freeCores, byMemory));
}

#include "PupilPasswordStock.h"

#include "HashingGate.h"
#include "OperatorLog.h"

#include <sodium.h>

#include <algorithm>
#include <chrono>

namespace {
// How long a filler waits before it looks for an idle slot again, or tries again after a hash
// that failed (out of memory).
const auto kBusyRetry = std::chrono::milliseconds(50);
const auto kFailedRetry = std::chrono::seconds(1);
} // namespace

PupilPasswordStock::PupilPasswordStock(std::size_t capacity, std::size_t fillers, HashingGate& hashing,
                                       Maker make, OperatorLog& log)
    : capacity_(capacity), fillers_(std::max<std::size_t>(1, fillers)), hashing_(hashing),
      make_(std::move(make)), log_(log) {
    stock_.reserve(capacity_);
}

PupilPasswordStock::~PupilPasswordStock() {
    stop();
}

void PupilPasswordStock::stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& thread : threads_)
        thread.join();
    threads_.clear();
    std::lock_guard lock(mutex_);
    for (Ready& ready : stock_)
        wipe(ready);
    stock_.clear();
}

void PupilPasswordStock::wipe(std::string& text) {
    if (!text.empty()) sodium_memzero(text.data(), text.size());
    text.clear();
}

void PupilPasswordStock::wipe(Ready& ready) {
    wipe(ready.password);
    wipe(ready.hash);
}

std::vector<PupilPasswordStock::Ready> PupilPasswordStock::take(std::size_t count) {
    std::lock_guard lock(mutex_);
    std::vector<Ready> out;
    out.reserve(std::min(count, stock_.size())); // filled in place: no copies left behind
    while (out.size() < count && !stock_.empty()) {
        out.push_back(stock_.back());
        wipe(stock_.back());
        stock_.pop_back();
    }
    return out;
}

void PupilPasswordStock::topUp() {
    if (capacity_ == 0) return;
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return;
        filling_ = true;
        while (threads_.size() < fillers_)
            threads_.emplace_back([this] { fill(); });
    }
    wake_.notify_all();
}

std::size_t PupilPasswordStock::size() const {
    std::lock_guard lock(mutex_);
    return stock_.size();
}

bool PupilPasswordStock::wanted() const {
    return filling_ && stock_.size() + making_ < capacity_;
}

void PupilPasswordStock::fill() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        if (!wanted()) {
            wake_.wait(lock);
            continue;
        }
        HashingGate::Pass pass = hashing_.tryEnter();
        if (!pass) { // every slot busy, or a batch waits for one: only idle slots are ours
            wake_.wait_for(lock, kBusyRetry);
            continue;
        }
        ++making_;
        lock.unlock();
        std::optional<Ready> made = make_();
        pass = HashingGate::Pass();
        lock.lock();
        --making_;
        if (!made) {
            wake_.wait_for(lock, kFailedRetry);
            continue;
        }
        if (!stopping_ && stock_.size() < capacity_) {
            stock_.push_back(*made); // reserved: stays where it is
            if (stock_.size() == capacity_)
                log_.info("classes: " + std::to_string(capacity_) + " pupils' passwords made ahead");
        }
        wipe(*made);
    }
}

/*
 * Worker threads take jobs from one first-in, first-out line, with every counter guarded by one
 * mutex. submit() may leave a job waiting, while startNow() accepts one only against an idle
 * worker not yet promised.
 */
#include "RenderQueue.h"

RenderQueue::RenderQueue(int workers, int maxWaiting) : maxWaiting_(static_cast<std::size_t>(maxWaiting)) {
    for (int i = 0; i < workers; ++i)
        threads_.emplace_back([this] { work(); });
}

RenderQueue::~RenderQueue() {
    stop();
}

void RenderQueue::stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (auto& thread : threads_)
        if (thread.joinable()) thread.join();
}

bool RenderQueue::submit(std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        // Jobs that an idle worker takes at once do not count as waiting.
        std::size_t waitingAfter = waiting_.size() + 1;
        std::size_t free = static_cast<std::size_t>(idle_);
        // With 1 idle worker and a limit of 2, a third job passes (3 - 1 = 2) and a fourth is
        // refused. Comparing first keeps the unsigned subtraction from wrapping.
        if (stopping_ || (waitingAfter > free && waitingAfter - free > maxWaiting_)) return false;
        waiting_.push_back(std::move(job));
    }
    wake_.notify_one();
    return true;
}

bool RenderQueue::startNow(std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        // Claimed jobs are still in the line until their worker wakes, so they are subtracted here
        // and from the idle count.
        std::size_t unclaimed = waiting_.size() - static_cast<std::size_t>(claimed_);
        if (stopping_ || unclaimed > 0 || idle_ - claimed_ <= 0) return false;
        ++claimed_;
        waiting_.push_back(std::move(job));
    }
    wake_.notify_one();
    return true;
}

void RenderQueue::work() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex_);
            ++idle_;
            wake_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
            --idle_;
            if (claimed_ > 0) --claimed_;
            if (waiting_.empty()) return; // stopping and nothing left
            job = std::move(waiting_.front());
            waiting_.pop_front();
        }
        // Runs without the lock, so other workers and callers go on meanwhile.
        job();
    }
}

#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// A fixed number of render workers and a bounded waiting line: a school's burst of renders
// waits its turn instead of starting one ffmpeg per request.
class RenderQueue {
public:
    RenderQueue(int workers, int maxWaiting);
    ~RenderQueue(); // stop()s
    RenderQueue(const RenderQueue&) = delete;
    RenderQueue& operator=(const RenderQueue&) = delete;

    // False when the waiting line is full; the job is then not run.
    bool submit(std::function<void()> job);
    // Runs the job only when a worker is idle and nothing waits for one: work that can be done
    // later in another way (encoding ahead while frames upload) never delays a render.
    bool startNow(std::function<void()> job);
    // Takes no more jobs, lets the workers finish what runs and waits, and ends them. The owner
    // of what the jobs use calls it before that goes.
    void stop();

private:
    void work();
    std::size_t maxWaiting_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> waiting_;
    int idle_ = 0;
    int claimed_ = 0; // idle workers promised to a job started now, not yet woken
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

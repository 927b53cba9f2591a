#pragma once

#include <QObject>
#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

// A thread for work that only blocks (encoding, file writes and their syncs), so that the UI
// thread does not wait for the disk. Jobs run one at a time in the order given; each one's
// completion comes back on the thread that made the worker as a queued event, in the same order.
class StorageWorker : public QObject {
    Q_OBJECT
public:
    // The work returns "" when it succeeded, else the reason it failed.
    using Work = std::function<QString()>;
    using Done = std::function<void(const QString& error)>;

    explicit StorageWorker(QObject* parent = nullptr);
    ~StorageWorker() override;

    void post(Work work, Done done);
    // Blocks until every job given so far has run; their completions are not yet delivered.
    void waitIdle();
    // Delivers the completions of the jobs that have run, in order; true when there were any.
    bool deliver();
    // Whether a job is queued or running.
    bool busy() const;

private:
    struct Job {
        Work work;
        Done done;
    };
    struct Result {
        Done done;
        QString error;
    };
    void run();

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<Job> m_jobs;
    std::deque<Result> m_results;
    bool m_running = false;
    bool m_stop = false;
    std::thread m_thread;
};

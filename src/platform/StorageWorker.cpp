/*
 * Runs posted jobs on one thread and passes their completions back through a second queue, both
 * behind one mutex. After each job the thread queues a deliver call to the owner's thread; calling
 * deliver directly, for instance after waitIdle, drains the same queue earlier.
 */
#include "StorageWorker.h"

#include <QMetaObject>

#include <exception>

// m_thread is declared last, so the mutex, conditions and queues exist before run uses them.
StorageWorker::StorageWorker(QObject* parent) : QObject(parent), m_thread([this] { run(); }) {}

StorageWorker::~StorageWorker() {
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join(); // the queued jobs run first: their files are on their way to the disk
}

void StorageWorker::post(Work work, Done done) {
    {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back({std::move(work), std::move(done)});
    }
    m_wake.notify_one();
}

void StorageWorker::waitIdle() {
    std::unique_lock lock(m_mutex);
    // m_running covers the job that has left the queue but is still working.
    m_idle.wait(lock, [this] { return m_jobs.empty() && !m_running; });
}

bool StorageWorker::busy() const {
    std::lock_guard lock(m_mutex);
    return !m_jobs.empty() || m_running;
}

bool StorageWorker::deliver() {
    bool any = false;
    for (;;) {
        Result result;
        {
            std::lock_guard lock(m_mutex);
            if (m_results.empty()) return any;
            result = std::move(m_results.front());
            m_results.pop_front();
        }
        any = true;
        // Called without the mutex, so a completion may post another job.
        if (result.done) result.done(result.error);
    }
}

void StorageWorker::run() {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stop || !m_jobs.empty(); });
            // Reached with no jobs only when stopping, so the queue is emptied before the thread
            // ends.
            if (m_jobs.empty()) return;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
            m_running = true;
        }
        QString error;
        try {
            error = job.work();
        } catch (const std::exception& e) {
            // An exception leaving the thread function would terminate the process; its text
            // becomes the job's error instead.
            error = QString::fromUtf8(e.what());
        }
        {
            std::lock_guard lock(m_mutex);
            m_results.push_back({std::move(job.done), error});
            m_running = false;
        }
        m_idle.notify_all();
        QMetaObject::invokeMethod(
            this, [this] { deliver(); }, Qt::QueuedConnection);
    }
}

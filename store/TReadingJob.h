#pragma once
// One reading of the database on a thread of its own, whose result the window takes when it is
// there: `work` runs on the thread (it is told to stop through its argument) and `done` runs
// afterwards on the thread of the application object, at the event loop's next turn, unless the
// job has been cancelled or destroyed meanwhile. Destroying the job stops the work and waits for
// the thread, so nothing the work uses goes before it ends.
#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QTimer>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

class TReadingJob : public std::enable_shared_from_this<TReadingJob> {
public:
    using Work = std::function<void(const std::atomic_bool &stop)>;
    using Done = std::function<void()>;

    static std::shared_ptr<TReadingJob> Start(Work work, Done done)
    {
        std::shared_ptr<TReadingJob> job(new TReadingJob);
        job->m_done = std::move(done);
        std::weak_ptr<TReadingJob> weak = job;
        TReadingJob *raw = job.get();
        job->m_thread = std::thread([raw, weak, work = std::move(work)] {
            work(raw->m_stop);
            raw->m_ended = true;
            if (raw->m_stop.load())
                return;
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [weak] {
                    const std::shared_ptr<TReadingJob> job = weak.lock();
                    if (!job || job->m_cancelled)
                        return;
                    job->m_cancelled = true; // done runs once
                    if (job->m_done)
                        job->m_done();
                },
                Qt::QueuedConnection);
        });
        return job;
    }
    ~TReadingJob()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    TReadingJob(const TReadingJob &) = delete;
    TReadingJob &operator=(const TReadingJob &) = delete;
    // The result is no longer wanted: `done` will not run (on the application's thread only).
    void cancel()
    {
        m_cancelled = true;
        m_stop = true;
    }

    // Cancels the job without waiting for its thread here: a work that does not look at its stop
    // often (a sort of millions of rows) ends on its own, and the thread is joined once it has
    // (on the application's thread only).
    static void Abandon(std::shared_ptr<TReadingJob> job)
    {
        if (!job)
            return;
        job->cancel();
        Ending().push_back(std::move(job));
        SweepLater();
    }

private:
    static std::vector<std::shared_ptr<TReadingJob>> &Ending()
    {
        static std::vector<std::shared_ptr<TReadingJob>> ending;
        return ending;
    }
    static void SweepLater()
    {
        static bool scheduled = false;
        if (scheduled)
            return;
        std::erase_if(Ending(), [](const std::shared_ptr<TReadingJob> &j) { return j->m_ended.load(); });
        if (Ending().empty() || !QCoreApplication::instance())
            return;
        scheduled = true;
        QTimer::singleShot(100, QCoreApplication::instance(), [] {
            scheduled = false;
            SweepLater();
        });
    }
    TReadingJob() = default;
    std::atomic_bool m_ended{false};
    std::atomic_bool m_stop{false};
    bool m_cancelled = false;
    Done m_done;
    std::thread m_thread;
};

/*
 * Runs picture saves on worker threads, with one mutex and one condition variable guarding all
 * shared state. A submitted picture gets a turn number and joins a queue; a worker encodes it with
 * the lock released, then holds the file's renaming back until m_namingTurn reaches that number.
 * Outcomes and reusable buffers are collected under the lock. Submitters, idle workers and workers
 * awaiting their turn all sleep on m_changed, so notify_all is needed to reach the right one.
 */
#include "platform/picture/PictureWriteQueue.h"

#include <algorithm>
#include <exception>
#include <utility>

namespace framory {

// Both limits are raised to at least 1: with no room submit would block forever, and with no
// workers nothing would be written.
PictureWriteQueue::PictureWriteQueue(std::size_t maxPending, std::size_t workers)
    : m_maxPending(std::max<std::size_t>(1, maxPending)), m_workerCount(std::max<std::size_t>(1, workers))
{
}

PictureWriteQueue::~PictureWriteQueue()
{
    {
        // Set under the lock, so a worker cannot test the flag, miss the change and then sleep
        // through the notification.
        std::lock_guard lock(m_mutex);
        m_ending = true;
    }
    m_changed.notify_all();
    for (std::thread& worker : m_workers)
        worker.join();
}

void PictureWriteQueue::submit(PictureComponent picture, std::string path)
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_unfinished < m_maxPending; });
    m_waiting.push_back(Job{m_nextTurn++, std::move(picture), std::move(path)});
    ++m_unfinished;
    // Workers start as pictures arrive, up to their number.
    if (m_workers.size() < m_workerCount && m_workers.size() < m_unfinished)
        m_workers.emplace_back([this] { work(); });
    lock.unlock();
    m_changed.notify_all();
}

bool PictureWriteQueue::waitForRoom(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, timeout, [this] { return m_unfinished < m_maxPending; });
}

std::vector<PictureWriteQueue::Written> PictureWriteQueue::takeFinished()
{
    std::lock_guard lock(m_mutex);
    return std::exchange(m_finished, {});
}

std::vector<PictureWriteQueue::Written> PictureWriteQueue::waitAll()
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_unfinished == 0; });
    return std::exchange(m_finished, {});
}

std::size_t PictureWriteQueue::pending() const
{
    std::lock_guard lock(m_mutex);
    return m_unfinished;
}

Bitmap PictureWriteQueue::takeSpareBitmap()
{
    std::lock_guard lock(m_mutex);
    if (m_spares.empty())
        return {};
    Bitmap spare = std::move(m_spares.back());
    m_spares.pop_back();
    return spare;
}

YccPicture PictureWriteQueue::takeSparePlanes()
{
    std::lock_guard lock(m_mutex);
    if (m_sparePlanes.empty())
        return {};
    YccPicture spare = std::move(m_sparePlanes.back());
    m_sparePlanes.pop_back();
    return spare;
}

void PictureWriteQueue::work()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return !m_waiting.empty() || m_ending; });
        if (m_waiting.empty())
            return; // ending, and nothing left to write
        // Jobs leave from the front, so every earlier turn is already finished or with a worker. A
        // worker waiting for its turn therefore waits on work in progress, not on a job still
        // queued.
        Job job = std::move(m_waiting.front());
        m_waiting.pop_front();
        lock.unlock();

        // The picture is encoded alongside the others; its file takes its
        // name only when every earlier picture has taken its own.
        bool myTurn = false;
        const auto waitForTurn = [&] {
            std::unique_lock turnLock(m_mutex);
            m_changed.wait(turnLock, [&] { return m_namingTurn == job.turn; });
            myTurn = true;
        };
        SaveResult result;
        try {
            result = job.picture.save(job.path, waitForTurn, SeriesPlace{&m_palettes, job.turn});
        } catch (const std::exception& e) {
            result = SaveResult::failure(e.what());
        } catch (...) {
            result = SaveResult::failure("the picture could not be written");
        }
        // What its samples were made of (a decoded frame) is let go now.
        job.picture.planes().bands.reset();

        lock.lock();
        // If turn 3 failed while turn 1 was still encoding and did not wait here, its increment
        // below would release turn 2 too early.
        if (!myTurn) // failed before naming: its outcome still keeps its place
            m_changed.wait(lock, [&] { return m_namingTurn == job.turn; });
        m_finished.push_back(Written{std::move(job.path), std::move(result)});
        if (!job.picture.bitmap().isEmpty() && m_spares.size() < m_maxPending)
            m_spares.push_back(std::move(job.picture.bitmap()));
        if (!job.picture.planes().isEmpty() && m_sparePlanes.size() < m_maxPending)
            m_sparePlanes.push_back(std::move(job.picture.planes()));
        // The turn moves on only after the outcome is stored, which keeps m_finished in queue
        // order.
        ++m_namingTurn;
        --m_unfinished;
        m_changed.notify_all();
    }
}

} // namespace framory

#include "platform/picture/PictureWriteQueue.h"

#include <algorithm>
#include <exception>
#include <utility>

namespace framory {

PictureWriteQueue::PictureWriteQueue(std::size_t maxPending) : m_maxPending(std::max<std::size_t>(1, maxPending)) {}

PictureWriteQueue::~PictureWriteQueue() {
    {
        std::lock_guard lock(m_mutex);
        m_ending = true;
    }
    m_changed.notify_all();
    if (m_worker.joinable())
        m_worker.join();
}

void PictureWriteQueue::submit(PictureComponent picture, std::string path) {
    std::unique_lock lock(m_mutex);
    if (!m_worker.joinable())
        m_worker = std::thread([this] { work(); });
    m_changed.wait(lock, [this] { return m_jobs.size() < m_maxPending; });
    m_jobs.push_back(Job{std::move(picture), std::move(path)});
    lock.unlock();
    m_changed.notify_all();
}

bool PictureWriteQueue::waitForRoom(std::chrono::milliseconds timeout) {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, timeout, [this] { return m_jobs.size() < m_maxPending; });
}

std::vector<PictureWriteQueue::Written> PictureWriteQueue::takeFinished() {
    std::lock_guard lock(m_mutex);
    return std::exchange(m_finished, {});
}

std::vector<PictureWriteQueue::Written> PictureWriteQueue::waitAll() {
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_jobs.empty(); });
    return std::exchange(m_finished, {});
}

std::size_t PictureWriteQueue::pending() const {
    std::lock_guard lock(m_mutex);
    return m_jobs.size();
}

void PictureWriteQueue::work() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return !m_jobs.empty() || m_ending; });
        if (m_jobs.empty())
            return;  // ending, and nothing left to write
        // The job stays at the front while it is written, so it counts
        // against the limit and waitAll waits for it.
        Job& job = m_jobs.front();
        lock.unlock();
        SaveResult result;
        try {
            result = job.picture.save(job.path);
        } catch (const std::exception& e) {
            result = SaveResult::failure(e.what());
        } catch (...) {
            result = SaveResult::failure("the picture could not be written");
        }
        lock.lock();
        m_finished.push_back(Written{std::move(job.path), std::move(result)});
        m_jobs.pop_front();
        m_changed.notify_all();
    }
}

}  // namespace framory

// Writing pictures on a worker thread, so that a conversion run can decode
// the next frames while the last picture is encoded and written. Pictures
// are written one at a time in the order they were queued, each exactly as
// PictureComponent::save would write it on the calling thread.
#pragma once

#include "platform/picture/PictureComponent.h"
#include "platform/picture/PictureTypes.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace framory {

class PictureWriteQueue {
public:
    struct Written {
        std::string path;
        SaveResult result;
    };

    // At most maxPending pictures wait or are being written at once; a
    // further submit waits for room, which bounds the memory a run holds.
    explicit PictureWriteQueue(std::size_t maxPending = 2);
    // Writes whatever is still queued, then ends the worker.
    ~PictureWriteQueue();
    PictureWriteQueue(const PictureWriteQueue&) = delete;
    PictureWriteQueue& operator=(const PictureWriteQueue&) = delete;

    // Queues the picture (bitmap, alpha and save parameters as they are now)
    // for writing to path. Blocks while the queue is full.
    void submit(PictureComponent picture, std::string path);
    // Waits at most `timeout` for room for one more picture; true when a
    // submit would not block. Lets a caller keep its window answering while
    // the worker catches up.
    bool waitForRoom(std::chrono::milliseconds timeout);
    // Outcomes of the pictures written since the last call, in queue order;
    // does not wait.
    std::vector<Written> takeFinished();
    // Waits until every queued picture is written; returns the outcomes not
    // yet taken, in queue order.
    std::vector<Written> waitAll();
    // Pictures queued and not yet written.
    std::size_t pending() const;

private:
    struct Job {
        PictureComponent picture;
        std::string path;
    };
    void work();

    const std::size_t m_maxPending;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Job> m_jobs;  // front: the one being written
    std::vector<Written> m_finished;
    bool m_ending = false;
    std::thread m_worker;
};

}  // namespace framory

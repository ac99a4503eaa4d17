// Writing pictures on worker threads, so that a conversion run can decode
// the next frames while the last pictures are encoded and written. The
// pictures of one queue are one series: pictures reduced to a palette share
// the series' palettes (SeriesPalette), and are otherwise written exactly as
// PictureComponent::save would write them on the calling thread. Several
// workers encode side by side, but the files take their names in the order
// the pictures were queued, outcomes come back in that order, and the files
// are the same whichever worker is faster.
#pragma once

#include "platform/picture/PictureComponent.h"
#include "platform/picture/PictureTypes.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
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

    // At most maxPending pictures wait or are being written at once (a
    // further submit waits for room, which bounds the memory a run holds);
    // `workers` threads write them.
    explicit PictureWriteQueue(std::size_t maxPending = 2, std::size_t workers = 1);
    // Writes whatever is still queued, then ends the workers.
    ~PictureWriteQueue();
    PictureWriteQueue(const PictureWriteQueue&) = delete;
    PictureWriteQueue& operator=(const PictureWriteQueue&) = delete;

    // Queues the picture (bitmap, alpha and save parameters as they are now)
    // for writing to path. Blocks while the queue is full.
    void submit(PictureComponent picture, std::string path);
    // Waits at most `timeout` for room for one more picture; true when a
    // submit would not block. Lets a caller keep its window answering while
    // the workers catch up.
    bool waitForRoom(std::chrono::milliseconds timeout);
    // Outcomes of the pictures written since the last call, in queue order;
    // does not wait.
    std::vector<Written> takeFinished();
    // Waits until every queued picture is written; returns the outcomes not
    // yet taken, in queue order.
    std::vector<Written> waitAll();
    // Pictures queued and not yet written.
    std::size_t pending() const;
    // The pixel storage of a picture already written, to be filled with the
    // next one instead of fresh memory (which the system must first hand
    // over page by page); an empty bitmap when none is spare.
    Bitmap takeSpareBitmap();
    // The same for a picture given as JPEG's planes.
    YccPicture takeSparePlanes();

private:
    struct Job {
        std::uint64_t turn;
        PictureComponent picture;
        std::string path;
    };
    void work();

    const std::size_t m_maxPending;
    const std::size_t m_workerCount;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Job> m_waiting;      // queued, no worker has taken them yet
    std::size_t m_unfinished = 0;   // waiting plus being written
    std::uint64_t m_nextTurn = 0;   // given to the next picture queued
    std::uint64_t m_namingTurn = 0; // the picture whose file may take its name now
    std::vector<Written> m_finished;
    std::vector<Bitmap> m_spares;
    std::vector<YccPicture> m_sparePlanes;
    SeriesPalette m_palettes; // places are the pictures' turns
    bool m_ending = false;
    std::vector<std::thread> m_workers;
};

} // namespace framory

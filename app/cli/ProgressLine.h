#pragma once
// The progress bar drawn on a terminal while videos are converted: pictures
// done of all pictures known so far, the percentage and the time left, on
// one line that is drawn over again.
#include <QString>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <map>
#include <mutex>

namespace framory::cli {

struct ProgressFigures {
    std::int64_t done = 0;  // pictures taken, over every video started
    std::int64_t total = 0; // pictures of every video started
    double elapsedSeconds = 0;
    int videosDone = 0;
    int videosTotal = 1;
    QString label; // the video being converted, or how many are
};

// "[#######.......]  45/120  37%  0:05 left  clip.mp4", no longer than
// columns - 1 characters (a line that fills the last column wraps on some
// terminals). The time left is "--:--" until a picture is done.
QString ProgressLineText(const ProgressFigures& figures, int columns);

// "0:05", "12:40", "1:02:03".
QString DurationText(double seconds);

// Draws the line on a terminal, from any thread; does nothing at all when
// switched off (not a terminal, or --quiet). Lines written through Say()
// appear above the bar.
class ProgressDisplay {
public:
    ProgressDisplay(std::FILE* terminal, bool on, int videoCount);
    ~ProgressDisplay();

    bool On() const { return on_; }
    void Started(int video, const QString& name);
    void Advanced(int video, int done, int total);
    void Finished(int video);
    // Writes a whole line to `stream` with the bar out of its way.
    void Say(std::FILE* stream, const QString& line);
    // Takes the bar off the screen (before a question, and at the end).
    void Clear();

private:
    struct Running {
        QString name;
        int done = 0, total = 0;
    };
    void DrawLocked(bool force);
    void ClearLocked();
    int Columns() const;

    std::FILE* terminal_;
    bool on_;
    int videoCount_;
    std::mutex lock_;
    std::map<int, Running> running_;
    std::int64_t finishedDone_ = 0, finishedTotal_ = 0;
    int videosDone_ = 0;
    bool drawn_ = false;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point lastDraw_{};
};

} // namespace framory::cli

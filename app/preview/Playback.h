#pragma once
// Playback and frame stepping in the player area. Everything runs on the UI
// thread: the play loop and the seeks let pending events run between frames,
// so Pause, Stop, a second Play or closing the window are handled inside
// them and end them through the state's Paused and StopRequested.
#include "app/preview/MainControls.h"
#include "app/preview/RangeView.h"
#include "app/preview/VideoState.h"

#include <cstdint>

namespace framory {

class Player {
public:
    Player(MainControls& controls, VideoState& state, RangeView& range) : c_(controls), state_(state), range_(range) {}

    // Lets events run for ms milliseconds (at least one pass), sleeping
    // between them.
    static void Delay(int ms);
    // Where the player is: the frame read last, or the position counted.
    std::int64_t PlayPosition() const;
    void ShowNextFrame();
    // Shows the frame the probe has just read, as ShowNextFrame does after
    // its read.
    void ShowFrameRead();
    // False when Esc or the window's closing cut the seek short.
    bool SeekToTime(std::int64_t target);

    void Play();
    void Pause();
    void Stop();
    void Previous();
    void Next();
    // Space and a click on the picture: Play when paused, Pause when playing.
    void PlayOrPause();
    // Timer1: the clock while playing.
    void ShowClock();

private:
    MainControls& c_;
    VideoState& state_;
    RangeView& range_;
};

} // namespace framory

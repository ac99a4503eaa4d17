#pragma once
// The range as the window shows it: the six time fields, the two markers and
// the bar between them on the timeline, the work area's length and the total
// of pictures the range gives.
#include "app/preview/MainControls.h"
#include "app/preview/VideoState.h"

#include <QString>

#include <cstdint>

namespace framory {

class RangeView {
public:
    RangeView(MainControls& controls, VideoState& state) : c_(controls), state_(state) {}

    // t (microseconds) in the pattern's hh, mm, ss and zzz: whole
    // milliseconds, halves to even, hours of the day.
    static QString TimeText(std::int64_t t, const QString& pattern);
    // "#.##": at most two decimals, no trailing zeros, no leading zero.
    static QString FormatRatio(double value);

    void ShowTimeInFields(std::int64_t t, QLineEdit* hours, QLineEdit* minutes, QLineEdit* seconds);
    // The count of pictures from the range and the images per second.
    void UpdateImageCount();
    void ShowWorkArea();
    // The left edge of a marker standing at the frame.
    std::int32_t MarkerLeft(std::int64_t frame) const;
    void PlaceWorkBar();
    // The time t in the start fields and on the timeline, the end time in the
    // end fields (stepping back, and the clock while playing).
    void ShowPlayPosition(std::int64_t t);

private:
    MainControls& c_;
    VideoState& state_;
};

} // namespace framory

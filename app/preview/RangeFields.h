#pragma once
// The six two-digit time fields of the range. A time is taken only when the
// edited field is full; the program's own writes are fenced by the state's
// FieldsUpdating, except the reset to "00", which counts as an edit.
#include "app/preview/MainControls.h"
#include "app/preview/Playback.h"
#include "app/preview/RangeView.h"
#include "app/preview/VideoState.h"

namespace framory {

class RangeFields {
public:
    RangeFields(QWidget& window, MainControls& controls, VideoState& state, RangeView& range, Player& player)
        : window_(window), c_(controls), state_(state), range_(range), player_(player)
    {
    }

    // Shared by both groups: endGroup picks the end fields and the end marker.
    void FieldChanged(QLineEdit* changed, bool endGroup);

private:
    QWidget& window_;
    MainControls& c_;
    VideoState& state_;
    RangeView& range_;
    Player& player_;
};

} // namespace framory

#pragma once
// The output size: the size presets, the width and height fields and the
// proportion lock that makes one follow the other.
#include "app/preview/MainControls.h"
#include "app/preview/VideoState.h"

namespace framory {

class OutputSize {
public:
    OutputSize(MainControls& controls, VideoState& state) : c_(controls), state_(state) {}

    // CheckBox5: the lock takes the fields' ratio, or lets them go apart.
    void ProportionClick();
    // ComboBox2: the preset's size, or the video's for "Original".
    void PresetChosen();
    void WidthChanged();
    void HeightChanged();
    // A key in a size field makes the size a custom one.
    void SizeTyped();
    // A video opened: its size in the fields, locked to its proportions.
    void TakeVideoSize();

    bool ProportionLocked = true;
    double SizeRatio = 0.0;

private:
    MainControls& c_;
    VideoState& state_;
    // One edit of a size field gets at most one answer: while a field's
    // change handler runs, a write back into that field is not taken.
    bool widthChanging_ = false;
    bool heightChanging_ = false;
};

} // namespace framory

#pragma once
// The one place where a run meets the main window: what the run takes from
// it (range, rate, size, filter, effect, the video and its frame clock) and
// what the run leaves in it afterwards.
#include "app/engine/ConversionEngine.h"

class TForm1;

namespace framory {

// The main window's part of a run's settings; the conversion window adds
// the format, its options and the destination.
ConversionSettings SettingsFromMainWindow(const TForm1& f);

// The run's count, last picture time and frame clock, and the save
// parameters it left (a capture writes with them), back into the main window.
void HandBackToMainWindow(TForm1& f, const ConversionSettings& settings, const ConversionResult& result);

} // namespace framory

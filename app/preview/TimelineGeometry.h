#pragma once
// Where the timeline strip and the two range markers sit in the main window.
// The strip's span of usable pixels covers the video's whole length: a frame
// f of n lies at f * span / n from the span's left end, for the fill, for a
// click on the strip and for the markers.
namespace framory::timeline {

// The strip (PaintBox1) and the picture it is painted from (Image1).
inline constexpr int kStripLeft = 274;
inline constexpr int kStripTop = 427;
inline constexpr int kStripWidth = 219;
inline constexpr int kStripHeight = 15;
// The fill's first column inside the strip; a click's x counts from here.
inline constexpr int kFillLeft = 6;
inline constexpr int kSpan = 207;

// The markers (Panel1, Panel2): the start marker's left edge runs from the
// strip's left end, the end marker's up to the span's right end.
inline constexpr int kMarkerTop = 408;
inline constexpr int kMarkerWidth = 11;
inline constexpr int kMarkerHeight = 18;
inline constexpr int kEndMarkerRight = kStripLeft + kSpan;

// The bar between the markers (work_image) starts right of the start marker.
inline constexpr int kWorkBarTop = 415;
inline constexpr int kWorkBarHeight = 4;

} // namespace framory::timeline

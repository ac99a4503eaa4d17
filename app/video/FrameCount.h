#pragma once
// The true number of frames of a video: its packets counted without
// decoding. A container's header and the length times the frame rate are
// only estimates, wrong for a variable rate (a WebM of 30 and then 15 frames
// a second) and often off by one or two for a constant one.
#include <QString>

#include <cstdint>
#include <optional>
#include <stop_token>

namespace framory {

// Opens the file on a reader of its own (any thread; the libraries must be
// loaded) and counts the packets of its first video stream. Nothing when the
// file cannot be read, has no video, or `stop` is requested first.
std::optional<std::int64_t> CountVideoFrames(const QString& fileName, const std::stop_token& stop);

} // namespace framory

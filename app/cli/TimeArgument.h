#pragma once
// Times on the command line: seconds with a fraction ("12", "0.5") or a clock
// reading ("1:30", "00:01:30.250"), as microseconds, the unit every time of
// the video reader is in.
#include <QString>

#include <cstdint>
#include <optional>

namespace framory::cli {

// [[hh:]mm:]ss[.fraction]: minutes and seconds below 60 once a larger field
// stands before them; the fraction is rounded to the microsecond. Nothing for
// a text that is none of these (negative times included) or that lies beyond
// 100000 hours.
std::optional<std::int64_t> ParseTimeArgument(const QString& text);

// "hh:mm:ss.zzz", the way the messages show a time.
QString TimeArgumentText(std::int64_t microseconds);

} // namespace framory::cli

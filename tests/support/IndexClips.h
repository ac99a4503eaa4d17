#pragma once
// The real-encoder index clips of tests/fixtures/make_index_clips.sh: every
// frame shows its own number in 16 light or dark tiles, and NAME.times lists
// the frames' times as the ffmpeg command decodes them.
#include <QFile>
#include <QImage>
#include <QString>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace indexclips {

// The clips whose reading is hard to get right: B-frames in transport and
// program streams with clocks that do not start at 0, an elementary stream
// without a duration, variable frame rates.
inline constexpr const char* kRealEncoderClips[] = {"h264_bframes_offset.ts", "mpeg2_bframes.vob", "mpeg2_bframes.mpg",
                                                    "mpeg2_no_duration.m2v",  "vp9_vfr.webm",      "vp8_vfr.webm"};

// A clip's name as the name of a test case over it ("mpeg2_bframes_vob").
inline std::string CaseName(const ::testing::TestParamInfo<const char*>& info)
{
    std::string name = info.param;
    std::replace(name.begin(), name.end(), '.', '_');
    return name;
}

inline QString Path(const QString& name) { return QStringLiteral(FRAMORY_TEST_DATA_DIR "/index-clips/") + name; }

// Frame times in microseconds from the first frame, in presentation order.
inline std::vector<std::int64_t> Times(const QString& name)
{
    std::vector<std::int64_t> times;
    QFile f(Path(name) + QStringLiteral(".times"));
    if (f.open(QIODevice::ReadOnly))
        for (const QByteArray& line : f.readAll().split('\n'))
            if (!line.trimmed().isEmpty())
                times.push_back(line.trimmed().toLongLong());
    return times;
}

// The frame a picture at time t must come from: the first one at or after
// t, or the last one when t lies past them all.
inline int FirstAtOrAfter(const std::vector<std::int64_t>& times, std::int64_t t)
{
    const auto at = std::lower_bound(times.begin(), times.end(), t);
    return at == times.end() ? int(times.size()) - 1 : int(at - times.begin());
}

// The number a picture shows. `green` gives the green value at (x, y) of a
// picture of width w and height h (any size: the tiles are found by scale).
inline int NumberShown(int w, int h, const std::function<int(int, int)>& green)
{
    int n = 0;
    for (int bit = 0; bit < 16; ++bit) {
        const int x = ((bit % 8) * 16 + 8) * w / 128;
        const int y = ((bit / 8) * 48 + 24) * h / 96;
        if (green(x, y) > 128)
            n |= 1 << bit;
    }
    return n;
}

inline int NumberShown(const QImage& image)
{
    return NumberShown(image.width(), image.height(), [&](int x, int y) { return qGreen(image.pixel(x, y)); });
}

} // namespace indexclips

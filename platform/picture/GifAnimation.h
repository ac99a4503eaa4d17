// An animated GIF built frame by frame and written in one go. Every frame
// gets a delay; the first also carries the looping extension (count 0, for
// ever). At the end the frames are reduced to one palette and optimised:
// each frame after the first is cropped to the rectangle that changed, and
// pixels that did not change inside it become transparent ("Best" also
// keeps the colour on screen where it is already close to the picture, and
// lets the compressor show a close colour where that saves codes).
#pragma once

#include "platform/bitmap/Bitmap.h"
#include "platform/picture/PictureTypes.h"

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace framory {

enum class GifQuality {
    Best,    // one optimal palette shared by all frames (libimagequant)
    General, // the 216-colour web palette, nearest colour
    Good,    // the web palette with Floyd-Steinberg dithering
};

class GifAnimation {
public:
    // "Best" maps without dithering (which costs closeness, and makes the
    // pixels of still areas change from frame to frame) and lets runs of one
    // index go on through grain, up to this squared RGB distance farther than
    // the nearest entry (see SharedPaletteQuantizer).
    static constexpr int kBestRunSlack = 4;
    // A pixel of a "Best" frame keeps the colour already on screen, and is
    // left transparent, while that colour lies within this squared RGB
    // distance of the picture's (about 6 in each channel), or no farther than
    // the frame's own entry.
    static constexpr int kKeepShownDistance = 100;
    // The compressor of a "Best" frame may show at a pixel another entry, or
    // leave it transparent, when that lets one code stand for more pixels
    // and the colour shown lies within this squared RGB distance of the
    // picture's, or no farther than the frame's own entry.
    static constexpr int kLossyCompressionDistance = 50;
    // Grain that changes from frame to frame, on a scene that stays, would
    // redraw pixels over and over, and a colour kept on screen from a grainy
    // picture lies off the scene's own. A "Best" frame is therefore made from
    // its picture with each pixel averaged with the same pixel of up to this
    // many following pictures, for as long as each lies within
    // kSteadyDistance (squared RGB, about 10 in each channel) of it; where
    // the scene moves the following colours lie farther, and the pixel keeps
    // its own. Shown colours then stay within kKeepShownDistance of that mean.
    static constexpr int kSteadyPictures = 2;
    static constexpr int kSteadyDistance = 300;

    explicit GifAnimation(GifQuality quality);
    ~GifAnimation();
    GifAnimation(const GifAnimation&) = delete;
    GifAnimation& operator=(const GifAnimation&) = delete;

    // GIF delays count hundredths of a second: milliseconds / 10, truncated
    // (50 -> 5, 55 -> 5, 5 -> 0); negative delays count as 0.
    static int delayHundredths(int milliseconds);

    // Adds the picture as the next frame, shown for delayMs. The first frame
    // fixes the animation's size; a frame of another size is refused with
    // std::invalid_argument and the animation stays as it was. "Best" keeps
    // the 24-bit pictures until save() and counts their colours for the
    // shared palette on a thread of its own meanwhile; the web-palette
    // qualities keep only one palette index per pixel.
    void addFrame(const Bitmap& picture, int delayMs);

    int frameCount() const;
    int width() const { return m_width; }
    int height() const { return m_height; }
    GifQuality quality() const { return m_quality; }

    // Called with (frame index, frame count) while save() prepares frames.
    void setProgress(std::function<void(int, int)> progress) { m_progress = std::move(progress); }

    // Reduces, optimises and writes the animation. The file is complete or
    // absent; failures give the reason. The frames are consumed.
    SaveResult save(const std::string& path);

private:
    struct Pending {
        Bitmap picture; // 24-bit for "Best", palette indices otherwise
        int delay = 0;
    };
    class HistogramFeeder;
    SaveResult saveSharedPalette(const std::string& path);
    SaveResult saveWebPalette(const std::string& path);
    GifQuality m_quality;
    int m_width = 0;
    int m_height = 0;
    std::deque<Pending> m_frames;              // a deque: the feeder reads pictures in place while more arrive
    std::unique_ptr<HistogramFeeder> m_feeder; // "Best": counts colours while pictures arrive
    std::function<void(int, int)> m_progress;
};

} // namespace framory

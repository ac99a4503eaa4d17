#include "platform/picture/GifAnimation.h"

#include "platform/picture/AtomicFile.h"
#include "platform/picture/GifEncoder.h"
#include "platform/picture/GifLzw.h"
#include "platform/picture/Palette.h"
#include "platform/picture/PixelFormat.h"

#include <algorithm>
#include <array>
#include <numeric>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace framory {

// Adds the pictures of a "Best" animation to the shared palette's colour
// histogram on a thread of its own, in the order they were added, while the
// next pictures are being decoded; save() then only waits for the last one.
class GifAnimation::HistogramFeeder {
public:
    HistogramFeeder() : m_thread([this] { run(); }) {}
    ~HistogramFeeder()
    {
        {
            std::lock_guard lock(m_mutex);
            m_closing = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }
    HistogramFeeder(const HistogramFeeder&) = delete;
    HistogramFeeder& operator=(const HistogramFeeder&) = delete;

    // The picture must stay where it is until finish() returns.
    void add(const Bitmap* picture)
    {
        {
            std::lock_guard lock(m_mutex);
            m_queue.push_back(picture);
        }
        m_wake.notify_one();
    }

    // Waits until every added picture is counted; rethrows the first failure.
    SharedPaletteQuantizer& finish()
    {
        std::unique_lock lock(m_mutex);
        m_idle.wait(lock, [&] { return m_queue.empty(); });
        if (m_error)
            std::rethrow_exception(m_error);
        return m_quantizer;
    }

private:
    void run()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [&] { return m_closing || !m_queue.empty(); });
            if (m_closing)
                return;
            const Bitmap* picture = m_queue.front();
            const bool failedBefore = static_cast<bool>(m_error);
            lock.unlock();
            std::exception_ptr error;
            if (!failedBefore) {
                try {
                    m_quantizer.addPicture(*picture);
                } catch (...) {
                    error = std::current_exception();
                }
            }
            lock.lock();
            if (error)
                m_error = error;
            m_queue.pop_front(); // taken off only when counted, so finish() waits for it
            if (m_queue.empty())
                m_idle.notify_all();
        }
    }

    // 255 colours keep one index free for the merged, unchanged pixels.
    SharedPaletteQuantizer m_quantizer{255, false, kBestRunSlack};
    std::mutex m_mutex;
    std::condition_variable m_wake, m_idle;
    std::deque<const Bitmap*> m_queue;
    std::exception_ptr m_error;
    bool m_closing = false;
    std::thread m_thread; // last: starts once everything above is made
};

namespace {

// One palette for all frames leaves index `transparent` free; frames after
// the first are cropped to what changed and unchanged pixels are merged into
// that index.
GifFrame optimisedFrame(const Bitmap& full, const Bitmap* previous, int transparent)
{
    GifFrame frame;
    if (!previous) {
        frame.indices = full;
        return frame;
    }
    const int w = full.width(), h = full.height();
    int left = w, right = -1, top = h, bottom = -1;
    for (int y = 0; y < h; ++y) {
        // A row's first and last change are all the rectangle needs of it.
        const std::uint8_t* a = full.scanLine(y);
        const std::uint8_t* b = previous->scanLine(y);
        const int first = static_cast<int>(std::mismatch(a, a + w, b).first - a);
        if (first == w)
            continue;
        int last = w - 1;
        while (a[last] == b[last])
            --last;
        left = std::min(left, first);
        right = std::max(right, last);
        top = std::min(top, y);
        bottom = y;
    }
    if (right < 0) { // nothing changed: one transparent pixel keeps the timing
        frame.indices = Bitmap(1, 1, 8);
        frame.indices.scanLine(0)[0] = static_cast<std::uint8_t>(transparent);
        frame.transparentIndex = transparent;
        return frame;
    }
    frame.left = left;
    frame.top = top;
    frame.indices = Bitmap(right - left + 1, bottom - top + 1, 8);
    bool merged = false;
    for (int y = top; y <= bottom; ++y) {
        const std::uint8_t* a = full.scanLine(y);
        const std::uint8_t* b = previous->scanLine(y);
        std::uint8_t* d = frame.indices.scanLine(y - top);
        for (int x = left; x <= right; ++x) {
            const bool same = a[x] == b[x];
            d[x - left] = same ? static_cast<std::uint8_t>(transparent) : a[x];
            merged |= same;
        }
    }
    if (merged)
        frame.transparentIndex = transparent;
    return frame;
}

// Pixels whose colour on screen is already close to the picture's keep what
// is shown, and the frame leaves them transparent: grain that changes from
// frame to frame would otherwise redraw nearly every pixel of every frame. A
// pixel keeps the shown entry while it lies within `slack` (squared RGB
// distance) of the picture's colour or no farther than the frame's own entry,
// so no pixel ever drifts farther from its picture than that. The distances
// measured go to `distances`, for the frame's latitude.
void keepShownWhereClose(Bitmap& mapped,
                         const Bitmap& picture,
                         const Bitmap& shown,
                         const std::vector<PaletteEntry>& palette,
                         int slack,
                         ScreenDistances& distances)
{
    std::array<int, 256> red{}, green{}, blue{};
    for (std::size_t i = 0; i < std::min<std::size_t>(palette.size(), 256); ++i) {
        red[i] = redOf(palette[i]);
        green[i] = greenOf(palette[i]);
        blue[i] = blueOf(palette[i]);
    }
    const auto distance = [&](const std::uint8_t* p, int index) {
        const int db = p[0] - blue[index], dg = p[1] - green[index], dr = p[2] - red[index];
        return db * db + dg * dg + dr * dr;
    };
    const std::size_t count = static_cast<std::size_t>(mapped.width()) * mapped.height();
    distances.width = mapped.width();
    distances.shown.resize(count);
    distances.planned.resize(count);
    int* shownDistance = distances.shown.data();
    int* plannedDistance = distances.planned.data();
    // Both distances for every pixel and a select: whether a grainy pixel
    // changed is a branch the processor guesses wrong half of the time.
    for (int y = 0; y < mapped.height(); ++y) {
        std::uint8_t* m = mapped.scanLine(y);
        const std::uint8_t* s = shown.scanLine(y);
        const std::uint8_t* p = picture.scanLine(y);
        for (int x = 0; x < mapped.width(); ++x, p += 3) {
            const int toShown = distance(p, s[x]), toMapped = distance(p, m[x]);
            const bool keep = toShown <= std::max(toMapped, slack);
            m[x] = keep ? s[x] : m[x];
            *shownDistance++ = toShown;
            *plannedDistance++ = keep ? toShown : toMapped;
        }
    }
}

// The frame's pixels compressed with latitude: where another index, or the
// colour on screen, lies within `slack` of the picture (or no farther than
// the planned index), the compressor may take it to let a code stand for a
// longer string. The frame's indices become what the file shows. `known`:
// the distances keepShownWhereClose measured, for a frame over the screen.
void compressWithLatitude(GifFrame& frame,
                          const Bitmap& picture,
                          const Bitmap* shown,
                          const std::vector<PaletteEntry>& colours,
                          int transparent,
                          int slack,
                          int codeSize,
                          const ScreenDistances* known)
{
    const PixelLatitude latitude(frame.indices, frame.left, frame.top, picture, shown, colours,
                                 shown ? transparent : -1, slack, known);
    frame.lzw = compressLzw(frame.indices, codeSize, &latitude);
    if (shown)
        frame.transparentIndex = transparent; // the compressor may have let the screen show through anywhere
}

// What the screen shows after the frame: its pixels, except the transparent ones.
void drawOnScreen(Bitmap& screen, const GifFrame& frame)
{
    for (int y = 0; y < frame.indices.height(); ++y) {
        const std::uint8_t* from = frame.indices.scanLine(y);
        std::uint8_t* to = screen.scanLine(frame.top + y) + frame.left;
        for (int x = 0; x < frame.indices.width(); ++x)
            to[x] = from[x] != frame.transparentIndex ? from[x] : to[x];
    }
}

// Colour-map optimisation: entries no frame shows are dropped and the rest
// sorted by how often they are seen, so the table is as small as it can be.
void optimiseColourMap(std::vector<GifFrame>& frames, std::vector<PaletteEntry>& palette, int& transparent)
{
    std::vector<std::uint64_t> uses(256, 0);
    for (const GifFrame& f : frames)
        for (int y = 0; y < f.indices.height(); ++y) {
            const std::uint8_t* p = f.indices.scanLine(y);
            for (int x = 0; x < f.indices.width(); ++x)
                if (p[x] != f.transparentIndex)
                    ++uses[p[x]];
        }
    std::vector<int> order(palette.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return uses[a] > uses[b]; });
    std::vector<std::uint8_t> newIndex(256, 0);
    std::vector<PaletteEntry> optimised;
    for (const int old : order)
        if (uses[old] > 0) {
            newIndex[old] = static_cast<std::uint8_t>(optimised.size());
            optimised.push_back(palette[old]);
        }
    if (optimised.empty())
        optimised.push_back(palette.empty() ? 0 : palette[0]);
    const int newTransparent = static_cast<int>(optimised.size());
    newIndex[transparent] = static_cast<std::uint8_t>(newTransparent);
    for (GifFrame& f : frames) {
        for (int y = 0; y < f.indices.height(); ++y) {
            std::uint8_t* p = f.indices.scanLine(y);
            for (int x = 0; x < f.indices.width(); ++x)
                p[x] = newIndex[p[x]];
        }
        if (f.transparentIndex >= 0)
            f.transparentIndex = newTransparent;
    }
    palette = std::move(optimised);
    transparent = newTransparent;
}

// Grain that changes from frame to frame where the scene stays is taken out
// before a picture is mapped (see kSteadyPictures): each pixel becomes the
// mean of its colour in this picture and the next ones for as long as they
// stay close to it. Where the scene changes the next colours lie far away,
// and the pixel keeps its own.
// 65536 / n, rounded up: (s * kReciprocal[n]) >> 16 is s / n for every sum s
// of up to four 8-bit colours (n at most 4, s far below 65536 / (n - 1)).
constexpr std::array<std::uint32_t, 5> kReciprocal{0, 65536, 32768, 21846, 16384};
static_assert(GifAnimation::kSteadyPictures + 1 < static_cast<int>(kReciprocal.size()));

Bitmap steadyPicture(const std::vector<Bitmap>& pictures, int i)
{
    const Bitmap& picture = pictures[i];
    const int w = picture.width();
    Bitmap steady(w, picture.height(), 24);
    const int following = std::min<int>(static_cast<int>(pictures.size()) - 1 - i, GifAnimation::kSteadyPictures);
    std::array<const std::uint8_t*, GifAnimation::kSteadyPictures> next{};
    for (int y = 0; y < picture.height(); ++y) {
        const std::uint8_t* p = picture.scanLine(y);
        for (int j = 0; j < following; ++j)
            next[j] = pictures[i + 1 + j].scanLine(y);
        std::uint8_t* out = steady.scanLine(y);
        // Pixel by pixel with the sums in registers: most pixels stop at the
        // first following picture where the scene moves, or take them all
        // where it stays, so the branch is mostly guessed right.
        for (int x = 0; x < w * 3; x += 3) {
            int blue = p[x], green = p[x + 1], red = p[x + 2], count = 1;
            for (int j = 0; j < following; ++j) {
                const std::uint8_t* q = next[j] + x;
                const int d0 = q[0] - p[x], d1 = q[1] - p[x + 1], d2 = q[2] - p[x + 2];
                if (d0 * d0 + d1 * d1 + d2 * d2 > GifAnimation::kSteadyDistance)
                    break;
                blue += q[0];
                green += q[1];
                red += q[2];
                ++count;
            }
            // The rounded mean by a multiplication: a division per channel
            // would cost more than all the rest.
            const std::uint32_t reciprocal = kReciprocal[count], half = static_cast<std::uint32_t>(count / 2);
            out[x] = static_cast<std::uint8_t>((static_cast<std::uint32_t>(blue) + half) * reciprocal >> 16);
            out[x + 1] = static_cast<std::uint8_t>((static_cast<std::uint32_t>(green) + half) * reciprocal >> 16);
            out[x + 2] = static_cast<std::uint8_t>((static_cast<std::uint32_t>(red) + half) * reciprocal >> 16);
        }
    }
    return steady;
}

// Maps the pictures to the shared palette on every core and hands the frames
// out in order, each as soon as it is mapped, so that the file is written
// beside the mapping. The caller's thread maps pictures too while it waits.
// Each frame depends on its picture and the following ones alone: the frames
// are the same whatever the order in which the threads finish.
class ParallelRemap {
public:
    ParallelRemap(SharedPaletteQuantizer& shared, std::vector<Bitmap>& pictures)
        : m_shared(shared),
          m_pictures(pictures),
          m_mapped(pictures.size()),
          m_steady(pictures.size()),
          m_done(pictures.size(), false),
          m_errors(pictures.size())
    {
        m_shared.palette(); // made once, before any thread maps against it
        const int count = static_cast<int>(pictures.size());
        const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
        const int helpers = std::clamp(cores - 1, 0, std::min(7, count - 1));
        m_helpers.reserve(helpers);
        for (int t = 0; t < helpers; ++t)
            m_helpers.emplace_back([this] {
                while (mapNext()) {
                }
            });
    }
    ~ParallelRemap()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true; // the helpers stop at their next picture
        }
        m_helpers.clear(); // joins them
    }
    ParallelRemap(const ParallelRemap&) = delete;
    ParallelRemap& operator=(const ParallelRemap&) = delete;

    // Frame i, taken in order 0, 1, 2, ...; rethrows the failure to map it.
    // A failure stops the mapping of pictures not yet started; all of them
    // come after the failed frame, so the caller meets the failure first.
    // It is mapped from its picture steadied over the following ones
    // (steadyPicture), which takeSteady(i) then hands over.
    Bitmap take(int i)
    {
        while (!isDone(i) && mapNext()) {
        }
        std::unique_lock lock(m_mutex);
        m_doneChanged.wait(lock, [&] { return m_done[i]; }); // being mapped on another thread
        if (m_errors[i])
            std::rethrow_exception(m_errors[i]);
        return std::move(m_mapped[i]);
    }
    // The steadied picture frame i was mapped from, after take(i).
    Bitmap takeSteady(int i)
    {
        std::lock_guard lock(m_mutex);
        return std::move(m_steady[i]);
    }

private:
    bool isDone(int i)
    {
        std::lock_guard lock(m_mutex);
        return m_done[i];
    }

    // Claims the next picture and maps it; false when none is left.
    bool mapNext()
    {
        int i;
        {
            std::lock_guard lock(m_mutex);
            if (m_stopping || m_next >= static_cast<int>(m_pictures.size()))
                return false;
            i = m_next++;
        }
        Bitmap mapped, steady;
        std::exception_ptr error;
        try {
            steady = steadyPicture(m_pictures, i);
            mapped = m_shared.remap(steady);
        } catch (...) {
            error = std::current_exception();
        }
        {
            std::lock_guard lock(m_mutex);
            m_mapped[i] = std::move(mapped);
            m_steady[i] = std::move(steady);
            m_errors[i] = error;
            m_done[i] = true;
            m_stopping |= error != nullptr;
        }
        m_doneChanged.notify_all();
        return true;
    }

    SharedPaletteQuantizer& m_shared;
    std::vector<Bitmap>& m_pictures;
    std::vector<Bitmap> m_mapped, m_steady;
    std::vector<bool> m_done;
    std::vector<std::exception_ptr> m_errors;
    std::mutex m_mutex;
    std::condition_variable m_doneChanged;
    int m_next = 0;
    bool m_stopping = false;
    std::vector<std::jthread> m_helpers; // last: they use everything above
};

} // namespace

GifAnimation::GifAnimation(GifQuality quality) : m_quality(quality) {}

GifAnimation::~GifAnimation() = default;

int GifAnimation::delayHundredths(int milliseconds) { return std::clamp(milliseconds / 10, 0, 0xFFFF); }

int GifAnimation::frameCount() const { return static_cast<int>(m_frames.size()); }

void GifAnimation::addFrame(const Bitmap& picture, int delayMs)
{
    if (picture.isEmpty())
        throw std::invalid_argument("an animation frame cannot be empty");
    if (!m_frames.empty() && (picture.width() != m_width || picture.height() != m_height))
        throw std::invalid_argument("every animation frame must have the size of the first");
    Pending pending;
    pending.delay = delayHundredths(delayMs);
    switch (m_quality) {
    case GifQuality::Best: pending.picture = picture.bitsPerPixel() == 24 ? picture : toBgr24(picture); break;
    case GifQuality::General: pending.picture = mapToPalette(picture, webPalette(), Dither::Nearest); break;
    case GifQuality::Good: pending.picture = mapToPalette(picture, webPalette(), Dither::FloydSteinberg); break;
    }
    m_width = picture.width();
    m_height = picture.height();
    if (m_quality == GifQuality::Best && !m_feeder)
        m_feeder = std::make_unique<HistogramFeeder>();
    m_frames.push_back(std::move(pending));
    if (m_feeder)
        m_feeder->add(&m_frames.back().picture);
}

SaveResult GifAnimation::save(const std::string& path)
{
    if (m_frames.empty())
        return SaveResult::failure("the animation has no frames");
    const SaveResult saved = m_quality == GifQuality::Best ? saveSharedPalette(path) : saveWebPalette(path);
    m_feeder.reset();
    m_frames.clear();
    return saved;
}

// The shared palette is made from every picture's colours; then the frames
// are mapped to it on every core and written in order as they come.
SaveResult GifAnimation::saveSharedPalette(const std::string& path)
{
    SharedPaletteQuantizer* shared = nullptr;
    std::vector<PaletteEntry> table;
    try {
        shared = &m_feeder->finish();
        table = shared->palette();
    } catch (const std::exception& e) {
        return SaveResult::failure(e.what());
    }
    // The free index for transparency must exist in the written table.
    const int transparent = static_cast<int>(table.size());
    table.resize(transparent + 1, 0);
    std::vector<Bitmap> pictures;
    pictures.reserve(m_frames.size());
    for (Pending& p : m_frames)
        pictures.push_back(std::move(p.picture));
    return writeAtomically(path, [&](const std::string& temp) {
        GifStream writer(temp, m_width, m_height, table);
        ParallelRemap mapping(*shared, pictures);
        const int count = frameCount();
        Bitmap shown;              // the indices on screen
        ScreenDistances distances; // of the picture to the screen and to the frame, kept from frame to frame
        const std::vector<PaletteEntry> colours(table.begin(), table.begin() + transparent);
        for (int i = 0; i < count; ++i) {
            Bitmap current = mapping.take(i);
            const Bitmap target = mapping.takeSteady(i); // what the frame stands for
            if (i > 0) {
                keepShownWhereClose(current, target, shown, table, kKeepShownDistance, distances);
                pictures[i - 1] = Bitmap{}; // no longer needed
            }
            GifFrame frame = optimisedFrame(current, i == 0 ? nullptr : &shown, transparent);
            compressWithLatitude(frame, target, i == 0 ? nullptr : &shown, colours, transparent,
                                 kLossyCompressionDistance, writer.codeSize(), i == 0 ? nullptr : &distances);
            frame.delayHundredths = m_frames[i].delay;
            frame.graphicControl = true;
            frame.loopExtension = i == 0;
            writer.add(frame);
            if (i == 0)
                shown = std::move(frame.indices);
            else
                drawOnScreen(shown, frame);
            if (m_progress)
                m_progress(i, count);
        }
        writer.finish();
    });
}

// The web palette's frames are already mapped; the colour map keeps only the
// colours they show, so every frame is made before the file is written.
SaveResult GifAnimation::saveWebPalette(const std::string& path)
{
    std::vector<PaletteEntry> palette = webPalette();
    std::vector<GifFrame> frames;
    int transparent = static_cast<int>(palette.size());
    try {
        const int count = frameCount();
        frames.reserve(m_frames.size());
        for (int i = 0; i < count; ++i) {
            if (m_progress)
                m_progress(i, count);
            GifFrame frame =
                optimisedFrame(m_frames[i].picture, i == 0 ? nullptr : &m_frames[i - 1].picture, transparent);
            frame.delayHundredths = m_frames[i].delay;
            frame.graphicControl = true;
            frame.loopExtension = i == 0;
            frames.push_back(std::move(frame));
        }
        m_frames.clear();
        optimiseColourMap(frames, palette, transparent);
    } catch (const std::exception& e) {
        return SaveResult::failure(e.what());
    }
    // The free index for transparency must exist in the written table.
    std::vector<PaletteEntry> table = palette;
    if (static_cast<int>(table.size()) <= transparent)
        table.resize(transparent + 1, 0);
    return writeAtomically(path, [&](const std::string& temp) { encodeGif(temp, m_width, m_height, table, frames); });
}

} // namespace framory

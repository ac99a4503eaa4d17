#include "platform/picture/Palette.h"

#include "platform/picture/PixelFormat.h"

#include <libimagequant.h>
#include <omp.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_map>

namespace framory {
namespace {

struct DiffusionTap {
    int dx, dy, weight;
};
constexpr std::array<DiffusionTap, 4> kFloydSteinberg{{{1, 0, 7}, {-1, 1, 3}, {0, 1, 5}, {1, 1, 1}}};
constexpr int kFloydSteinbergSum = 16;
constexpr std::array<DiffusionTap, 12> kStucki{{{1, 0, 8},
                                                {2, 0, 4},
                                                {-2, 1, 2},
                                                {-1, 1, 4},
                                                {0, 1, 8},
                                                {1, 1, 4},
                                                {2, 1, 2},
                                                {-2, 2, 1},
                                                {-1, 2, 2},
                                                {0, 2, 4},
                                                {1, 2, 2},
                                                {2, 2, 1}}};
constexpr int kStuckiSum = 42;

template <typename Taps>
void spread(std::vector<std::vector<int>>& rows, int width, int x, int error, const Taps& taps, int sum)
{
    for (const auto& t : taps) {
        const int nx = x + t.dx;
        if (nx < 0 || nx >= width || t.dy >= static_cast<int>(rows.size()))
            continue;
        rows[t.dy][nx] += error * t.weight / sum;
    }
}

Bitmap monochromeBitmap(int width, int height)
{
    Bitmap out(width, height, 1);
    out.palette() = {0x000000, 0xFFFFFF};
    return out;
}

// The nearest-colour search runs eight palette entries at a time on
// processors that can, chosen when the program starts.
#if defined(__x86_64__) && defined(__GNUC__)
#define FRAMORY_WIDE_VECTORS __attribute__((target_clones("avx2", "default")))
#else
#define FRAMORY_WIDE_VECTORS
#endif

// The answers of a large job, kept for the colours met: the colour cube is
// cut into blocks of 4 x 4 x 4 colours, and a block's cells are taken from
// a reserve, in the order blocks are first met, only then. Close colours
// share a block, so a palette's answers for a series of 640 x 360 video
// pictures take 1 to 8 MB where a byte for each of the 16.7 million colours
// touched up to 16 MB of pages (and a series holds several palettes at
// once), and the answers asked most often stay in the processor's cache.
// Several threads may ask at once: a block is claimed with one atomic
// exchange, a cell is read only once its bit says it was written, and an
// answer depends only on the colour, so two threads writing one cell write
// the same value.
class AnswerBlocks {
public:
    AnswerBlocks()
        : m_blocks(std::make_unique_for_overwrite<Block[]>(kReserve)),
          m_blockOf(std::make_unique<std::uint32_t[]>(kBlocks))
    {
    }
    // Forgets every answer, keeping the memory.
    void clear()
    {
        std::fill_n(m_blockOf.get(), kBlocks, 0u);
        m_claimed.store(0, std::memory_order_relaxed);
    }

    // The answer for (r, g, b), searched with `search` the first time.
    template <typename Search>
    int answer(int r, int g, int b, const Search& search)
    {
        constexpr int kFar = 8 - kSideBits; // bits of a channel that choose the block
        constexpr int kNear = (1 << kSideBits) - 1;
        Block* block = blockOf(
            static_cast<std::uint32_t>((r >> kSideBits) << (2 * kFar) | (g >> kSideBits) << kFar | (b >> kSideBits)));
        if (!block) // the reserve ran out: answers are searched every time
            return search(r, g, b);
        const unsigned cell =
            static_cast<unsigned>((r & kNear) << (2 * kSideBits) | (g & kNear) << kSideBits | (b & kNear));
        std::atomic_ref<std::uint64_t> word(block->known[cell >> 6]);
        const std::uint64_t bit = std::uint64_t{1} << (cell & 63);
        if (word.load(std::memory_order_acquire) & bit)
            return std::atomic_ref(block->answer[cell]).load(std::memory_order_relaxed);
        const int best = search(r, g, b);
        std::atomic_ref(block->answer[cell]).store(static_cast<std::uint8_t>(best), std::memory_order_relaxed);
        word.fetch_or(bit, std::memory_order_release);
        return best;
    }

private:
    // A block is 4 colours along each channel: video pictures' grain spreads
    // their colours thinly, and smaller blocks hold fewer cells never asked.
    static constexpr int kSideBits = 2;
    static constexpr int kCells = 1 << (3 * kSideBits);
    struct Block {
        std::uint64_t
            known[(kCells + 63) / 64]; // a bit for each cell written; read and written through std::atomic_ref
        std::uint8_t answer[kCells];
    };
    static constexpr std::uint32_t kBlocks = std::uint32_t{1} << (3 * (8 - kSideBits));
    // Threads that meet a new block at the same moment each claim cells, and
    // all but one give theirs up: the reserve has room for such losses.
    static constexpr std::uint32_t kReserve = kBlocks + 1024;

    Block* blockOf(std::uint32_t key)
    {
        std::atomic_ref<std::uint32_t> slot(m_blockOf[key]); // the block's place in the reserve, plus one
        if (const std::uint32_t known = slot.load(std::memory_order_acquire))
            return &m_blocks[known - 1];
        if (m_claimed.load(std::memory_order_relaxed) >= kReserve)
            return nullptr;
        const std::uint32_t mine = m_claimed.fetch_add(1, std::memory_order_relaxed);
        if (mine >= kReserve)
            return nullptr;
        Block& block = m_blocks[mine];
        for (std::uint64_t& word : block.known)
            std::atomic_ref(word).store(0, std::memory_order_relaxed);
        std::uint32_t taken = 0;
        if (slot.compare_exchange_strong(taken, mine + 1, std::memory_order_acq_rel, std::memory_order_acquire))
            return &block;
        return &m_blocks[taken - 1];
    }

    std::unique_ptr<Block[]> m_blocks;          // untouched until claimed
    std::unique_ptr<std::uint32_t[]> m_blockOf; // read and written through std::atomic_ref
    std::atomic<std::uint32_t> m_claimed{0};
};

// Finds the nearest palette entry by squared RGB distance, remembering
// answers: in blocks over the colour cube for large jobs, in a hash map for
// small ones. The blocks may be asked from several threads at once (the
// frames of an animation are mapped in parallel).
class NearestColour {
public:
    NearestColour(const std::vector<PaletteEntry>& palette, bool large, std::unique_ptr<AnswerBlocks> spare = nullptr)
        : m_palette(palette)
    {
        m_web = palette == webPalette();
        // Entries past the palette lie so far away that no colour is ever
        // nearest to them.
        m_red.fill(kNowhere);
        m_green.fill(kNowhere);
        m_blue.fill(kNowhere);
        for (std::size_t i = 0; i < std::min<std::size_t>(palette.size(), 256); ++i) {
            m_red[i] = redOf(palette[i]);
            m_green[i] = greenOf(palette[i]);
            m_blue[i] = blueOf(palette[i]);
        }
        if (large && !m_web) {
            // The memory of the series' last palette, once no picture is
            // mapped with it any more, serves again: its pages are already
            // the program's, where fresh memory is handed over page by page.
            if (spare)
                spare->clear();
            m_answers = spare ? std::move(spare) : std::make_unique<AnswerBlocks>();
        }
    }
    // Gives up the memory of the answers; the object must not be asked again.
    std::unique_ptr<AnswerBlocks> releaseMemory() { return std::move(m_answers); }
    int operator()(int r, int g, int b)
    {
        r = std::clamp(r, 0, 255);
        g = std::clamp(g, 0, 255);
        b = std::clamp(b, 0, 255);
        if (m_web) // the web palette is a uniform cube: each channel rounds on its own
            return ((r + 25) / 51) * 36 + ((g + 25) / 51) * 6 + (b + 25) / 51;
        if (m_answers)
            return m_answers->answer(r, g, b,
                                     [this](int red, int green, int blue) { return search(red, green, blue); });
        const PaletteEntry key = rgbOf(r, g, b);
        if (auto it = m_cache.find(key); it != m_cache.end())
            return it->second;
        const int best = search(r, g, b);
        if (m_cache.size() < (1u << 18))
            m_cache.emplace(key, best);
        return best;
    }

private:
    FRAMORY_WIDE_VECTORS int search(int r, int g, int b) const
    {
        if (!m_palette.empty() && m_palette.size() <= 256) {
            // The distance and the index in one word: the smallest word is
            // the nearest entry, the first one of equals, and a plain minimum
            // over a table of fixed length is a loop the compiler runs
            // several entries at a time.
            std::uint32_t best = UINT32_MAX;
            for (std::size_t i = 0; i < m_red.size(); ++i) {
                const std::int32_t dr = r - m_red[i], dg = g - m_green[i], db = b - m_blue[i];
                const auto key =
                    static_cast<std::uint32_t>(dr * dr + dg * dg + db * db) << 8 | static_cast<std::uint32_t>(i);
                best = std::min(best, key);
            }
            return static_cast<int>(best & 0xFF);
        }
        int best = 0;
        long bestDistance = -1;
        for (std::size_t i = 0; i < m_palette.size(); ++i) {
            const long dr = r - redOf(m_palette[i]), dg = g - greenOf(m_palette[i]), db = b - blueOf(m_palette[i]);
            const long d = dr * dr + dg * dg + db * db;
            if (bestDistance < 0 || d < bestDistance) {
                bestDistance = d;
                best = static_cast<int>(i);
            }
        }
        return best;
    }

    const std::vector<PaletteEntry>& m_palette;
    // 3 * 1000 * 1000 shifted by 8 still fits in 32 bits.
    static constexpr std::int32_t kNowhere = 1000;
    std::array<std::int32_t, 256> m_red, m_green, m_blue;
    bool m_web = false;
    std::unordered_map<PaletteEntry, int> m_cache;
    std::unique_ptr<AnswerBlocks> m_answers;
};

Bitmap mapWith(NearestColour& nearest, const Bitmap& pic, const std::vector<PaletteEntry>& palette, Dither dither);

// Distinct colours of a 24-bit picture, or false when there are more than max.
bool distinctColours(const Bitmap& pic, std::size_t max, std::unordered_map<PaletteEntry, int>& found)
{
    found.clear();
    PaletteEntry last = 0xFFFFFFFFu;
    for (int y = 0; y < pic.height(); ++y) {
        const std::uint8_t* p = pic.scanLine(y);
        for (int x = 0; x < pic.width(); ++x, p += 3) {
            const PaletteEntry c = rgbOf(p[2], p[1], p[0]);
            if (c == last)
                continue;
            last = c;
            if (found.emplace(c, static_cast<int>(found.size())).second && found.size() > max)
                return false;
        }
    }
    return true;
}

// A 24-bit picture of no more than maxColours colours as a palette picture
// of exactly those colours; false for a picture with more.
bool withExactColours(const Bitmap& pic, int maxColours, Bitmap& out)
{
    std::unordered_map<PaletteEntry, int> colours;
    if (!distinctColours(pic, static_cast<std::size_t>(maxColours), colours))
        return false;
    out = Bitmap(pic.width(), pic.height(), 8);
    out.palette().resize(colours.size());
    for (const auto& [colour, index] : colours)
        out.palette()[index] = colour;
    for (int y = 0; y < pic.height(); ++y) {
        const std::uint8_t* p = pic.scanLine(y);
        std::uint8_t* o = out.scanLine(y);
        for (int x = 0; x < pic.width(); ++x, p += 3)
            o[x] = static_cast<std::uint8_t>(colours[rgbOf(p[2], p[1], p[0])]);
    }
    return true;
}

Bitmap repack(const Bitmap& indexed, int depth)
{
    if (indexed.bitsPerPixel() == depth)
        return indexed;
    Bitmap out(indexed.width(), indexed.height(), depth);
    out.palette() = indexed.palette();
    for (int y = 0; y < indexed.height(); ++y)
        for (int x = 0; x < indexed.width(); ++x)
            setPaletteIndex(out, x, y, paletteIndexAt(indexed, x, y));
    return out;
}

void bgrRowToRgba(liq_color rowOut[], int row, int width, void* user)
{
    const auto* pic = static_cast<const Bitmap*>(user);
    const std::uint8_t* p = pic->scanLine(row);
    for (int x = 0; x < width; ++x, p += 3)
        rowOut[x] = liq_color{p[2], p[1], p[0], 255};
}

struct LiqAttr {
    liq_attr* attr;
    // Speed 5 suits one picture of a series; the shared palette of an
    // animation is made once and can afford the slower, finer search.
    LiqAttr(int maxColours, int speed) : attr(liq_attr_create())
    {
        if (!attr)
            throw std::runtime_error("colour quantiser could not start");
        liq_set_max_colors(attr, std::clamp(maxColours, 2, 256));
        liq_set_speed(attr, speed);
    }
    ~LiqAttr() { liq_attr_destroy(attr); }
};

liq_image* liqImageOf(liq_attr* attr, const Bitmap& pic24)
{
    liq_image* image =
        liq_image_create_custom(attr, bgrRowToRgba, const_cast<Bitmap*>(&pic24), pic24.width(), pic24.height(), 0);
    if (!image)
        throw std::runtime_error("colour quantiser refused the picture");
    return image;
}

Bitmap writeRemapped(liq_result* result, liq_image* image, const Bitmap& pic24)
{
    Bitmap out(pic24.width(), pic24.height(), 8);
    std::vector<unsigned char*> rows(pic24.height());
    for (int y = 0; y < pic24.height(); ++y)
        rows[y] = out.scanLine(y);
    if (liq_write_remapped_image_rows(result, image, rows.data()) != LIQ_OK)
        throw std::runtime_error("colour quantiser could not map the picture");
    const liq_palette* pal = liq_get_palette(result);
    out.palette().clear();
    for (unsigned i = 0; i < pal->count; ++i)
        out.palette().push_back(rgbOf(pal->entries[i].r, pal->entries[i].g, pal->entries[i].b));
    return out;
}

} // namespace

const std::vector<PaletteEntry>& webPalette()
{
    static const std::vector<PaletteEntry> palette = [] {
        std::vector<PaletteEntry> p;
        for (int r = 0; r < 6; ++r)
            for (int g = 0; g < 6; ++g)
                for (int b = 0; b < 6; ++b)
                    p.push_back(rgbOf(r * 51, g * 51, b * 51));
        return p;
    }();
    return palette;
}

Bitmap reduceToMonochrome(const Bitmap& picture, Dither dither)
{
    const Bitmap converted = picture.bitsPerPixel() == 24 ? Bitmap{} : toBgr24(picture);
    const Bitmap& pic = picture.bitsPerPixel() == 24 ? picture : converted;
    const int w = pic.width(), h = pic.height();
    Bitmap out = monochromeBitmap(w, h);
    // Grey levels scaled by 3 keep the equal-weight mean exact: white above 382.
    std::vector<std::vector<int>> err(3, std::vector<int>(w, 0));
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* p = pic.scanLine(y);
        for (int x = 0; x < w; ++x, p += 3) {
            const int level = p[0] + p[1] + p[2] + (dither == Dither::Nearest ? 0 : err[0][x]);
            const bool white = level > 382;
            if (white)
                setPaletteIndex(out, x, y, 1);
            if (dither == Dither::Nearest)
                continue;
            const int error = level - (white ? 765 : 0);
            if (dither == Dither::Stucki)
                spread(err, w, x, error, kStucki, kStuckiSum);
            else
                spread(err, w, x, error, kFloydSteinberg, kFloydSteinbergSum);
        }
        std::rotate(err.begin(), err.begin() + 1, err.end());
        std::fill(err.back().begin(), err.back().end(), 0);
    }
    return out;
}

Bitmap mapToPalette(const Bitmap& picture, const std::vector<PaletteEntry>& palette, Dither dither)
{
    if (palette.empty() || palette.size() > 256)
        throw std::invalid_argument("a palette needs 1 to 256 entries");
    const Bitmap converted = picture.bitsPerPixel() == 24 ? Bitmap{} : toBgr24(picture);
    const Bitmap& pic = picture.bitsPerPixel() == 24 ? picture : converted;
    NearestColour nearest(palette, static_cast<long long>(pic.width()) * pic.height() > 200000);
    return mapWith(nearest, pic, palette, dither);
}

namespace {
// Maps the rows of `pic` into `out`. With diffusion, each channel's error is
// spread by the kernel's taps with the same integer arithmetic as spread()
// (error * weight / sum, truncated per tap); the error rows carry two cells
// of margin on both sides so taps past an edge land there and are never
// read, instead of being tested for every pixel.
template <bool Diffuse, typename Taps>
void mapRows(NearestColour& nearest,
             const Bitmap& pic,
             const std::vector<PaletteEntry>& palette,
             Bitmap& out,
             const Taps& taps,
             int sum)
{
    const int w = pic.width(), h = pic.height();
    constexpr int kMargin = 2;
    const std::size_t stride = static_cast<std::size_t>(w + 2 * kMargin) * 3; // blue, green, red per cell
    std::vector<int> buffer(Diffuse ? 3 * stride : 0, 0);
    std::array<int*, 3> rows{buffer.data(), buffer.data() + stride, buffer.data() + 2 * stride};
    std::vector<std::array<int, 3>> chosen(palette.size());
    for (std::size_t i = 0; i < palette.size(); ++i)
        chosen[i] = {blueOf(palette[i]), greenOf(palette[i]), redOf(palette[i])};
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* p = pic.scanLine(y);
        std::uint8_t* o = out.scanLine(y);
        for (int x = 0; x < w; ++x, p += 3) {
            int c[3] = {p[0], p[1], p[2]};
            if constexpr (Diffuse) {
                const int* e = rows[0] + static_cast<std::size_t>(x + kMargin) * 3;
                for (int k = 0; k < 3; ++k)
                    c[k] = std::clamp(c[k] + e[k], 0, 255);
            }
            const int index = nearest(c[2], c[1], c[0]);
            o[x] = static_cast<std::uint8_t>(index);
            if constexpr (Diffuse) {
                const int error[3] = {c[0] - chosen[index][0], c[1] - chosen[index][1], c[2] - chosen[index][2]};
                for (const auto& t : taps) {
                    int* d = rows[t.dy] + static_cast<std::size_t>(x + kMargin + t.dx) * 3;
                    for (int k = 0; k < 3; ++k)
                        d[k] += error[k] * t.weight / sum;
                }
            }
        }
        if constexpr (Diffuse) {
            std::rotate(rows.begin(), rows.begin() + 1, rows.end());
            std::fill(rows[2], rows[2] + stride, 0);
        }
    }
}

Bitmap mapWith(NearestColour& nearest, const Bitmap& pic, const std::vector<PaletteEntry>& palette, Dither dither)
{
    Bitmap out(pic.width(), pic.height(), 8);
    out.palette() = palette;
    switch (dither) {
    case Dither::Nearest: mapRows<false>(nearest, pic, palette, out, kFloydSteinberg, kFloydSteinbergSum); break;
    case Dither::FloydSteinberg: mapRows<true>(nearest, pic, palette, out, kFloydSteinberg, kFloydSteinbergSum); break;
    case Dither::Stucki: mapRows<true>(nearest, pic, palette, out, kStucki, kStuckiSum); break;
    }
    return out;
}
} // namespace

Bitmap quantize(const Bitmap& picture, int maxColours, bool dither)
{
    maxColours = std::clamp(maxColours, 2, 256);
    const Bitmap converted = picture.bitsPerPixel() == 24 ? Bitmap{} : toBgr24(picture);
    const Bitmap& pic = picture.bitsPerPixel() == 24 ? picture : converted;
    if (Bitmap exact; withExactColours(pic, maxColours, exact))
        return exact;
    LiqAttr attr(maxColours, 5);
    liq_image* image = liqImageOf(attr.attr, pic);
    liq_result* result = nullptr;
    if (liq_image_quantize(image, attr.attr, &result) != LIQ_OK) {
        liq_image_destroy(image);
        throw std::runtime_error("colour quantisation failed");
    }
    liq_set_dithering_level(result, dither ? 1.0f : 0.0f);
    try {
        Bitmap out = writeRemapped(result, image, pic);
        liq_result_destroy(result);
        liq_image_destroy(image);
        return out;
    } catch (...) {
        liq_result_destroy(result);
        liq_image_destroy(image);
        throw;
    }
}

Bitmap toIndexed(const Bitmap& picture, int depth)
{
    if (depth != 1 && depth != 4 && depth != 8)
        throw std::invalid_argument("palette depth must be 1, 4 or 8");
    const std::size_t capacity = std::size_t{1} << depth;
    if (picture.bitsPerPixel() <= 8 && picture.palette().size() <= capacity && !picture.palette().empty())
        return repack(picture, depth);
    if (depth == 1)
        return reduceToMonochrome(picture, Dither::Nearest);
    return repack(quantize(picture, static_cast<int>(capacity), true), depth);
}

namespace {
// Nearest-colour mapping that continues a run of one index while that index
// is at most `slack` (squared RGB distance) farther from the pixel than the
// nearest entry: the noise of video pictures then no longer breaks every run,
// and the compressor finds far more repeats.
Bitmap mapInRuns(NearestColour& nearest, const Bitmap& pic, const std::vector<PaletteEntry>& palette, int slack)
{
    Bitmap out(pic.width(), pic.height(), 8);
    out.palette() = palette;
    std::vector<std::array<int, 3>> chosen(palette.size());
    for (std::size_t i = 0; i < palette.size(); ++i)
        chosen[i] = {blueOf(palette[i]), greenOf(palette[i]), redOf(palette[i])};
    const auto distance = [&](const std::uint8_t* p, int index) {
        const int db = p[0] - chosen[index][0], dg = p[1] - chosen[index][1], dr = p[2] - chosen[index][2];
        return db * db + dg * dg + dr * dr;
    };
    // The answers for the colours met last, in a table small enough to stay
    // in the processor's nearest cache: a picture meets its colours again and
    // again, and the nearest-colour memory behind is megabytes wide.
    struct Recent {
        std::uint32_t colour = UINT32_MAX; // none
        int answer = 0;
    };
    constexpr std::uint32_t kRecentBits = 12;
    std::vector<Recent> recent(std::size_t{1} << kRecentBits);
    for (int y = 0; y < pic.height(); ++y) {
        const std::uint8_t* p = pic.scanLine(y);
        std::uint8_t* o = out.scanLine(y);
        int run = -1;
        for (int x = 0; x < pic.width(); ++x, p += 3) {
            const std::uint32_t colour = static_cast<std::uint32_t>(p[0]) | p[1] << 8 | p[2] << 16;
            Recent& seen = recent[(colour * 2654435761u) >> (32 - kRecentBits)];
            if (seen.colour != colour)
                seen = Recent{colour, nearest(p[2], p[1], p[0])};
            const int best = seen.answer;
            if (run < 0 || distance(p, run) > distance(p, best) + slack)
                run = best;
            o[x] = static_cast<std::uint8_t>(run);
        }
    }
    return out;
}
} // namespace

// Runs the quantiser's loops for the shared palette on the calling thread
// alone. Its OpenMP team spins on the other core between the many short
// loops of a palette search and after each picture's colour count, where the
// decoder and the mapping threads have work: with one thread the search takes
// less than half the processor time, and no longer on a busy machine. The
// thread's own setting comes back afterwards.
class OneQuantiserThread {
public:
    OneQuantiserThread() : m_before(omp_get_max_threads()) { omp_set_num_threads(1); }
    ~OneQuantiserThread() { omp_set_num_threads(m_before); }
    OneQuantiserThread(const OneQuantiserThread&) = delete;
    OneQuantiserThread& operator=(const OneQuantiserThread&) = delete;

private:
    int m_before;
};

struct SharedPaletteQuantizer::State {
    LiqAttr attr; // the palette search
    // Counting the colours: at speed 8 the quantiser weighs every pixel the
    // same, without the contrast map that makes busy areas count less. On
    // video (grain, fine detail, fast motion) the shared palette then comes
    // closer to the pictures and the file is smaller, and the counting takes
    // a third of the time.
    LiqAttr countAttr;
    liq_histogram* histogram = nullptr;
    bool dither;
    int runSlack = 0;
    bool made = false;
    std::vector<PaletteEntry> palette;
    std::unique_ptr<NearestColour> nearest;
    // Speed 4: the palette search, which nothing else can run beside, takes
    // about a third less time than at 3 for a few hundredths of a decibel.
    State(int maxColours, bool d) : attr(maxColours, 4), countAttr(maxColours, 8), dither(d)
    {
        histogram = liq_histogram_create(attr.attr);
        if (!histogram)
            throw std::runtime_error("colour quantiser could not start");
    }
    ~State() { liq_histogram_destroy(histogram); }
};

SharedPaletteQuantizer::SharedPaletteQuantizer(int maxColours, bool dither, int runSlack)
    : m_state(std::make_unique<State>(maxColours, dither))
{
    m_state->runSlack = std::max(0, runSlack);
}

SharedPaletteQuantizer::~SharedPaletteQuantizer() = default;

void SharedPaletteQuantizer::addPicture(const Bitmap& picture)
{
    if (m_state->made)
        throw std::logic_error("the shared palette is already made");
    const Bitmap converted = picture.bitsPerPixel() == 24 ? Bitmap{} : toBgr24(picture);
    const Bitmap& pic = picture.bitsPerPixel() == 24 ? picture : converted;
    liq_image* image = liqImageOf(m_state->countAttr.attr, pic);
    const OneQuantiserThread oneThread;
    const liq_error e = liq_histogram_add_image(m_state->histogram, m_state->countAttr.attr, image);
    liq_image_destroy(image);
    if (e != LIQ_OK)
        throw std::runtime_error("colour quantiser could not read the picture");
}

const std::vector<PaletteEntry>& SharedPaletteQuantizer::palette()
{
    if (!m_state->made) {
        liq_result* result = nullptr;
        const OneQuantiserThread oneThread;
        if (liq_histogram_quantize(m_state->histogram, m_state->attr.attr, &result) != LIQ_OK)
            throw std::runtime_error("colour quantisation failed");
        const liq_palette* pal = liq_get_palette(result);
        for (unsigned i = 0; i < pal->count; ++i)
            m_state->palette.push_back(rgbOf(pal->entries[i].r, pal->entries[i].g, pal->entries[i].b));
        liq_result_destroy(result);
        m_state->made = true;
        m_state->nearest = std::make_unique<NearestColour>(m_state->palette, true);
    }
    return m_state->palette;
}

Bitmap SharedPaletteQuantizer::remap(const Bitmap& picture)
{
    // The quantiser's own remapping refines the palette for each picture; the
    // pictures must index one unchanging table, so the mapping is done here.
    palette();
    const Bitmap converted = picture.bitsPerPixel() == 24 ? Bitmap{} : toBgr24(picture);
    const Bitmap& pic = picture.bitsPerPixel() == 24 ? picture : converted;
    if (!m_state->dither && m_state->runSlack > 0)
        return mapInRuns(*m_state->nearest, pic, m_state->palette, m_state->runSlack);
    return mapWith(*m_state->nearest, pic, m_state->palette,
                   m_state->dither ? Dither::FloydSteinberg : Dither::Nearest);
}

// ---------------------------------------------------------------- series

namespace {

// A palette is kept while a picture's error on it is at most this many times
// the error it had on its own picture.
constexpr double kFitMargin = 1.25;
// Errors below this (mean squared RGB distance) always fit: a palette that
// matched its own picture almost exactly would otherwise be made anew for
// every trace of noise.
constexpr double kFitFloor = 1.0;
// How much farther than the nearest entry a pixel may be to continue a run
// (squared RGB distance; 16 is a step of about 2 in each channel): on video
// pictures the files come out less than half the size for about 1.3 dB.
constexpr int kRunSlack = 16;
// The quantiser's speed for a series' palettes, chosen by measurement on
// video pictures (bench/perf/run.sh job 5).
constexpr int kSeriesSpeed = 10;

// The mean squared RGB distance between the pixels and their nearest
// entries, over every fourth pixel of every fourth row (shifted from row to
// row): a sixteenth of the picture tells well enough whether a palette fits,
// and the colours it looks up are the ones the mapping then finds known.
double sampledError(NearestColour& nearest, const std::vector<PaletteEntry>& palette, const Bitmap& pic)
{
    std::uint64_t sum = 0, count = 0;
    for (int y = 0; y < pic.height(); y += 4) {
        const std::uint8_t* row = pic.scanLine(y);
        for (int x = (y / 4) % 4; x < pic.width(); x += 4) {
            const std::uint8_t* p = row + static_cast<std::size_t>(x) * 3;
            const PaletteEntry c = palette[nearest(p[2], p[1], p[0])];
            const int dr = p[2] - redOf(c), dg = p[1] - greenOf(c), db = p[0] - blueOf(c);
            sum += static_cast<std::uint64_t>(dr * dr + dg * dg + db * db);
            ++count;
        }
    }
    return count ? static_cast<double>(sum) / static_cast<double>(count) : 0.0;
}

std::vector<PaletteEntry> paletteOfOnePicture(const Bitmap& pic, int maxColours)
{
    LiqAttr attr(maxColours, kSeriesSpeed);
    liq_histogram* histogram = liq_histogram_create(attr.attr);
    if (!histogram)
        throw std::runtime_error("colour quantiser could not start");
    liq_image* image = liqImageOf(attr.attr, pic);
    liq_result* result = nullptr;
    const OneQuantiserThread oneThread;
    const bool ok = liq_histogram_add_image(histogram, attr.attr, image) == LIQ_OK &&
                    liq_histogram_quantize(histogram, attr.attr, &result) == LIQ_OK;
    liq_image_destroy(image);
    liq_histogram_destroy(histogram);
    if (!ok)
        throw std::runtime_error("colour quantisation failed");
    std::vector<PaletteEntry> palette;
    const liq_palette* pal = liq_get_palette(result);
    for (unsigned i = 0; i < pal->count; ++i)
        palette.push_back(rgbOf(pal->entries[i].r, pal->entries[i].g, pal->entries[i].b));
    liq_result_destroy(result);
    return palette;
}

} // namespace

struct SeriesPalette::Kept {
    std::vector<PaletteEntry> colours;
    int maxColours;
    NearestColour nearest; // searches `colours`, declared before it
    double error = 0;      // on the picture it was made for
    Kept(std::vector<PaletteEntry> c, int m, std::unique_ptr<AnswerBlocks> spare)
        : colours(std::move(c)), maxColours(m), nearest(colours, true, std::move(spare))
    {
    }
};

SeriesPalette::SeriesPalette() = default;
SeriesPalette::~SeriesPalette() = default;

void SeriesPalette::takeTurn(std::uint64_t place)
{
    std::unique_lock lock(m_mutex);
    if (place < m_turn || m_passed.contains(place))
        throw std::logic_error("a place in the series was reduced twice");
    m_turnChanged.wait(lock, [&] { return m_turn == place; });
}

void SeriesPalette::endTurn(std::uint64_t place)
{
    {
        std::lock_guard lock(m_mutex);
        m_turn = place + 1;
        while (!m_passed.empty() && *m_passed.begin() == m_turn) {
            m_passed.erase(m_passed.begin());
            ++m_turn;
        }
    }
    m_turnChanged.notify_all();
}

void SeriesPalette::pass(std::uint64_t place)
{
    {
        std::lock_guard lock(m_mutex);
        if (place < m_turn)
            return;
        if (place > m_turn) {
            m_passed.insert(place);
            return;
        }
    }
    endTurn(place);
}

int SeriesPalette::palettesMade() const
{
    std::lock_guard lock(m_mutex);
    return m_made;
}

std::shared_ptr<SeriesPalette::Kept> SeriesPalette::choose(const Bitmap& pic, int maxColours, std::uint64_t place)
{
    takeTurn(place);
    struct TurnEnd {
        SeriesPalette& series;
        std::uint64_t place;
        ~TurnEnd() { series.endTurn(place); }
    } turnEnd{*this, place};
    if (m_kept && m_kept->maxColours == maxColours &&
        sampledError(m_kept->nearest, m_kept->colours, pic) <= m_kept->error * kFitMargin + kFitFloor)
        return m_kept;
    // The palette it replaces lends its memory when no picture is being
    // mapped with it any more (only the turn's holder takes new holders).
    std::unique_ptr<AnswerBlocks> spare;
    if (m_kept && m_kept.use_count() == 1)
        spare = m_kept->nearest.releaseMemory();
    m_kept.reset(); // gone even if no new palette can be made
    auto made = std::make_shared<Kept>(paletteOfOnePicture(pic, maxColours), maxColours, std::move(spare));
    made->error = sampledError(made->nearest, made->colours, pic);
    m_kept = made;
    std::lock_guard lock(m_mutex);
    ++m_made;
    return made;
}

Bitmap SeriesPalette::reduce(const Bitmap& picture, int maxColours, std::uint64_t place)
{
    maxColours = std::clamp(maxColours, 2, 256);
    const Bitmap converted = picture.bitsPerPixel() == 24 ? Bitmap{} : toBgr24(picture);
    const Bitmap& pic = picture.bitsPerPixel() == 24 ? picture : converted;
    // A picture of few colours keeps them and leaves the series' palette
    // alone: it says nothing about the pictures around it.
    if (Bitmap exact; withExactColours(pic, maxColours, exact)) {
        pass(place);
        return exact;
    }
    const std::shared_ptr<Kept> palette = choose(pic, maxColours, place);
    return mapInRuns(palette->nearest, pic, palette->colours, kRunSlack);
}

Bitmap toIndexed(const Bitmap& picture, int depth, const SeriesPlace& series)
{
    const bool needsPalette =
        depth == 8 && !(picture.bitsPerPixel() <= 8 && !picture.palette().empty() && picture.palette().size() <= 256);
    if (!series.series)
        return toIndexed(picture, depth);
    if (!needsPalette) {
        series.series->pass(series.place);
        return toIndexed(picture, depth);
    }
    return series.series->reduce(picture, 256, series.place);
}

} // namespace framory

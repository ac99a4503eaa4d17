#include "platform/picture/GifLzw.h"

#include "platform/picture/PixelFormat.h"

#include <algorithm>
#include <stdexcept>

namespace framory {

namespace {
// Farther from every 8-bit colour than the largest limit (3 * 255^2).
constexpr int kNoColour = 4096;
} // namespace

PixelLatitude::PixelLatitude(const Bitmap& planned,
                             int left,
                             int top,
                             const Bitmap& picture,
                             const Bitmap* shown,
                             const std::vector<PaletteEntry>& colours,
                             int transparent,
                             int slack,
                             const ScreenDistances* known)
    : m_colourCount(static_cast<int>(std::min<std::size_t>(colours.size(), 256))), m_transparent(transparent)
{
    m_red.fill(kNoColour);
    m_green.fill(kNoColour);
    m_blue.fill(kNoColour);
    for (int i = 0; i < m_colourCount; ++i) {
        m_red[i] = redOf(colours[i]);
        m_green[i] = greenOf(colours[i]);
        m_blue[i] = blueOf(colours[i]);
    }
    const auto distance = [&](const std::uint8_t* bgr, int index) {
        const int dr = bgr[2] - m_red[index], dg = bgr[1] - m_green[index], db = bgr[0] - m_blue[index];
        return dr * dr + dg * dg + db * db;
    };
    const std::size_t count = static_cast<std::size_t>(planned.width()) * planned.height();
    m_targets = std::make_unique_for_overwrite<Pixel::Target[]>(count);
    std::size_t pos = 0;
    for (int y = 0; y < planned.height(); ++y) {
        const std::uint8_t* want = planned.scanLine(y);
        const std::uint8_t* bgr = picture.scanLine(top + y) + static_cast<std::size_t>(left) * 3;
        const std::uint8_t* under = shown ? shown->scanLine(top + y) + left : nullptr;
        const std::size_t screenPos = known ? static_cast<std::size_t>(top + y) * known->width + left : 0;
        for (int x = 0; x < planned.width(); ++x, ++pos, bgr += 3) {
            int shownDistance, plannedDistance;
            if (known) {
                shownDistance = known->shown[screenPos + x];
                plannedDistance = known->planned[screenPos + x];
            } else {
                shownDistance = under && under[x] < m_colourCount ? distance(bgr, under[x]) : -1;
                plannedDistance = want[x] == transparent    ? shownDistance
                                  : want[x] < m_colourCount ? distance(bgr, want[x])
                                                            : -1;
            }
            // The planned index always stays possible, so the limit is at least its own distance.
            const int limit = std::max(slack, plannedDistance);
            m_targets[pos] = Pixel::Target{bgr[2], bgr[1], bgr[0], limit,
                                           shownDistance >= 0 && shownDistance <= limit ? shownDistance : -1};
        }
    }
}

namespace {

constexpr int kMaxCodes = 4096;
// A clear code goes out before a string would take this code: the number
// every common decoder's table ends at, as giflib writes it.
constexpr int kLastCode = 4095;
// How far up the table a new string's length is made known (see
// CodeTable::height).
constexpr int kHeightReach = 8;
// Every cost, a squared RGB distance (at most 3 * 255^2), fits in this many
// bits.
constexpr int kCostBits = 18;
constexpr int kWorstCost = (1 << kCostBits) - 1;
static_assert(3 * 255 * 255 <= kWorstCost && (kHeightReach + 1) << kCostBits > 0);

// The strings the codes stand for, as a tree: each code is its parent's
// string followed by one index. A code's links sit together in one record:
// the search for a string's next index reads them child after child.
class CodeTable {
public:
    explicit CodeTable(int clearCode) : m_clear(clearCode) { reset(); }

    void reset()
    {
        for (int i = 0; i < m_clear; ++i)
            m_codes[i] = Code{-1, -1, -1, 0, static_cast<std::uint8_t>(i)};
        m_next = m_clear + 2;
    }
    int next() const { return m_next; }
    void define(int parent, std::uint8_t suffix)
    {
        const int code = m_next++;
        m_codes[code] = Code{-1, m_codes[parent].firstChild, static_cast<std::int16_t>(parent), 0, suffix};
        m_codes[parent].firstChild = static_cast<std::int16_t>(code);
        // Only the nearest ancestors learn of it: long strings would make
        // every definition walk their whole length.
        for (int up = parent, height = 1; up >= 0 && height <= kHeightReach && m_codes[up].height < height;
             up = m_codes[up].parent, ++height)
            m_codes[up].height = static_cast<std::int16_t>(height);
    }
    // How many indices the longest string that begins with this code's adds
    // to it, as far as kHeightReach.
    int height(int code) const { return m_codes[code].height; }
    int firstChild(int code) const { return m_codes[code].firstChild; }
    int nextSibling(int code) const { return m_codes[code].nextSibling; }
    std::uint8_t suffix(int code) const { return m_codes[code].suffix; }

private:
    struct Code {
        std::int16_t firstChild, nextSibling, parent, height;
        std::uint8_t suffix;
    };
    int m_clear;
    int m_next = 0;
    std::array<Code, kMaxCodes> m_codes{};
};

// Codes of growing width, least significant bit first, as GIF packs them.
class CodePacker {
public:
    void put(int code, int width)
    {
        m_bits |= static_cast<std::uint32_t>(code) << m_count;
        m_count += width;
        while (m_count >= 8) {
            m_out.push_back(static_cast<std::uint8_t>(m_bits));
            m_bits >>= 8;
            m_count -= 8;
        }
    }
    std::vector<std::uint8_t> finish()
    {
        if (m_count > 0)
            m_out.push_back(static_cast<std::uint8_t>(m_bits));
        return std::move(m_out);
    }

private:
    std::vector<std::uint8_t> m_out;
    std::uint32_t m_bits = 0;
    int m_count = 0;
};

// Exact compression: a pixel shows its own index only. The pixels it reads
// are the ones the compressor writes back, with the same values.
struct Exact {
    struct Pixel {
        int index;
        int cost(int other) const { return other == index ? 0 : -1; }
    };
    const std::vector<std::uint8_t>& pixels;
    Pixel pixel(std::size_t pos) const { return Pixel{pixels[pos]}; }
};

struct Latitude {
    const PixelLatitude& latitude;
    PixelLatitude::Pixel pixel(std::size_t pos) const { return latitude.pixel(pos); }
};

struct Match {
    int code;
    int length;
};

// A long string in the table that may stand for the pixels from `pos` on,
// starting with the planned index there: at each pixel the string goes on
// with the acceptable index whose strings reach farthest, of those the
// closest to the picture. Following one string only keeps the search as
// cheap as exact compression's; following every acceptable one finds
// strings hardly longer. The pixels the string covers become the indices it
// stands for.
template <typename Costs>
Match longMatch(const CodeTable& table, std::vector<std::uint8_t>& pixels, std::size_t pos, const Costs& costs)
{
    Match at{pixels[pos], 1};
    const std::size_t left = pixels.size() - pos;
    while (static_cast<std::size_t>(at.length) < left) {
        const std::size_t next = pos + static_cast<std::size_t>(at.length);
        const auto pixel = costs.pixel(next);
        // Reach and closeness in one number, so that the choice takes no
        // branch the processor would guess wrong; of equals the first met
        // stays.
        int chosen = -1, chosenRank = -1;
        for (int child = table.firstChild(at.code); child >= 0; child = table.nextSibling(child)) {
            const int cost = pixel.cost(table.suffix(child));
            const int rank = cost < 0 ? -1 : table.height(child) << kCostBits | (kWorstCost - cost);
            if (rank > chosenRank) {
                chosen = child;
                chosenRank = rank;
            }
        }
        if (chosen < 0)
            break;
        pixels[next] = table.suffix(chosen);
        at = Match{chosen, at.length + 1};
    }
    return at;
}

template <typename Costs>
std::vector<std::uint8_t> compressPixels(std::vector<std::uint8_t>& pixels, int codeSize, const Costs& costs)
{
    const int clear = 1 << codeSize, end = clear + 1;
    CodeTable table(clear);
    CodePacker packer;
    int width = codeSize + 1;
    packer.put(clear, width);
    std::size_t pos = 0;
    while (pos < pixels.size()) {
        const Match match = longMatch(table, pixels, pos, costs);
        packer.put(match.code, width);
        pos += static_cast<std::size_t>(match.length);
        // The decoder widens its codes once its next code no longer fits.
        if (table.next() >= (1 << width) && width < 12)
            ++width;
        if (pos >= pixels.size())
            break;
        if (table.next() >= kLastCode) {
            packer.put(clear, width);
            table.reset();
            width = codeSize + 1;
        } else {
            table.define(match.code, pixels[pos]);
        }
    }
    packer.put(end, width);
    return packer.finish();
}

} // namespace

std::vector<std::uint8_t> compressLzw(Bitmap& indices, int codeSize, const PixelLatitude* latitude)
{
    if (codeSize < 2 || codeSize > 8)
        throw std::invalid_argument("a GIF code size is 2 to 8 bits");
    if (indices.bitsPerPixel() != 8 || indices.isEmpty())
        throw std::invalid_argument("LZW compresses 8-bit indices");
    const std::size_t width = static_cast<std::size_t>(indices.width());
    std::vector<std::uint8_t> pixels(width * indices.height());
    std::uint8_t allBits = 0; // every bit any index sets
    for (int y = 0; y < indices.height(); ++y) {
        const std::uint8_t* row = indices.scanLine(y);
        for (std::size_t x = 0; x < width; ++x)
            allBits |= row[x];
        std::copy_n(row, width, pixels.begin() + static_cast<std::ptrdiff_t>(y * width));
    }
    if (allBits >> codeSize)
        throw std::invalid_argument("an index does not fit the GIF code size");
    std::vector<std::uint8_t> codes;
    if (latitude) {
        codes = compressPixels(pixels, codeSize, Latitude{*latitude});
        std::size_t pos = 0;
        for (int y = 0; y < indices.height(); ++y) {
            std::copy_n(pixels.begin() + static_cast<std::ptrdiff_t>(pos), indices.width(), indices.scanLine(y));
            pos += static_cast<std::size_t>(indices.width());
        }
    } else {
        codes = compressPixels(pixels, codeSize, Exact{pixels});
    }
    return codes;
}

} // namespace framory

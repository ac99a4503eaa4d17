// The formats we lay out byte by byte: BMP, Targa, PCX, DCX, ICO and the
// portable maps.
#include "platform/picture/AtomicFile.h"
#include "platform/picture/Palette.h"
#include "platform/picture/PixelFormat.h"
#include "platform/picture/Resampler.h"
#include "platform/picture/Writers.h"

#include <algorithm>
#include <cstdio>

namespace framory {
namespace {

// The result refers either to picture itself or to holder, so both must outlive its use. A 24-bit
// picture leaves holder untouched.
const Bitmap& as24(const Bitmap& picture, Bitmap& holder)
{
    if (picture.bitsPerPixel() == 24)
        return picture;
    holder = toBgr24(picture);
    return holder;
}

// The writers here read the bitmap only, so a request that carries nothing but planes is refused
// as empty.
void requirePicture(const Bitmap& picture)
{
    if (picture.isEmpty())
        throw WriteError("the picture is empty");
}

// Adding 1 before dividing rounds to the nearest value: a sum of 254 gives 85, a sum of 253 gives
// 84.
int meanOf(PaletteEntry c) { return (redOf(c) + greenOf(c) + blueOf(c) + 1) / 3; }

void putFile(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    writeFileBytes(path, {std::span<const std::uint8_t>(bytes)});
}

// Targa run-length packets over one row of `count` pixels of `size` bytes.
void targaRle(ByteWriter& out, const std::uint8_t* row, int count, int size)
{
    auto same = [&](int a, int b) { return std::equal(row + a * size, row + (a + 1) * size, row + b * size); };
    int x = 0;
    while (x < count) {
        int run = 1;
        while (x + run < count && run < 128 && same(x, x + run))
            ++run;
        if (run > 1) {
            // The high bit marks a run and the low seven bits hold its length less one, hence the
            // limit of 128. Five equal pixels become 0x84 followed by one pixel.
            out.u8(0x80 | (run - 1));
            out.append({row + x * size, static_cast<std::size_t>(size)});
            x += run;
            continue;
        }
        int raw = 1;
        // The raw stretch stops before a pixel that equals its successor, leaving that pair to the
        // next round as a run. For A B C C it ends with raw = 2: header 0x01 with A and B, then
        // 0x81 with C.
        while (x + raw < count && raw < 128 && !(x + raw + 1 < count && same(x + raw, x + raw + 1)))
            ++raw;
        out.u8(raw - 1);
        out.append({row + x * size, static_cast<std::size_t>(raw * size)});
        x += raw;
    }
}

// PCX run-length coding of one plane line.
void pcxRle(ByteWriter& out, const std::uint8_t* line, int count)
{
    int x = 0;
    while (x < count) {
        int run = 1;
        while (x + run < count && run < 63 && line[x + run] == line[x])
            ++run;
        // A byte with its two top bits set is read as a count, so such a value needs a count even
        // when it stands alone: a single 0xC5 is written as 0xC1 0xC5, while a single 0x41 goes
        // out bare. Six bits remain for the length, hence the limit of 63.
        if (run > 1 || (line[x] & 0xC0) == 0xC0)
            out.u8(0xC0 | run);
        out.u8(line[x]);
        x += run;
    }
}

} // namespace

// ---------------------------------------------------------------- BMP

std::vector<std::uint8_t> BmpWriter::encode(const WriteRequest& request) const
{
    requirePicture(request.picture);
    const int depth = request.params.requestedDepth();
    Bitmap holder;
    // Both branches yield a reference, to the request's picture or to holder, so holder is
    // declared first and must stay alive until the rows are written.
    const Bitmap& pic =
        depth == 24 ? as24(request.picture, holder) : (holder = toIndexed(request.picture, depth, request.series));
    const int w = pic.width(), h = pic.height();
    // The OS/2 header stores width and height in 16 bits each.
    if (m_os2 && (w > 0xFFFF || h > 0xFFFF))
        throw WriteError("an OS/2 bitmap cannot be larger than 65535 x 65535");
    const int paletteCount = depth == 24 ? 0 : (1 << depth);
    const int headerSize = m_os2 ? 12 : 40;
    const int entrySize = m_os2 ? 3 : 4;
    // For 8-bit pictures this is 14 + 40 + 256 * 4 = 1078, or 14 + 12 + 256 * 3 = 794 for OS/2. It
    // must equal the number of bytes written before the first row.
    const std::uint32_t offset = 14 + headerSize + paletteCount * entrySize;
    const std::uint32_t imageSize = static_cast<std::uint32_t>(pic.stride()) * h;

    ByteWriter out;
    out.bytes.reserve(offset + imageSize);
    out.u8('B');
    out.u8('M');
    out.u32(offset + imageSize);
    out.u32(0);
    out.u32(offset);
    if (m_os2) {
        out.u32(12);
        out.u16(w);
        out.u16(h);
        out.u16(1);
        out.u16(depth);
    } else {
        out.u32(40);
        out.u32(w);
        out.u32(h); // positive height: rows stored bottom first
        out.u16(1);
        out.u16(depth);
        out.u32(0);
        out.u32(imageSize);
        out.u32(2835); // 72 dots per inch
        out.u32(2835);
        out.u32(paletteCount);
        out.u32(0);
    }
    // The table has its full length for the depth even when the palette is shorter, since offset
    // counts on it; the missing entries are black.
    for (int i = 0; i < paletteCount; ++i) {
        const PaletteEntry c = i < static_cast<int>(pic.palette().size()) ? pic.palette()[i] : 0;
        out.u8(blueOf(c));
        out.u8(greenOf(c));
        out.u8(redOf(c));
        if (!m_os2)
            out.u8(0);
    }
    // Rows go out with their padding, as imageSize counted them.
    for (int y = h - 1; y >= 0; --y)
        out.append({pic.scanLine(y), static_cast<std::size_t>(pic.stride())});
    // bytes is a member of out, so without the explicit move the return would copy the whole file.
    return std::move(out.bytes);
}

void BmpWriter::write(const WriteRequest& request, const std::string& path) const { putFile(path, encode(request)); }

// ---------------------------------------------------------------- Targa

void TgaWriter::write(const WriteRequest& request, const std::string& path) const
{
    requirePicture(request.picture);
    const int depth = request.params.requestedDepth();
    const bool rle = request.params.targaRle;
    Bitmap holder;
    const Bitmap& pic =
        depth == 24 ? as24(request.picture, holder) : (holder = toIndexed(request.picture, depth, request.series));
    const int w = pic.width(), h = pic.height();
    if (w > 0xFFFF || h > 0xFFFF)
        throw WriteError("a Targa picture cannot be larger than 65535 x 65535");

    // Monochrome is stored as 8-bit grey (0 or 255): Targa has no 1-bit type.
    const bool mono = depth == 1;
    const bool mapped = depth == 4 || depth == 8;
    // The base types are 1 for colour-mapped, 2 for true colour and 3 for grey; adding 8 selects
    // the run-length form, so a mapped picture with run-length coding is type 9.
    const int type = (mono ? 3 : mapped ? 1 : 2) + (rle ? 8 : 0);
    // The header states the map's length, so the palette is written at its own size and not padded
    // to 16 or 256 entries.
    const int mapLength = mapped ? static_cast<int>(pic.palette().size()) : 0;

    ByteWriter out;
    out.u8(0);              // no image id
    out.u8(mapped ? 1 : 0); // colour map present
    out.u8(type);
    out.u16(0); // first colour map entry
    out.u16(mapLength);
    out.u8(mapped ? 24 : 0); // colour map entry size
    out.u16(0);
    out.u16(0);
    out.u16(w);
    out.u16(h);
    out.u8(depth == 24 ? 24 : 8);
    out.u8(0x20); // rows stored top first
    for (int i = 0; i < mapLength; ++i) {
        out.u8(blueOf(pic.palette()[i]));
        out.u8(greenOf(pic.palette()[i]));
        out.u8(redOf(pic.palette()[i]));
    }
    // Sixteen-colour pictures also take a whole byte per pixel, holding the unpacked index.
    const int size = depth == 24 ? 3 : 1;
    std::vector<std::uint8_t> row(static_cast<std::size_t>(w) * size);
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* src = pic.scanLine(y);
        if (depth != 24) {
            for (int x = 0; x < w; ++x) {
                const int index = paletteIndexAt(pic, x, y);
                // The grey value comes from the entry's colour, not its index, so it does not
                // matter which of the two entries is the lighter one.
                row[x] = static_cast<std::uint8_t>(mono ? (meanOf(colourAt(pic, x, y)) > 127 ? 255 : 0) : index);
            }
            src = row.data();
        }
        // Each row is coded by itself, so no packet runs across a row's end. True-colour rows need
        // no reordering, as Targa too stores blue, green, red.
        if (rle)
            targaRle(out, src, w, size);
        else
            out.append({src, static_cast<std::size_t>(w) * size});
    }
    // TGA 2.0 footer: no extension or developer area.
    out.u32(0);
    out.u32(0);
    // The explicit length of 18 keeps the closing zero byte, which belongs to the signature. With
    // the two zero offsets the footer is 26 bytes and has to end the file.
    for (const char c : std::string_view("TRUEVISION-XFILE.\0", 18))
        out.u8(static_cast<unsigned char>(c));
    putFile(path, out.bytes);
}

// ---------------------------------------------------------------- PCX / DCX

std::vector<std::uint8_t> PcxWriter::encode(const WriteRequest& request) const
{
    requirePicture(request.picture);
    const int depth = request.params.requestedDepth();
    Bitmap holder;
    const Bitmap& pic =
        depth == 24 ? as24(request.picture, holder)
                    : (holder = toIndexed(request.picture, depth == 1 ? 1 : (depth == 4 ? 4 : 8), request.series));
    const int w = pic.width(), h = pic.height();
    if (w > 0xFFFF || h > 0xFFFF)
        throw WriteError("a PCX picture cannot be larger than 65535 x 65535");
    // Sixteen-colour pictures are stored as one byte per index, like 256-colour ones, and so use
    // the palette at the end of the file.
    const int bitsPerPlane = depth == 1 ? 1 : 8;
    const int planes = depth == 24 ? 3 : 1;
    int bytesPerLine = (w * bitsPerPlane + 7) / 8;
    // A 1-bit picture 20 pixels wide needs 3 bytes and gets 4; a 24-bit one 101 pixels wide gets
    // 102 bytes for each plane line.
    bytesPerLine += bytesPerLine & 1; // lines hold an even number of bytes

    ByteWriter out;
    out.u8(10); // manufacturer
    out.u8(5);  // version 3.0 with palette
    out.u8(1);  // run-length encoding
    out.u8(bitsPerPlane);
    out.u16(0);
    out.u16(0);
    // The header holds the last column and row, not the size: a width of 640 is written as 639.
    out.u16(w - 1);
    out.u16(h - 1);
    out.u16(72);
    out.u16(72);
    for (int i = 0; i < 16; ++i) { // 16-colour header palette; used by 1-bit files
        const PaletteEntry c = (depth == 1 && i < static_cast<int>(pic.palette().size())) ? pic.palette()[i] : 0;
        out.u8(redOf(c));
        out.u8(greenOf(c));
        out.u8(blueOf(c));
    }
    out.u8(0);
    out.u8(planes);
    out.u16(bytesPerLine);
    out.u16(1); // colour or black and white
    out.u16(0);
    out.u16(0);
    // Fills the header up to its fixed 128 bytes.
    out.zeros(54);

    // Any padding byte past the pixels is never assigned in the loop below, so it keeps this zero
    // on every line.
    std::vector<std::uint8_t> line(bytesPerLine, 0);
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* src = pic.scanLine(y);
        if (depth == 24) {
            // Counting down from offset 2 reads red first, because the source pixels are stored
            // blue, green, red.
            for (int plane = 2; plane >= 0; --plane) { // red, green, blue planes
                for (int x = 0; x < w; ++x)
                    line[x] = src[x * 3 + plane];
                pcxRle(out, line.data(), bytesPerLine);
            }
        } else if (depth == 1) {
            // The packed bits are copied as they stand, since PCX also keeps the leftmost pixel in
            // the high bit.
            std::copy(src, src + (w + 7) / 8, line.begin());
            pcxRle(out, line.data(), bytesPerLine);
        } else {
            for (int x = 0; x < w; ++x)
                line[x] = static_cast<std::uint8_t>(paletteIndexAt(pic, x, y));
            pcxRle(out, line.data(), bytesPerLine);
        }
    }
    if (depth != 24 && depth != 1) {
        // Readers look for this marker 769 bytes before the end of the file, so nothing may follow
        // the 256 entries, and a shorter palette is filled up with black.
        out.u8(12); // 256-colour palette follows
        for (int i = 0; i < 256; ++i) {
            const PaletteEntry c = i < static_cast<int>(pic.palette().size()) ? pic.palette()[i] : 0;
            out.u8(redOf(c));
            out.u8(greenOf(c));
            out.u8(blueOf(c));
        }
    }
    return std::move(out.bytes);
}

void PcxWriter::write(const WriteRequest& request, const std::string& path) const { putFile(path, encode(request)); }

void DcxWriter::write(const WriteRequest& request, const std::string& path) const
{
    const std::vector<std::uint8_t> page = PcxWriter().encode(request);
    // Identifier, then a table of 1024 page offsets ended by a zero entry.
    ByteWriter out;
    out.u32(987654321);
    // The page starts right after the identifier and the table, at byte 4100. This one used entry
    // and the 1023 zero entries below make up the 1024.
    out.u32(4 + 1024 * 4);
    out.zeros(1023 * 4);
    writeFileBytes(path, {std::span<const std::uint8_t>(out.bytes), std::span<const std::uint8_t>(page)});
}

// ---------------------------------------------------------------- ICO

namespace {

// The colour bitmap of an icon. Where the mask is set, the colour is drawn
// XOR-ed onto the screen, so a transparent pixel must be black there: any
// other colour would show as a fringe. An icon with transparent pixels keeps
// one palette entry for black.
Bitmap iconColourBitmap(const Bitmap& scaled, const std::vector<std::uint8_t>& alpha, int bitCount)
{
    // Only an alpha of exactly 0 counts as transparent. A value such as 128 stays visible in the
    // mask, and survives as partial alpha only in a 32-bit icon.
    const bool anyTransparent = std::find(alpha.begin(), alpha.end(), 0) != alpha.end();
    // A 32-bit icon comes back as the 24-bit colours unchanged; IcoWriter::write adds the alpha
    // byte to each pixel.
    if (bitCount == 32 || !anyTransparent)
        return bitCount >= 24 ? scaled : toIndexed(scaled, bitCount);
    const int w = scaled.width(), h = scaled.height();
    const auto transparent = [&](int x, int y) { return alpha[static_cast<std::size_t>(y) * w + x] == 0; };
    if (bitCount == 24) {
        Bitmap image = scaled;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (transparent(x, y))
                    std::fill_n(image.scanLine(y) + 3 * x, 3, std::uint8_t{0});
        return image;
    }
    // One colour fewer than the depth allows, 15 at 4 bits or 255 at 8 bits, leaves room to add
    // black below.
    Bitmap image = bitCount == 1 ? toIndexed(scaled, 1) : quantize(scaled, (1 << bitCount) - 1, true);
    auto& palette = image.palette();
    auto black = std::find(palette.begin(), palette.end(), PaletteEntry{0});
    if (black == palette.end()) {
        palette.push_back(0);
        // push_back may move the palette's storage, so the iterator is taken afresh.
        black = palette.end() - 1;
    }
    const int blackIndex = static_cast<int>(black - palette.begin());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (transparent(x, y))
                setPaletteIndex(image, x, y, blackIndex);
    return bitCount == 1 ? image : toIndexed(image, bitCount);
}

} // namespace

// Writes a single-image icon: directory, bitmap header, palette, colour rows, then the 1-bit mask
// rows. The sizes stated in the headers are computed before anything is written, so they must be
// kept in step with the rows appended at the end.
void IcoWriter::write(const WriteRequest& request, const std::string& path) const
{
    requirePicture(request.picture);
    const int size = std::clamp(request.params.iconSize, 1, 256);
    int bitCount = request.params.iconBitCount;
    // Any depth other than 1, 4, 8 or 24 is written as 32 bits.
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 24)
        bitCount = 32;
    const Bitmap& src = request.picture;
    // Alpha counts only when it has exactly one byte per source pixel; otherwise the icon is fully
    // opaque.
    const bool hasAlpha = request.alpha.size() == static_cast<std::size_t>(src.width()) * src.height();

    Bitmap holder;
    const Bitmap& colour24 = as24(src, holder);
    const Bitmap scaled = (src.width() == size && src.height() == size)
                              ? colour24
                              : resample(colour24, size, size, ResampleFilter::BSpline);
    // Alpha follows the nearest source pixel so a transparent colour stays crisp.
    std::vector<std::uint8_t> alpha(static_cast<std::size_t>(size) * size, 255);
    if (hasAlpha)
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                // Samples at the pixel's centre, which keeps the index inside the source: from 64
                // to 32 pixels, x = 0 reads column 1 and x = 31 reads column 63.
                const int sx = static_cast<int>((x + 0.5) * src.width() / size);
                const int sy = static_cast<int>((y + 0.5) * src.height() / size);
                alpha[static_cast<std::size_t>(y) * size + x] =
                    request.alpha[static_cast<std::size_t>(sy) * src.width() + sx];
            }

    Bitmap image = iconColourBitmap(scaled, alpha, bitCount);
    const int paletteCount = bitCount >= 24 ? 0 : (1 << bitCount);
    const int xorStride = Bitmap::strideFor(size, bitCount);
    const int andStride = Bitmap::strideFor(size, 1);
    // A 32-pixel icon at 32 bits has 128-byte colour rows and 4-byte mask rows: 40 + 0 + 132 * 32
    // = 4264 bytes.
    const std::uint32_t imageBytes = 40 + paletteCount * 4 + static_cast<std::uint32_t>(xorStride + andStride) * size;

    ByteWriter out;
    out.u16(0);
    out.u16(1); // icon
    out.u16(1); // one image
    // The size field is a single byte, so 256 is written as 0.
    out.u8(size >= 256 ? 0 : size);
    out.u8(size >= 256 ? 0 : size);
    out.u8(bitCount == 4 ? 16 : bitCount == 1 ? 2 : 0);
    out.u8(0);
    out.u16(1);
    out.u16(bitCount);
    out.u32(imageBytes);
    // The image follows the 6-byte header and the one 16-byte directory entry.
    out.u32(22);
    out.u32(40);
    out.u32(size);
    out.u32(size * 2); // colour rows and mask rows together
    out.u16(1);
    out.u16(bitCount);
    out.u32(0);
    out.u32(static_cast<std::uint32_t>(xorStride + andStride) * size);
    out.u32(0);
    out.u32(0);
    out.u32(0);
    out.u32(0);
    for (int i = 0; i < paletteCount; ++i) {
        const PaletteEntry c = i < static_cast<int>(image.palette().size()) ? image.palette()[i] : 0;
        out.u8(blueOf(c));
        out.u8(greenOf(c));
        out.u8(redOf(c));
        out.u8(0);
    }
    std::vector<std::uint8_t> row(xorStride, 0);
    for (int y = size - 1; y >= 0; --y) {
        // Clearing the row first keeps any padding bytes zero.
        std::fill(row.begin(), row.end(), 0);
        const std::uint8_t* s = image.scanLine(y);
        const std::uint8_t* a = alpha.data() + static_cast<std::size_t>(y) * size;
        if (bitCount == 32) {
            for (int x = 0; x < size; ++x) {
                row[x * 4] = s[x * 3];
                row[x * 4 + 1] = s[x * 3 + 1];
                row[x * 4 + 2] = s[x * 3 + 2];
                row[x * 4 + 3] = a[x];
            }
        } else {
            // Copies no more than the shorter of the two strides, so neither row is overrun.
            std::copy(s, s + std::min(xorStride, image.stride()), row.begin());
        }
        out.append(row);
    }
    for (int y = size - 1; y >= 0; --y) {
        std::vector<std::uint8_t> mask(andStride, 0);
        const std::uint8_t* a = alpha.data() + static_cast<std::size_t>(y) * size;
        for (int x = 0; x < size; ++x)
            if (a[x] == 0)
                mask[x >> 3] |= static_cast<std::uint8_t>(0x80 >> (x & 7));
        out.append(mask);
    }
    putFile(path, out.bytes);
}

// ---------------------------------------------------------------- PBM / PGM / PPM

void PnmWriter::write(const WriteRequest& request, const std::string& path) const
{
    requirePicture(request.picture);
    Kind kind = m_kind;
    // Any picks between black and white and full colour; a grey map is written only when the
    // writer was made for it.
    if (kind == Kind::Any)
        kind = request.params.requestedDepth() == 1 ? Kind::Bitmap : Kind::PixMap;
    const Bitmap& src = request.picture;
    const int w = src.width(), h = src.height();
    const char* magic = kind == Kind::Bitmap ? "P4" : kind == Kind::GreyMap ? "P5" : "P6";
    char header[64];
    // The black-and-white form has no line for the highest sample value. The pixel data starts
    // right after the header's last newline, so no further byte may come between them.
    const int n =
        std::snprintf(header, sizeof header, "%s\n%d %d\n%s", magic, w, h, kind == Kind::Bitmap ? "" : "255\n");
    ByteWriter out;
    out.append({reinterpret_cast<const std::uint8_t*>(header), static_cast<std::size_t>(n)});
    Bitmap holder;
    if (kind == Kind::Bitmap) {
        const Bitmap mono = toIndexed(src, 1);
        const int rowBytes = (w + 7) / 8;
        // In a portable bitmap a set bit is black.
        const bool firstIsDark = meanOf(mono.palette()[0]) <= meanOf(mono.palette().size() > 1 ? mono.palette()[1] : 0);
        // When entry 0 is the darker one its pixels are 0 bits and must be flipped to mean black.
        // A palette with one entry is compared with 0, so a lone white entry counts as light and
        // its 0 bits stay white.
        for (int y = 0; y < h; ++y) {
            const std::uint8_t* s = mono.scanLine(y);
            for (int i = 0; i < rowBytes; ++i) {
                std::uint8_t v = firstIsDark ? static_cast<std::uint8_t>(~s[i]) : s[i];
                // Clears the unused low bits of the last byte, which the inversion may have set. A
                // width of 10 leaves 2 pixels there, so the mask is 0xC0.
                if (i == rowBytes - 1 && (w & 7))
                    v &= static_cast<std::uint8_t>(0xFF << (8 - (w & 7)));
                out.u8(v);
            }
        }
    } else {
        const Bitmap& pic = as24(src, holder);
        out.bytes.reserve(out.bytes.size() + static_cast<std::size_t>(w) * h * (kind == Kind::PixMap ? 3 : 1));
        for (int y = 0; y < h; ++y) {
            const std::uint8_t* p = pic.scanLine(y);
            for (int x = 0; x < w; ++x, p += 3) {
                if (kind == Kind::PixMap) {
                    out.u8(p[2]);
                    out.u8(p[1]);
                    out.u8(p[0]);
                } else {
                    // A plain mean with equal weights, rounded as in meanOf.
                    out.u8((p[0] + p[1] + p[2] + 1) / 3);
                }
            }
        }
    }
    putFile(path, out.bytes);
}

} // namespace framory

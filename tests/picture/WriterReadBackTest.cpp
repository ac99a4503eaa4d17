#include "PictureTestSupport.h"

#include "platform/picture/SavePicture.h"
#include "platform/picture/PictureComponent.h"
#include "platform/picture/PixelFormat.h"

#include <turbojpeg.h>

#include <cmath>
#include <filesystem>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

using namespace framory;
using namespace picture_test;

namespace {

enum class Expect { Exact, BlackWhite, Grey, Lossy };

struct Case {
    const char* name; // file name, extension chooses the writer
    int bits, samples;
    bool tgaRle;
    TiffCompression tiff;
    Expect pixels;
    const char* compression; // identify's %C, or "" to skip
    int headerOffset;        // a byte of the file's own header to check, or -1
    int headerValue;
};

// What the file should show: the picture itself, its black-and-white
// reduction (white where the channel mean is above 127.5) or its grey levels.
std::vector<std::uint8_t> expected(const Bitmap& b, Expect e)
{
    std::vector<std::uint8_t> rgb = packedRgb(b);
    for (std::size_t i = 0; i + 2 < rgb.size(); i += 3) {
        const int sum = rgb[i] + rgb[i + 1] + rgb[i + 2];
        const std::uint8_t v =
            e == Expect::BlackWhite ? (sum > 382 ? 255 : 0) : static_cast<std::uint8_t>((sum + 1) / 3);
        if (e == Expect::BlackWhite || e == Expect::Grey)
            rgb[i] = rgb[i + 1] = rgb[i + 2] = v;
    }
    return rgb;
}

} // namespace

TEST(PictureWriters, EveryFormatAndOptionReadsBackWithAnIndependentDecoder)
{
    using T = TiffCompression;
    const Case cases[] = {
        // BMP: bit count at byte 28.
        {"bw.bmp", 1, 1, false, T::None, Expect::BlackWhite, "", 28, 1},
        {"c16.bmp", 4, 1, false, T::None, Expect::Exact, "", 28, 4},
        {"c256.bmp", 8, 1, false, T::None, Expect::Exact, "", 28, 8},
        {"true.BMP", 8, 3, false, T::None, Expect::Exact, "", 28, 24},
        // Targa: image type at byte 2 (3 grey, 1 mapped, 2 true colour; +8 RLE).
        {"mono.tga", 1, 1, false, T::None, Expect::BlackWhite, "", 2, 3},
        {"c256.tga", 8, 1, false, T::None, Expect::Exact, "", 2, 1},
        {"true.tga", 8, 3, false, T::None, Expect::Exact, "", 2, 2},
        {"mono-rle.tga", 1, 1, true, T::None, Expect::BlackWhite, "RLE", 2, 11},
        {"c256-rle.tga", 8, 1, true, T::None, Expect::Exact, "RLE", 2, 9},
        {"true-rle.tga", 8, 3, true, T::None, Expect::Exact, "RLE", 2, 10},
        // TIFF: depth × compression.
        {"mono.tif", 1, 1, false, T::None, Expect::BlackWhite, "None", -1, 0},
        {"mono-lzw.tif", 1, 1, false, T::Lzw, Expect::BlackWhite, "LZW", -1, 0},
        {"mono-zip.tif", 1, 1, false, T::Zip, Expect::BlackWhite, "Zip", -1, 0},
        {"c256-lzw.tif", 8, 1, false, T::Lzw, Expect::Exact, "LZW", -1, 0},
        {"c256-zip.tif", 8, 1, false, T::Zip, Expect::Exact, "Zip", -1, 0},
        {"c256-jpeg.tif", 8, 1, false, T::Jpeg, Expect::Exact, "LZW", -1, 0},
        {"true.tif", 8, 3, false, T::None, Expect::Exact, "None", -1, 0},
        {"true-lzw.tif", 8, 3, false, T::Lzw, Expect::Exact, "LZW", -1, 0},
        {"true-zip.tif", 8, 3, false, T::Zip, Expect::Exact, "Zip", -1, 0},
        {"true-jpeg.tif", 8, 3, false, T::Jpeg, Expect::Lossy, "JPEG", -1, 0},
        // PNG: bit depth at byte 24, colour type at 25 (3 palette, 2 RGB).
        {"c256.png", 8, 1, false, T::None, Expect::Exact, "Zip", 25, 3},
        {"bw.png", 1, 1, false, T::None, Expect::BlackWhite, "Zip", 24, 1},
        {"true.png", 8, 3, false, T::None, Expect::Exact, "Zip", 25, 2},
        // PCX: bits per plane at byte 3, planes at byte 65.
        {"c256.pcx", 8, 1, false, T::None, Expect::Exact, "", 65, 1},
        {"true.pcx", 8, 3, false, T::None, Expect::Exact, "", 65, 3},
        // ImageMagick shows 1-bit PCX files inverted whatever their header
        // palette says; ffmpeg's decoder follows the palette.
        {"bw.pcx", 1, 1, false, T::None, Expect::BlackWhite, "", 3, 1},
        {"c256.dcx", 8, 1, false, T::None, Expect::Exact, "", 0, 0xB1},
        // GIF always holds a palette; eight colours survive exactly.
        {"still.gif", 8, 3, false, T::None, Expect::Exact, "LZW", 0, 'G'},
        // Portable maps: magic number at byte 1.
        {"map.ppm", 8, 3, false, T::None, Expect::Exact, "", 1, '6'},
        {"map.pgm", 8, 3, false, T::None, Expect::Grey, "", 1, '5'},
        {"map.pbm", 8, 3, false, T::None, Expect::BlackWhite, "", 1, '4'},
        {"colour.pxm", 8, 3, false, T::None, Expect::Exact, "", 1, '6'},
        {"bw.pxm", 1, 1, false, T::None, Expect::BlackWhite, "", 1, '4'},
        // JPEG 2000 is written losslessly.
        {"wave.jp2", 8, 3, false, T::None, Expect::Exact, "JPEG2000", 4, 'j'},
        {"wave.j2k", 8, 3, false, T::None, Expect::Exact, "JPEG2000", 0, 0xFF},
        {"photo.jpg", 8, 3, false, T::None, Expect::Lossy, "JPEG", 0, 0xFF},
    };
    const std::string dir = freshDir("writers");
    const Bitmap picture = bandPicture();
    // Lossy formats are judged on a smooth picture, where JPEG is at home.
    const Bitmap photo = gradientPicture(37, 21);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PictureComponent component;
        component.setBitmap(c.pixels == Expect::Lossy ? photo : picture);
        component.params().bitsPerSample = c.bits;
        component.params().samplesPerPixel = c.samples;
        component.params().targaRle = c.tgaRle;
        component.params().tiffCompression = c.tiff;
        const std::string path = dir + "/" + c.name;
        const SaveResult result = component.save(path);
        ASSERT_TRUE(result.ok) << result.error;

        EXPECT_EQ(identify(path + "[0]", "%w %h"), "37 21");
        if (*c.compression) {
            EXPECT_EQ(identify(path + "[0]", "%C"), c.compression);
        }
        if (c.headerOffset >= 0) {
            const auto bytes = fileBytes(path);
            ASSERT_GT(bytes.size(), static_cast<std::size_t>(c.headerOffset));
            EXPECT_EQ(bytes[c.headerOffset], c.headerValue);
        }
        const bool bilevelPcx = c.pixels == Expect::BlackWhite && lowerExtension(path) == ".pcx";
        const auto got = bilevelPcx ? decodeRgbWithFfmpeg(path) : decodeRgb(path);
        const auto want = expected(c.pixels == Expect::Lossy ? photo : picture, c.pixels);
        if (c.pixels == Expect::Lossy) // quality 80 on a tiny picture; a swapped channel gives ~10 dB
            EXPECT_GT(psnr(got, want), 26.0);
        else
            EXPECT_EQ(got, want);
    }
    // Nothing but the finished files is left in the folder.
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path();
        ++files;
    }
    EXPECT_EQ(files, std::size(cases));
}

TEST(PictureWriters, JpegQualityAndExifTagsReachTheFile)
{
    const std::string dir = freshDir("jpeg");
    PictureComponent component;
    component.setBitmap(gradientPicture(160, 120));
    component.params().jpegQuality = 20;
    ASSERT_TRUE(component.save(dir + "/low.jpg").ok);
    EXPECT_EQ(identify(dir + "/low.jpg", "%Q"), "20");
    EXPECT_EQ(identify(dir + "/low.jpg", "%[EXIF:Make]"), "");

    component.params().jpegQuality = 95;
    component.params().hasExif = true;
    component.params().exifMake = "Kiv";
    component.params().exifModel = "Quib Digital Studio";
    component.params().exifSoftware = "Loopwick";
    ASSERT_TRUE(component.save(dir + "/tagged.jpg").ok);
    EXPECT_EQ(identify(dir + "/tagged.jpg", "%Q|%[EXIF:Make]|%[EXIF:Model]|%[EXIF:Software]"),
              "95|Kiv|Quib Digital Studio|Loopwick");
    EXPECT_GT(psnr(decodeRgb(dir + "/tagged.jpg"), packedRgb(component.bitmap())), 35.0);
    // ffmpeg's decoder accepts the file with its EXIF segment too.
    EXPECT_EQ(run("ffprobe -v error -show_entries stream=width,height -of csv=p=0 " + quoted(dir + "/tagged.jpg")),
              "160,120\n");
}

TEST(PictureWriters, IconSizesDepthsAndTransparentColour)
{
    const std::string dir = freshDir("icons");
    const Bitmap picture = bandPicture(32, 32);
    struct IconCase {
        int size, bitCount;
        int entryColours; // byte 8 of the file: colours of a 4-bit icon, 0 otherwise
    };
    for (const IconCase c : {IconCase{16, 4, 16}, IconCase{32, 8, 0}, IconCase{64, 32, 0}, IconCase{32, 32, 0}}) {
        SCOPED_TRACE(std::to_string(c.size) + "/" + std::to_string(c.bitCount));
        PictureComponent component;
        component.setBitmap(picture);
        component.params().iconSize = c.size;
        component.params().iconBitCount = c.bitCount;
        // Black (the first band) becomes fully transparent.
        component.setTransparentColors(0x000000, 0x000000, 0);
        const std::string path = dir + "/icon" + std::to_string(c.size) + "_" + std::to_string(c.bitCount) + ".ico";
        ASSERT_TRUE(component.save(path).ok);
        const auto bytes = fileBytes(path);
        ASSERT_GT(bytes.size(), 40u);
        EXPECT_EQ(bytes[6], c.size);
        EXPECT_EQ(bytes[8], c.entryColours);
        EXPECT_EQ(bytes[12], c.bitCount);
        EXPECT_EQ(identify(path, "%w %h"), std::to_string(c.size) + " " + std::to_string(c.size));
        const auto rgba = decodeRgb(path, true);
        ASSERT_EQ(rgba.size(), static_cast<std::size_t>(c.size) * c.size * 4);
        EXPECT_EQ(rgba[3], 0) << "top-left pixel (black band) is transparent";
        // A pixel in the white band (x 5..9 of 32 on row 0) stays opaque.
        const int x = 7 * c.size / 32;
        EXPECT_EQ(rgba[x * 4 + 3], 255);
        if (c.size == 32 && c.bitCount == 32) {
            // No resampling at the picture's own size: colours are exact.
            const auto rgb = packedRgb(picture);
            for (int i = 0; i < 32 * 32; ++i)
                if (rgba[i * 4 + 3] == 255) {
                    ASSERT_EQ(std::vector<std::uint8_t>(rgba.begin() + i * 4, rgba.begin() + i * 4 + 3),
                              std::vector<std::uint8_t>(rgb.begin() + i * 3, rgb.begin() + i * 3 + 3))
                        << "pixel " << i;
                }
        }
    }
}

TEST(PictureWriters, IconPixelsUnderTheMaskAreBlackInTheColourBitmap)
{
    // Where the mask is set the colour is XOR-ed onto the screen: any colour
    // but black would show as a fringe. The red band is made transparent.
    const std::string dir = freshDir("icon-mask");
    const Bitmap picture = bandPicture(32, 32);
    for (const int bitCount : {1, 4, 8, 24}) {
        SCOPED_TRACE(bitCount);
        PictureComponent component;
        component.setBitmap(picture);
        component.params().iconSize = 32;
        component.params().iconBitCount = bitCount;
        component.setTransparentColors(0xC81E28, 0xC81E28, 0);
        const std::string path = dir + "/icon" + std::to_string(bitCount) + ".ico";
        ASSERT_TRUE(component.save(path).ok);
        const auto bytes = fileBytes(path);
        // One image: a 40-byte header at 22, the palette, colour rows and
        // mask rows, each bottom row first.
        const std::size_t paletteAt = 22 + 40;
        const std::size_t colours = bitCount <= 8 ? std::size_t{1} << bitCount : 0;
        const std::size_t xorAt = paletteAt + colours * 4;
        const std::size_t xorStride = static_cast<std::size_t>(Bitmap::strideFor(32, bitCount));
        const std::size_t andAt = xorAt + xorStride * 32;
        const std::size_t andStride = static_cast<std::size_t>(Bitmap::strideFor(32, 1));
        ASSERT_EQ(bytes.size(), andAt + andStride * 32);
        int masked = 0, maskedBlack = 0, shownBlack = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                const std::size_t row = static_cast<std::size_t>(31 - y);
                const bool mask = bytes[andAt + row * andStride + x / 8] & (0x80 >> (x % 8));
                const std::uint8_t* colour;
                if (bitCount == 24) {
                    colour = &bytes[xorAt + row * xorStride + x * 3];
                } else {
                    const int bit = x * bitCount;
                    const int index =
                        (bytes[xorAt + row * xorStride + bit / 8] >> (8 - bitCount - bit % 8)) & ((1 << bitCount) - 1);
                    colour = &bytes[paletteAt + index * 4];
                }
                const bool black = colour[0] == 0 && colour[1] == 0 && colour[2] == 0;
                masked += mask;
                maskedBlack += mask && black;
                // The picture's own black band stays black and opaque.
                shownBlack += !mask && black;
            }
        EXPECT_GT(masked, 0);
        EXPECT_EQ(maskedBlack, masked);
        EXPECT_GT(shownBlack, 0);
        // The transparent band decodes as transparent.
        const auto rgba = decodeRgb(path, true);
        ASSERT_EQ(rgba.size(), 32u * 32 * 4);
        EXPECT_EQ(rgba[(0 * 32 + 10) * 4 + 3], 0) << "row 0, x 10: the red band";
    }
}

TEST(PictureWriters, PaletteAndMonochromeBitmapsAreWrittenAsTheyAre)
{
    // After a black-and-white reduction the component holds a 1-bit picture;
    // every writer must accept it, and true-colour formats expand it.
    const std::string dir = freshDir("mono-source");
    PictureComponent component;
    component.setBitmap(bandPicture());
    component.reduceToMonochrome(Dither::Nearest);
    ASSERT_EQ(component.bitmap().bitsPerPixel(), 1);
    component.params().bitsPerSample = 1;
    component.params().samplesPerPixel = 1;
    const auto want = expected(bandPicture(), Expect::BlackWhite);
    for (const char* name : {"a.bmp", "a.png", "a.tif", "a.pcx", "a.gif", "a.tga", "a.pbm"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(component.save(dir + "/" + name).ok);
        const bool pcx = std::string(name) == "a.pcx";
        EXPECT_EQ(pcx ? decodeRgbWithFfmpeg(dir + "/" + name) : decodeRgb(dir + "/" + name), want);
    }
    component.params().samplesPerPixel = 3;
    component.params().bitsPerSample = 8;
    for (const char* name : {"b.ppm", "b.jp2", "b.bmp"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(component.save(dir + "/" + name).ok);
        EXPECT_EQ(decodeRgb(dir + "/" + name), want);
    }
}

// A picture given as JPEG's planes (odd sizes: chroma rounded up) goes into
// the file as it is: read back, it is the picture the planes were made of.
// Only the JPEG writer takes planes; other formats, and planes shorter than
// their size, fail without a file.
TEST(PictureWriters, JpegPlanesAreCompressedAsTheyAreAndOnlyAsJpeg)
{
    const std::string dir = freshDir("planes");
    const Bitmap picture = gradientPicture(161, 91);
    YccPicture planes;
    planes.setSize(161, 91);
    std::vector<double> cb(planes.cb.size()), cr(planes.cr.size()), n(planes.cb.size());
    for (int y = 0; y < 91; ++y)
        for (int x = 0; x < 161; ++x) {
            const std::uint8_t* p = picture.scanLine(y) + 3 * x;
            const double b = p[0], g = p[1], r = p[2];
            planes.y[std::size_t(y) * 161 + x] = std::uint8_t(std::lround(0.299 * r + 0.587 * g + 0.114 * b));
            const std::size_t c = std::size_t(y / 2) * planes.chromaWidth() + x / 2;
            cb[c] += -0.168736 * r - 0.331264 * g + 0.5 * b + 128.0;
            cr[c] += 0.5 * r - 0.418688 * g - 0.081312 * b + 128.0;
            n[c] += 1;
        }
    for (std::size_t c = 0; c < n.size(); ++c) {
        planes.cb[c] = std::uint8_t(std::lround(cb[c] / n[c]));
        planes.cr[c] = std::uint8_t(std::lround(cr[c] / n[c]));
    }
    PictureComponent component;
    component.setPlanes(YccPicture(planes));
    component.params().jpegQuality = 95;
    component.params().hasExif = true;
    component.params().exifMake = "Kiv";
    ASSERT_TRUE(component.save(dir + "/planes.jpg").ok);
    EXPECT_EQ(identify(dir + "/planes.jpg", "%w x %h|%Q|%[EXIF:Make]"), "161 x 91|95|Kiv");
    EXPECT_GT(psnr(decodeRgb(dir + "/planes.jpg"), packedRgb(picture)), 35.0);

    const SaveResult png = component.save(dir + "/planes.png");
    EXPECT_FALSE(png.ok);
    EXPECT_EQ(png.error, "the picture is empty");
    EXPECT_FALSE(std::filesystem::exists(dir + "/planes.png"));

    planes.y.resize(planes.y.size() - 1);
    component.setPlanes(std::move(planes));
    const SaveResult cut = component.save(dir + "/cut.jpg");
    EXPECT_FALSE(cut.ok);
    EXPECT_NE(cut.error.find("the picture's planes are incomplete"), std::string::npos) << cut.error;
    EXPECT_FALSE(std::filesystem::exists(dir + "/cut.jpg"));
}

namespace {

// Video-like planes: gradients with grain, so every block has detail.
YccPicture grainyPlanes(int width, int height)
{
    YccPicture p;
    p.setSize(width, height);
    std::uint32_t seed = 7;
    const auto grain = [&] { return seed = seed * 1664525u + 1013904223u, static_cast<int>(seed >> 29) - 4; };
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            p.y[std::size_t(y) * width + x] = std::uint8_t(std::clamp(16 + (x * 3 + y * 2) % 220 + grain(), 0, 255));
    for (int y = 0; y < p.chromaHeight(); ++y)
        for (int x = 0; x < p.chromaWidth(); ++x) {
            const std::size_t i = std::size_t(y) * p.chromaWidth() + x;
            p.cb[i] = std::uint8_t(std::clamp(128 + (x - y) % 60 + grain(), 0, 255));
            p.cr[i] = std::uint8_t(std::clamp(100 + (x + 2 * y) % 90 + grain(), 0, 255));
        }
    return p;
}

// TurboJPEG's file of the planes, given to it as it reads them: luma in
// whole 2 x 2 blocks, the edge repeated.
std::vector<std::uint8_t> turboJpegFile(const YccPicture& p, int quality)
{
    const int lumaWidth = tjPlaneWidth(0, p.width, TJSAMP_420), lumaHeight = tjPlaneHeight(0, p.height, TJSAMP_420);
    std::vector<std::uint8_t> luma(std::size_t(lumaWidth) * lumaHeight);
    for (int y = 0; y < lumaHeight; ++y)
        for (int x = 0; x < lumaWidth; ++x)
            luma[std::size_t(y) * lumaWidth + x] =
                p.y[std::size_t(std::min(y, p.height - 1)) * p.width + std::min(x, p.width - 1)];
    const unsigned char* planes[3] = {luma.data(), p.cb.data(), p.cr.data()};
    const int strides[3] = {lumaWidth, p.chromaWidth(), p.chromaWidth()};
    tjhandle handle = tjInitCompress();
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    const int r =
        tjCompressFromYUVPlanes(handle, planes, p.width, strides, p.height, TJSAMP_420, &buffer, &size, quality, 0);
    std::vector<std::uint8_t> file;
    if (r == 0)
        file.assign(buffer, buffer + size);
    tjFree(buffer);
    tjDestroy(handle);
    return file;
}

// Samples made on demand from planes it holds, as a decoded frame's are.
class BandsOf final : public YccBandMaker {
public:
    explicit BandsOf(YccPicture planes) : m_planes(std::move(planes)) {}
    void makeBand(int firstRow, int rows, const YccBand& band) const override
    {
        const int cw = m_planes.chromaWidth();
        for (int r = 0; r < rows; ++r)
            std::copy_n(&m_planes.y[std::size_t(firstRow + r) * m_planes.width], m_planes.width,
                        band.y + r * band.yStride);
        for (int r = 0; r < (rows + 1) / 2; ++r) {
            std::copy_n(&m_planes.cb[std::size_t(firstRow / 2 + r) * cw], cw, band.cb + r * band.chromaStride);
            std::copy_n(&m_planes.cr[std::size_t(firstRow / 2 + r) * cw], cw, band.cr + r * band.chromaStride);
        }
    }

private:
    YccPicture m_planes;
};

} // namespace

// The planes go to libjpeg band by band, and the file is byte for byte the
// one TurboJPEG makes of the same planes, whether the picture holds them or
// a band maker makes them: sizes that fill whole blocks, odd sizes, one
// pixel and a 1080p frame's half band at its bottom; quality 96 and above
// takes the exact transform.
TEST(PictureWriters, JpegPlanesGiveTurboJpegsFileBandByBand)
{
    const std::string dir = freshDir("bands");
    const struct {
        int width, height, quality;
    } rows[] = {{64, 48, 80}, {161, 91, 95}, {1, 1, 80}, {33, 17, 50}, {1920, 1080, 80}, {30, 130, 96}};
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.width) + "x" + std::to_string(row.height) + " q" + std::to_string(row.quality));
        const YccPicture planes = grainyPlanes(row.width, row.height);
        const std::vector<std::uint8_t> expected = turboJpegFile(planes, row.quality);
        ASSERT_FALSE(expected.empty());
        PictureComponent held;
        held.setPlanes(YccPicture(planes));
        held.params().jpegQuality = row.quality;
        ASSERT_TRUE(held.save(dir + "/held.jpg").ok);
        EXPECT_TRUE(fileBytes(dir + "/held.jpg") == expected);
        YccPicture banded;
        banded.setBands(row.width, row.height, std::make_shared<BandsOf>(planes));
        PictureComponent made;
        made.setPlanes(std::move(banded));
        made.params().jpegQuality = row.quality;
        ASSERT_TRUE(made.save(dir + "/made.jpg").ok);
        EXPECT_TRUE(fileBytes(dir + "/made.jpg") == expected);
    }
}

TEST(PictureWriters, FailuresGiveAReasonAndLeaveNoFile)
{
    const std::string dir = freshDir("failures");
    PictureComponent component;
    component.setBitmap(bandPicture());

    const std::string locked = dir + "/locked";
    std::filesystem::create_directories(locked);
    ::chmod(locked.c_str(), 0555);
    const bool isRoot = ::geteuid() == 0; // root writes into read-only folders anyway
    for (const char* name : {"x.jpg", "x.png", "x.tif", "x.gif", "x.bmp", "x.jp2"}) {
        SCOPED_TRACE(name);
        const SaveResult r = component.save(locked + "/" + name);
        if (isRoot)
            continue;
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.error.find("Permission denied"), std::string::npos) << r.error;
    }
    if (!isRoot) {
        EXPECT_TRUE(std::filesystem::is_empty(locked));
    }
    ::chmod(locked.c_str(), 0755);

    const SaveResult missing = component.save(dir + "/no/such/folder/x.png");
    EXPECT_FALSE(missing.ok);
    EXPECT_NE(missing.error.find("No such file"), std::string::npos) << missing.error;

    const SaveResult unknown = component.save(dir + "/x.xyz");
    EXPECT_FALSE(unknown.ok);
    EXPECT_NE(unknown.error.find(".xyz"), std::string::npos);

    PictureComponent empty;
    EXPECT_FALSE(empty.save(dir + "/empty.png").ok);

    // A failing encoder removes its partial file and leaves an old file alone.
    const std::string old = dir + "/wide.gif";
    {
        std::ofstream(old) << "old";
    }
    Bitmap huge(70000, 1);
    component.setBitmap(huge);
    const SaveResult tooWide = component.save(dir + "/wide.gif");
    EXPECT_FALSE(tooWide.ok);
    EXPECT_EQ(fileBytes(old).size(), 3u);
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path();
}

TEST(PictureWriters, NewPicturesTakeTheUmaskInForceWhenTheyAreWritten)
{
    // The umask is read each time (never set to read it): a changed umask
    // holds for the next picture.
    const std::string dir = freshDir("umask");
    PictureComponent component;
    component.setBitmap(bandPicture());
    const mode_t before = ::umask(022);
    for (const mode_t mask : {022, 077, 027, 002}) {
        SCOPED_TRACE(mask);
        ::umask(mask);
        const std::string path = dir + "/u" + std::to_string(mask) + ".png";
        ASSERT_TRUE(component.save(path).ok);
        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
        EXPECT_EQ(::umask(mask), mask) << "writing a picture left the umask changed";
    }
    ::umask(before);
}

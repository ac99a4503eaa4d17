// Writers built on the format libraries: PNG (libpng), TIFF (libtiff),
// JPEG 2000 (openjpeg) and still GIF (giflib).
#include "platform/picture/AtomicFile.h"
#include "platform/picture/GifEncoder.h"
#include "platform/picture/Palette.h"
#include "platform/picture/PixelFormat.h"
#include "platform/picture/Writers.h"

#include <openjpeg.h>
#include <png.h>
#include <tiffio.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace framory {
namespace {

// Writes one picture to a file at the given path as PNG, TIFF, JPEG 2000 or still GIF. Each write
// method first calls prepared, which returns the request's own picture when it already suits and
// otherwise a converted copy kept in the caller's holder, so the holder must live as long as the
// returned reference. Colour rows hold blue first and are turned to red first on the way out, by
// libpng or by hand. The PNG, TIFF and JPEG 2000 paths collect the library's error text through a
// callback, release the library's handles, and only then throw WriteError.
const Bitmap& prepared(const WriteRequest& request, int depth, Bitmap& holder)
{
    if (request.picture.isEmpty())
        throw WriteError("the picture is empty");
    if (depth == 24) {
        if (request.picture.bitsPerPixel() == 24)
            return request.picture;
        holder = toBgr24(request.picture);
        return holder;
    }
    // For a picture of a series this can block: reducing to 8 bits waits until the earlier places
    // have been reduced or passed.
    holder = toIndexed(request.picture, depth, request.series);
    return holder;
}

// Adding 1 before dividing rounds to the nearest whole: a sum of 4 gives 1, a sum of 5 gives 2.
int meanOf(PaletteEntry c) { return (redOf(c) + greenOf(c) + blueOf(c) + 1) / 3; }

// ---------------------------------------------------------------- PNG

struct PngSink {
    // Opened and closed by PngWriter::write; the callbacks only write to it.
    std::FILE* file = nullptr;
    std::string error;
    int systemError = 0;
};

// libpng requires its error callback not to return, so this jumps back to the setjmp in pngEncode.
void pngFail(png_structp png, png_const_charp message)
{
    auto* sink = static_cast<PngSink*>(png_get_error_ptr(png));
    // The first text wins: pngWriteData stores the system's reason before it raises the general
    // "write failed", which also arrives here.
    if (sink->error.empty())
        sink->error = message;
    png_longjmp(png, 1);
}

// An empty callback keeps warnings quiet; without one libpng prints them to stderr.
void pngWarn(png_structp, png_const_charp) {}

void pngWriteData(png_structp png, png_bytep data, png_size_t length)
{
    auto* sink = static_cast<PngSink*>(png_get_io_ptr(png));
    if (std::fwrite(data, 1, length, sink->file) != length) {
        // A short write may leave errno at zero, and EIO then keeps the message from reading like
        // success.
        sink->systemError = errno ? errno : EIO;
        sink->error = std::strerror(sink->systemError);
        png_error(png, "write failed");
    }
}

// Nothing to do here: fclose in PngWriter::write pushes out the buffered bytes and its result is
// checked.
void pngFlush(png_structp) {}

// Everything between png_create and png_destroy lives in plain C data so the
// long jump out of libpng skips no destructor.
bool pngEncode(PngSink* sink,
               int width,
               int height,
               int colourType,
               int bitDepth,
               const png_color* palette,
               int paletteSize,
               bool bgr,
               png_bytep* rows)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, sink, pngFail, pngWarn);
    if (!png) {
        sink->error = "out of memory for the PNG encoder";
        return false;
    }
    png_infop info = png_create_info_struct(png);
    // setjmp returns 0 at first; a later pngFail returns here with a nonzero value, so a missing
    // info struct and any encoder error share one clean-up. It has to come before the calls below,
    // which can all raise errors.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        if (sink->error.empty())
            sink->error = "out of memory for the PNG encoder";
        return false;
    }
    png_set_write_fn(png, sink, pngWriteData, pngFlush);
    // Level 3 compresses video frames nearly as well as the default 6 at
    // about half the time.
    png_set_compression_level(png, 3);
    png_set_IHDR(png, info, width, height, bitDepth, colourType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // The palette has to be set before png_write_info, which writes the chunks that precede the
    // pixels.
    if (palette)
        png_set_PLTE(png, info, palette, paletteSize);
    png_write_info(png, info);
    // libpng swaps red and blue in its own row buffer, so the caller's rows stay unchanged.
    if (bgr)
        png_set_bgr(png);
    png_write_image(png, rows);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

// ---------------------------------------------------------------- TIFF

thread_local std::string t_tiffError;

// libtiff's handler serves the whole process and gets no user pointer, so the text goes to a
// thread-local string and parallel writers don't mix their messages. A later message replaces an
// earlier one, and text beyond 511 characters is cut off.
void tiffError(const char* module, const char* format, va_list args)
{
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    t_tiffError = module ? std::string(module) + ": " + text : std::string(text);
}

void installTiffHandlers()
{
    static std::once_flag once;
    std::call_once(once, [] {
        TIFFSetErrorHandler(tiffError);
        TIFFSetWarningHandler(nullptr);
    });
}

// ---------------------------------------------------------------- JPEG 2000

void openjpegMessage(const char* message, void* user)
{
    auto* text = static_cast<std::string*>(user);
    // Keeps the first message, usually the closest to the cause, and strips the line ends so it
    // fits inside a WriteError.
    if (text->empty()) {
        *text = message;
        while (!text->empty() && (text->back() == '\n' || text->back() == '\r'))
            text->pop_back();
    }
}

} // namespace

void PngWriter::write(const WriteRequest& request, const std::string& path) const
{
    const int depth = request.params.requestedDepth();
    Bitmap holder;
    const Bitmap& pic = prepared(request, depth, holder);
    const int w = pic.width(), h = pic.height();
    // Alpha counts only with exactly one byte per pixel: a 4 x 2 picture needs 8. With any other
    // size the file is written as plain RGB.
    const bool withAlpha = depth == 24 && request.alpha.size() == static_cast<std::size_t>(w) * h;
    // These pointers lead into rgba or pic, so both must stay alive and unresized until pngEncode
    // returns.
    std::vector<png_bytep> rows(h);
    std::vector<std::uint8_t> rgba;
    if (withAlpha) {
        rgba.resize(static_cast<std::size_t>(w) * h * 4);
        for (int y = 0; y < h; ++y) {
            const std::uint8_t* s = pic.scanLine(y);
            std::uint8_t* d = rgba.data() + static_cast<std::size_t>(y) * w * 4;
            for (int x = 0; x < w; ++x) {
                d[x * 4] = s[x * 3 + 2];
                d[x * 4 + 1] = s[x * 3 + 1];
                d[x * 4 + 2] = s[x * 3];
                d[x * 4 + 3] = request.alpha[static_cast<std::size_t>(y) * w + x];
            }
            rows[y] = d;
        }
    } else {
        // The cast is sound because libpng only reads the rows. Rows below 8 bits go out as
        // packed, so they must follow PNG's order, leftmost pixel in the high bits.
        for (int y = 0; y < h; ++y)
            rows[y] = const_cast<png_bytep>(pic.scanLine(y));
    }
    std::vector<png_color> palette;
    for (const PaletteEntry c : pic.palette())
        palette.push_back(png_color{redOf(c), greenOf(c), blueOf(c)});

    PngSink sink;
    sink.file = std::fopen(path.c_str(), "wb");
    if (!sink.file)
        throw WriteError("cannot open " + path + ": " + std::strerror(errno));
    const int colourType =
        depth == 24 ? (withAlpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB) : PNG_COLOR_TYPE_PALETTE;
    // The swap is asked for only without alpha, since the rgba rows were already put in red-first
    // order above.
    const bool ok = pngEncode(&sink, w, h, colourType, depth == 24 ? 8 : depth, depth == 24 ? nullptr : palette.data(),
                              static_cast<int>(palette.size()), depth == 24 && !withAlpha, rows.data());
    // Closing comes before either check so the file is released on both paths. It also flushes, so
    // a full disk may first show here; an encoder error is reported in preference.
    const bool closed = std::fclose(sink.file) == 0;
    if (!ok)
        throw WriteError("PNG encoder: " + sink.error);
    if (!closed)
        throw WriteError("cannot write " + path + ": " + std::strerror(errno));
}

void TiffWriter::write(const WriteRequest& request, const std::string& path) const
{
    installTiffHandlers();
    const int depth = request.params.requestedDepth();
    Bitmap holder;
    const Bitmap& pic = prepared(request, depth, holder);
    const int w = pic.width(), h = pic.height();

    TiffCompression compression = request.params.tiffCompression;
    // JPEG inside TIFF takes only 8-bit grey or colour samples; black-and-white
    // and palette pictures fall back to lossless LZW instead of failing.
    if (compression == TiffCompression::Jpeg && depth != 24)
        compression = TiffCompression::Lzw;

    // Text left by an earlier write on this thread would otherwise make the check after TIFFClose
    // fail this one.
    t_tiffError.clear();
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    if (!tif)
        throw WriteError("TIFF encoder: " + (t_tiffError.empty() ? std::string(std::strerror(errno)) : t_tiffError));
    // Always throws. The reason is copied before TIFFClose, which may itself report an error and
    // replace the text.
    auto fail = [&](const char* what) {
        const std::string reason = t_tiffError.empty() ? std::string(what) : t_tiffError;
        TIFFClose(tif);
        throw WriteError("TIFF encoder: " + reason);
    };
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(w));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(h));
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    TIFFSetField(tif, TIFFTAG_XRESOLUTION, 72.0f);
    TIFFSetField(tif, TIFFTAG_YRESOLUTION, 72.0f);
    // The codec must be chosen before the JPEG quality and colour mode are set, because libtiff
    // knows those tags only once JPEG compression is active.
    switch (compression) {
    case TiffCompression::None: TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE); break;
    case TiffCompression::Lzw: TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW); break;
    case TiffCompression::Zip: TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE); break;
    case TiffCompression::Jpeg: TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_JPEG); break;
    }
    std::vector<std::uint16_t> map[3];
    if (depth == 24) {
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
        if (compression == TiffCompression::Jpeg) {
            TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_YCBCR);
            TIFFSetField(tif, TIFFTAG_JPEGQUALITY, std::clamp(request.params.tiffJpegQuality, 1, 100));
            // Lets the rows be handed over as RGB while the codec stores YCbCr.
            TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
        } else {
            TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        }
    } else if (depth == 1) {
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
        // No colour map is written at this depth, so the colours survive only as which index is
        // darker. A palette of white then black has means 255 and 0 and gives MINISWHITE; equal
        // means or fewer than two entries give MINISBLACK.
        const bool zeroIsDark = pic.palette().size() < 2 || meanOf(pic.palette()[0]) <= meanOf(pic.palette()[1]);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, zeroIsDark ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_MINISWHITE);
    } else {
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, depth);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_PALETTE);
        // libtiff reads exactly 2^depth values per channel, 16 at depth 4 and 256 at depth 8, so a
        // shorter palette is padded with black.
        for (auto& m : map)
            m.assign(std::size_t{1} << depth, 0);
        for (std::size_t i = 0; i < pic.palette().size() && i < map[0].size(); ++i) {
            // Multiplying by 257 stretches 8 bits over the full 16: 255 becomes 65535 and 128
            // becomes 32896.
            map[0][i] = static_cast<std::uint16_t>(redOf(pic.palette()[i]) * 257);
            map[1][i] = static_cast<std::uint16_t>(greenOf(pic.palette()[i]) * 257);
            map[2][i] = static_cast<std::uint16_t>(blueOf(pic.palette()[i]) * 257);
        }
        TIFFSetField(tif, TIFFTAG_COLORMAP, map[0].data(), map[1].data(), map[2].data());
    }
    std::uint32_t rowsPerStrip = TIFFDefaultStripSize(tif, 0);
    // JPEG with subsampled colour codes 16 rows at a time, so strips are rounded up to a multiple
    // of 16: 10 rows become 16, 17 become 32.
    if (compression == TiffCompression::Jpeg)
        rowsPerStrip = std::max<std::uint32_t>(16, (rowsPerStrip + 15) / 16 * 16);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, rowsPerStrip);

    // Computed from the tags, so they must all be set by now. A 10-pixel row takes 30 bytes in
    // colour, 5 at depth 4 and 2 at depth 1.
    const tmsize_t lineBytes = TIFFScanlineSize(tif);
    std::vector<std::uint8_t> line(static_cast<std::size_t>(std::max<tmsize_t>(lineBytes, 1)));
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* s = pic.scanLine(y);
        if (depth == 24) {
            for (int x = 0; x < w; ++x) {
                line[x * 3] = s[x * 3 + 2];
                line[x * 3 + 1] = s[x * 3 + 1];
                line[x * 3 + 2] = s[x * 3];
            }
        } else {
            std::copy(s, s + lineBytes, line.begin());
        }
        if (TIFFWriteScanline(tif, line.data(), static_cast<std::uint32_t>(y), 0) < 0)
            fail("cannot write a row");
    }
    // Flushing here gives a result to test, which TIFFClose does not.
    if (!TIFFFlush(tif))
        fail("cannot write the file");
    TIFFClose(tif);
    // TIFFClose returns nothing, so trouble while closing shows only in this text. Any error
    // reported earlier, even one that stopped no call, also fails the write.
    if (!t_tiffError.empty())
        throw WriteError("TIFF encoder: " + t_tiffError);
}

void Jp2Writer::write(const WriteRequest& request, const std::string& path) const
{
    Bitmap holder;
    // Always asks for 24 bits, whatever depth the request names.
    const Bitmap& pic = prepared(request, 24, holder);
    const int w = pic.width(), h = pic.height();

    opj_cparameters_t parameters;
    opj_set_default_encoder_parameters(&parameters);
    parameters.tcp_numlayers = 1;
    parameters.tcp_rates[0] = 0; // lossless
    parameters.cp_disto_alloc = 1;
    // Zero selects the reversible wavelet, and with it the colour transform below is reversible
    // too; the lossless setting depends on this.
    parameters.irreversible = 0;
    parameters.tcp_mct = 1;
    // Each resolution level halves the picture; small pictures get fewer.
    int levels = 1;
    // Counts how often the shorter side can be halved before reaching zero: a side of 5 gives 3
    // levels, 31 gives 5, and 32 or more gives the limit of 6.
    while (levels < 6 && (std::min(w, h) >> levels) > 0)
        ++levels;
    parameters.numresolution = levels;

    opj_image_cmptparm_t components[3];
    std::memset(components, 0, sizeof components);
    for (auto& c : components) {
        c.dx = c.dy = 1;
        c.w = static_cast<OPJ_UINT32>(w);
        c.h = static_cast<OPJ_UINT32>(h);
        c.prec = 8;
        c.sgnd = 0;
    }
    opj_image_t* image = opj_image_create(3, components, OPJ_CLRSPC_SRGB);
    if (!image)
        throw WriteError("out of memory for the JPEG 2000 encoder");
    // opj_image_create leaves the picture's area unset, and the encoder takes the size from these
    // four fields.
    image->x0 = 0;
    image->y0 = 0;
    image->x1 = static_cast<OPJ_UINT32>(w);
    image->y1 = static_cast<OPJ_UINT32>(h);
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* s = pic.scanLine(y);
        for (int x = 0; x < w; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * w + x;
            // Each channel has its own plane of integers, red first.
            image->comps[0].data[i] = s[x * 3 + 2];
            image->comps[1].data[i] = s[x * 3 + 1];
            image->comps[2].data[i] = s[x * 3];
        }
    }
    std::string error;
    opj_codec_t* codec = opj_create_compress(m_codeStream ? OPJ_CODEC_J2K : OPJ_CODEC_JP2);
    opj_stream_t* stream = nullptr;
    bool ok = codec != nullptr;
    if (ok) {
        // Set before the encoder is configured so that a rejected setting leaves its reason in
        // error, which must outlive the codec.
        opj_set_error_handler(codec, openjpegMessage, &error);
        ok = opj_setup_encoder(codec, &parameters, image);
    }
    if (ok) {
        stream = opj_stream_create_default_file_stream(path.c_str(), OPJ_FALSE);
        if (!stream)
            error = std::string("cannot open ") + path + ": " + std::strerror(errno);
        // The calls depend on this order, and the chain stops at the first failure.
        ok = stream && opj_start_compress(codec, image, stream) && opj_encode(codec, stream) &&
             opj_end_compress(codec, stream);
    }
    // Everything is released before the throw below, and each handle may be null if an earlier
    // step failed.
    if (stream)
        opj_stream_destroy(stream);
    if (codec)
        opj_destroy_codec(codec);
    opj_image_destroy(image);
    if (!ok)
        throw WriteError("JPEG 2000 encoder: " + (error.empty() ? std::string("encoding failed") : error));
}

void GifWriter::write(const WriteRequest& request, const std::string& path) const
{
    Bitmap holder;
    // A GIF holds at most 256 colours per frame, so the picture is always brought to 8 bits, and
    // its palette serves as the file's.
    const Bitmap& pic = prepared(request, 8, holder);
    GifFrame frame;
    frame.indices = pic;
    encodeGif(path, pic.width(), pic.height(), pic.palette(), {frame});
}

} // namespace framory

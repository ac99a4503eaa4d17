/*
 * Turns a picture into JPEG bytes and writes them to a file, with an EXIF segment spliced in on
 * request. A bitmap goes through TurboJPEG in one call; a picture given as planes goes through
 * libjpeg's raw-data interface, band by band. Both paths first grow one output buffer to the
 * worst-case size, compress into it and end in the same step, which works out where the EXIF
 * segment belongs. The result points into that buffer, so it has to be used before the encoder's
 * next call. Failures surface as WriteError, including libjpeg's own, which arrive by a long jump.
 */
#include "platform/picture/AtomicFile.h"
#include "platform/picture/JpegEncoder.h"
#include "platform/picture/PixelFormat.h"
#include "platform/picture/Writers.h"

#include <libexif/exif-data.h>
#include <turbojpeg.h>

// libjpeg's header needs FILE and size_t declared before it.
#include <cstdio>
#include <jerror.h>
#include <jpeglib.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>

namespace framory {
namespace {

// Adds one text tag to the main image directory (IFD 0). An empty text adds nothing, so the tag is
// then absent rather than blank.
void addAscii(ExifData* data, ExifMem* mem, ExifTag tag, const std::string& text)
{
    if (text.empty())
        return;
    ExifEntry* entry = exif_entry_new_mem(mem);
    if (!entry)
        throw WriteError("out of memory for EXIF data");
    // An EXIF ASCII value counts its closing NUL: "abc" is stored as 4 bytes with 4 components.
    const std::size_t size = text.size() + 1;
    // The entry frees its data through the allocator it was made with, so the bytes must come from
    // the same `mem`.
    entry->data = static_cast<unsigned char*>(exif_mem_alloc(mem, static_cast<ExifLong>(size)));
    if (!entry->data) {
        exif_entry_unref(entry);
        throw WriteError("out of memory for EXIF data");
    }
    std::memcpy(entry->data, text.c_str(), size);
    entry->size = static_cast<unsigned int>(size);
    entry->components = size;
    entry->format = EXIF_FORMAT_ASCII;
    entry->tag = tag;
    exif_content_add_entry(data->ifd[EXIF_IFD_0], entry);
    // The directory took its own reference when the entry was added; this gives up only the local
    // one.
    exif_entry_unref(entry);
}

} // namespace

// The libexif handles are raw, so each way out, by return or by exception, has to release both
// `data` and `mem`.
std::vector<std::uint8_t> exifSegment(const SaveParams& params)
{
    ExifMem* mem = exif_mem_new_default();
    ExifData* data = exif_data_new_mem(mem);
    if (!mem || !data) {
        exif_data_unref(data);
        exif_mem_unref(mem);
        throw WriteError("out of memory for EXIF data");
    }
    exif_data_set_byte_order(data, EXIF_BYTE_ORDER_INTEL);
    exif_data_set_data_type(data, EXIF_DATA_TYPE_COMPRESSED);
    std::vector<std::uint8_t> segment;
    try {
        addAscii(data, mem, EXIF_TAG_MAKE, params.exifMake);
        addAscii(data, mem, EXIF_TAG_MODEL, params.exifModel);
        addAscii(data, mem, EXIF_TAG_SOFTWARE, params.exifSoftware);
        unsigned char* block = nullptr;
        unsigned int size = 0;
        exif_data_save_data(data, &block, &size); // starts with "Exif\0\0"
        // The segment's length field has 16 bits and counts its own two bytes, so the block may
        // hold at most 65533 bytes.
        if (!block || size == 0 || size + 2 > 0xFFFF) {
            std::free(block);
            throw WriteError("cannot build the EXIF block");
        }
        // Marker APP1, then the length with the high byte first, whatever byte order the EXIF
        // block uses inside. A block of 300 bytes gives 302, written as 0x01 0x2E.
        segment = {0xFF, 0xE1, static_cast<std::uint8_t>((size + 2) >> 8),
                   static_cast<std::uint8_t>((size + 2) & 0xFF)};
        segment.insert(segment.end(), block, block + size);
        std::free(block);
    } catch (...) {
        exif_data_unref(data);
        exif_mem_unref(mem);
        throw;
    }
    exif_data_unref(data);
    exif_mem_unref(mem);
    return segment;
}

namespace {

// libjpeg reports a fault by calling error_exit, which must not return: it
// jumps back into the call that started the library's work, with the
// library's message.
struct JumpingErrors {
    // Must stay the first member: jumpBack gets a pointer to this part and casts it to the whole
    // struct.
    jpeg_error_mgr pub;
    std::jmp_buf back;
    char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void jumpBack(j_common_ptr jpeg)
{
    // The message is formatted before the jump, into memory that outlives it, so the code jumped
    // back to can still read it.
    auto* errors = reinterpret_cast<JumpingErrors*>(jpeg->err);
    (*jpeg->err->format_message)(jpeg, errors->message);
    std::longjmp(errors->back, 1);
}

void printNothing(j_common_ptr) {} // warnings go nowhere, as TurboJPEG's do

// The samples of a picture held in its planes, copied band by band.
class StoredPlanes final : public YccBandMaker {
public:
    explicit StoredPlanes(const YccPicture& picture) : m_picture(picture) {}
    // `firstRow` must be even, since chroma row firstRow / 2 has to line up with it. An odd count
    // of rows rounds up for chroma: 3 luma rows from row 32 bring chroma rows 16 and 17.
    void makeBand(int firstRow, int rows, const YccBand& band) const override
    {
        const YccPicture& p = m_picture;
        for (int r = 0; r < rows; ++r)
            std::copy_n(p.y.data() + static_cast<std::size_t>(firstRow + r) * p.width, p.width,
                        band.y + r * band.yStride);
        const int cw = p.chromaWidth();
        for (int r = 0; r < (rows + 1) / 2; ++r) {
            const std::size_t from = static_cast<std::size_t>(firstRow / 2 + r) * cw;
            std::copy_n(p.cb.data() + from, cw, band.cb + r * band.chromaStride);
            std::copy_n(p.cr.data() + from, cw, band.cr + r * band.chromaStride);
        }
    }

private:
    const YccPicture& m_picture;
};

// Past the picture's right edge each row repeats its last sample, and past
// its bottom the band repeats its last row, out to the whole blocks the
// library compresses.
void extendBand(std::uint8_t* plane, std::ptrdiff_t stride, int width, int rows, int bandRows)
{
    // Needs at least one sample per row and one row. With width 35 and stride 48, samples 35 to 47
    // repeat sample 34. The right edge comes first, so that the rows copied downwards below are
    // already complete.
    for (int r = 0; r < rows; ++r) {
        std::uint8_t* row = plane + r * stride;
        std::fill(row + width, row + stride, row[width - 1]);
    }
    for (int r = rows; r < bandRows; ++r)
        std::copy_n(plane + (rows - 1) * stride, stride, plane + r * stride);
}

// For a value of 0 or more and a positive step: roundUp(35, 16) is 50 / 16 * 16 = 48, and a
// multiple stays as it is.
std::ptrdiff_t roundUp(int value, int step) { return (value + step - 1) / step * step; }

} // namespace

// libjpeg's compressor given JPEG's planes a band at a time (its raw-data
// interface: 16 luma rows and 8 rows of each chroma plane per call), set up
// as TurboJPEG sets it up for planes: the files are the same as the ones
// tjCompressFromYUVPlanes makes, without its copy of every picture.
struct JpegEncoder::BandCompressor {
    jpeg_compress_struct jpeg{};
    JumpingErrors errors{};
    jpeg_destination_mgr destination{};
    unsigned char* buffer = nullptr;
    unsigned long capacity = 0;
    bool created = false;
    std::vector<std::uint8_t> y, cb, cr;
    std::ptrdiff_t yStride = 0, chromaStride = 0;

    BandCompressor()
    {
        // Set before the compressor is created, because creating it can already report a fault
        // through these handlers.
        jpeg.err = jpeg_std_error(&errors.pub);
        errors.pub.error_exit = jumpBack;
        errors.pub.output_message = printNothing;
        if (!create())
            throw WriteError(std::string("JPEG encoder: ") + errors.message);
        // The destination callbacks capture nothing, so they find their object through this
        // pointer.
        jpeg.client_data = this;
        destination.init_destination = [](j_compress_ptr c) {
            auto* self = static_cast<BandCompressor*>(c->client_data);
            c->dest->next_output_byte = self->buffer;
            c->dest->free_in_buffer = self->capacity;
        };
        // The buffer has the room of the largest file the picture can give.
        destination.empty_output_buffer = [](j_compress_ptr c) -> boolean {
            // Ends in error_exit and so in jumpBack: compress returns false and the return below
            // is not reached.
            ERREXIT(c, JERR_BUFFER_SIZE);
            return FALSE;
        };
        // Nothing to flush: the library writes straight into the caller's buffer, and compress
        // works out the size itself.
        destination.term_destination = [](j_compress_ptr) {};
        jpeg.dest = &destination;
    }
    ~BandCompressor()
    {
        if (created)
            jpeg_destroy_compress(&jpeg);
    }
    // `jpeg` holds pointers to `errors`, `destination` and this object, so a copy would still
    // refer to the original.
    BandCompressor(const BandCompressor&) = delete;
    BandCompressor& operator=(const BandCompressor&) = delete;

    bool create()
    {
        // A jump target is good only while the function that set it is running, so compress sets
        // its own instead of relying on this one.
        if (setjmp(errors.back))
            return false;
        jpeg_create_compress(&jpeg);
        created = true;
        return true;
    }

    // The picture compressed into `out` (of `room` bytes); false, with the
    // library's message in errors.message, when it could not be.
    bool compress(const YccBandMaker& maker,
                  int width,
                  int height,
                  int quality,
                  unsigned char* out,
                  unsigned long room,
                  unsigned long& size)
    {
        const int chromaWidth = (width + 1) / 2;
        // Whole blocks across: a width of 35 gives 48 luma samples, and its 18 chroma samples
        // become 24, half as many.
        yStride = roundUp(width, 16);
        chromaStride = roundUp(chromaWidth, 8);
        y.resize(static_cast<std::size_t>(yStride) * YccPicture::kBandRows);
        cb.resize(static_cast<std::size_t>(chromaStride) * YccPicture::kBandRows / 2);
        cr.resize(cb.size());
        JSAMPROW yRows[YccPicture::kBandRows], cbRows[YccPicture::kBandRows / 2], crRows[YccPicture::kBandRows / 2];
        // The row pointers are made anew for each picture, after the resizing above, which may
        // have moved the samples.
        for (int r = 0; r < YccPicture::kBandRows; ++r)
            yRows[r] = y.data() + r * yStride;
        for (int r = 0; r < YccPicture::kBandRows / 2; ++r) {
            cbRows[r] = cb.data() + r * chromaStride;
            crRows[r] = cr.data() + r * chromaStride;
        }
        JSAMPARRAY planes[3] = {yRows, cbRows, crRows};
        buffer = out;
        capacity = room;
        // A fault in any library call below lands here. The jump runs no destructors, so no local
        // object that needs one may be alive across those calls; the sample buffers are members
        // for that matter.
        if (setjmp(errors.back)) {
            jpeg_abort_compress(&jpeg);
            return false;
        }
        jpeg_abort_compress(&jpeg); // a picture cut short by an exception left it started
        jpeg.image_width = static_cast<JDIMENSION>(width);
        jpeg.image_height = static_cast<JDIMENSION>(height);
        jpeg.input_components = 3;
        jpeg.in_color_space = JCS_YCbCr;
        // Reads in_color_space, so that is set before; it also resets other settings, so quality,
        // sampling and raw_data_in follow it.
        jpeg_set_defaults(&jpeg);
        jpeg_set_quality(&jpeg, quality, TRUE);
        jpeg.dct_method = quality >= 96 ? JDCT_ISLOW : JDCT_FASTEST;
        jpeg_set_colorspace(&jpeg, JCS_YCbCr);
        // Comes after jpeg_set_colorspace, which fills in the components' sampling itself. Luma at
        // 2 by 2 against chroma at 1 by 1 is 4:2:0.
        jpeg.comp_info[0].h_samp_factor = jpeg.comp_info[0].v_samp_factor = 2;
        for (int c = 1; c < 3; ++c)
            jpeg.comp_info[c].h_samp_factor = jpeg.comp_info[c].v_samp_factor = 1;
        jpeg.raw_data_in = TRUE;
        jpeg_start_compress(&jpeg, TRUE);
        // A height of 35 takes bands at rows 0, 16 and 32. The last has 3 real rows and is
        // extended to 16, because the library takes full bands only; image_height still says 35.
        for (int row = 0; row < height; row += YccPicture::kBandRows) {
            const int rows = std::min(YccPicture::kBandRows, height - row);
            maker.makeBand(row, rows, YccBand{y.data(), cb.data(), cr.data(), yStride, chromaStride});
            extendBand(y.data(), yStride, width, rows, YccPicture::kBandRows);
            extendBand(cb.data(), chromaStride, chromaWidth, (rows + 1) / 2, YccPicture::kBandRows / 2);
            extendBand(cr.data(), chromaStride, chromaWidth, (rows + 1) / 2, YccPicture::kBandRows / 2);
            jpeg_write_raw_data(&jpeg, planes, YccPicture::kBandRows);
        }
        jpeg_finish_compress(&jpeg);
        // What the library left free, taken from the room it was given, is the length of the file.
        size = capacity - static_cast<unsigned long>(destination.free_in_buffer);
        return true;
    }
};

JpegEncoder::JpegEncoder() : m_handle(tjInitCompress())
{
    if (!m_handle)
        throw WriteError(std::string("JPEG encoder: ") + tjGetErrorStr2(nullptr));
}

JpegEncoder::~JpegEncoder()
{
    tjFree(m_buffer);
    tjDestroy(m_handle);
}

// The buffer only grows. If the allocation fails the capacity drops to 0, so a later call tries
// again instead of trusting a buffer that is gone.
void JpegEncoder::reserveFor(int width, int height)
{
    const unsigned long needed = tjBufSize(width, height, TJSAMP_420);
    if (needed > m_capacity) {
        tjFree(m_buffer);
        m_buffer = tjAlloc(static_cast<int>(needed));
        m_capacity = m_buffer ? needed : 0;
        if (!m_buffer)
            throw WriteError("out of memory for the JPEG encoder");
    }
}

JpegBytes JpegEncoder::encode(const Bitmap& picture, const SaveParams& params)
{
    if (picture.isEmpty())
        throw WriteError("the picture is empty");
    Bitmap holder;
    if (picture.bitsPerPixel() != 24)
        holder = toBgr24(picture);
    // `holder` is declared outside the condition because this reference may point to it until the
    // compression is done.
    const Bitmap& pic = picture.bitsPerPixel() == 24 ? picture : holder;
    reserveFor(pic.width(), pic.height());
    unsigned long size = m_capacity;
    const int quality = std::clamp(params.jpegQuality, 1, 100);
    // TJFLAG_NOREALLOC keeps the library from replacing the buffer, so m_buffer and m_capacity go
    // on matching.
    if (tjCompress2(m_handle, pic.bits(), pic.width(), pic.stride(), pic.height(), TJPF_BGR, &m_buffer, &size,
                    TJSAMP_420, quality, TJFLAG_NOREALLOC) != 0)
        throw WriteError(std::string("JPEG encoder: ") + tjGetErrorStr2(m_handle));
    return finish(size, params);
}

JpegBytes JpegEncoder::encode(const YccPicture& picture, const SaveParams& params)
{
    if (picture.isEmpty())
        throw WriteError("the picture is empty");
    const std::size_t chroma = static_cast<std::size_t>(picture.chromaWidth()) * picture.chromaHeight();
    // The planes are checked only when they will be read; with a band maker they may be empty.
    if (!picture.bands && (picture.y.size() < static_cast<std::size_t>(picture.width) * picture.height ||
                           picture.cb.size() < chroma || picture.cr.size() < chroma))
        throw WriteError("the picture's planes are incomplete");
    reserveFor(picture.width, picture.height);
    if (!m_bands)
        m_bands = std::make_unique<BandCompressor>();
    const StoredPlanes stored(picture);
    const YccBandMaker& maker = picture.bands ? *picture.bands : static_cast<const YccBandMaker&>(stored);
    unsigned long size = 0;
    if (!m_bands->compress(maker, picture.width, picture.height, std::clamp(params.jpegQuality, 1, 100), m_buffer,
                           m_capacity, size))
        throw WriteError(std::string("JPEG encoder: ") + m_bands->errors.message);
    return finish(size, params);
}

JpegBytes JpegEncoder::finish(unsigned long size, const SaveParams& params)
{
    JpegBytes out;
    out.data = m_buffer;
    out.size = size;
    if (params.hasExif) {
        out.exifSegment = exifSegment(params);
        // After SOI and, when there is one, the JFIF APP0 segment.
        out.exifOffset = 2;
        // The segment's length counts itself but not the 4 bytes of SOI and marker before it: a
        // length of 16 puts the EXIF segment at 4 + 16 = 20.
        if (size > 6 && m_buffer[2] == 0xFF && m_buffer[3] == 0xE0)
            out.exifOffset = 4 + ((static_cast<std::size_t>(m_buffer[4]) << 8) | m_buffer[5]);
        out.exifOffset = std::min<std::size_t>(out.exifOffset, size);
    }
    return out;
}

void JpegWriter::write(const WriteRequest& request, const std::string& path) const
{
    // One encoder per thread: its buffer is reused from picture to picture without locking.
    thread_local JpegEncoder encoder;
    const bool asPlanes = request.picture.isEmpty() && request.planes && !request.planes->isEmpty();
    const JpegBytes jpeg =
        asPlanes ? encoder.encode(*request.planes, request.params) : encoder.encode(request.picture, request.params);
    // Three pieces in file order: with 50000 bytes and offset 20 they are 20 bytes, the EXIF
    // segment and the other 49980. Without EXIF the offset is 0, so the first piece is the whole
    // picture and the other two are empty.
    writeFileBytes(path, {std::span<const std::uint8_t>(jpeg.data, jpeg.exifOffset ? jpeg.exifOffset : jpeg.size),
                          std::span<const std::uint8_t>(jpeg.exifSegment),
                          std::span<const std::uint8_t>(jpeg.data + (jpeg.exifOffset ? jpeg.exifOffset : jpeg.size),
                                                        jpeg.size - (jpeg.exifOffset ? jpeg.exifOffset : jpeg.size))});
}

} // namespace framory

#include "platform/picture/AtomicFile.h"
#include "platform/picture/JpegEncoder.h"
#include "platform/picture/PixelFormat.h"
#include "platform/picture/Writers.h"

#include <libexif/exif-data.h>
#include <turbojpeg.h>

#include <algorithm>
#include <cstring>

namespace framory {
namespace {

void addAscii(ExifData* data, ExifMem* mem, ExifTag tag, const std::string& text)
{
    if (text.empty())
        return;
    ExifEntry* entry = exif_entry_new_mem(mem);
    if (!entry)
        throw WriteError("out of memory for EXIF data");
    const std::size_t size = text.size() + 1;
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
    exif_entry_unref(entry);
}

} // namespace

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
        if (!block || size == 0 || size + 2 > 0xFFFF) {
            std::free(block);
            throw WriteError("cannot build the EXIF block");
        }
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
    const Bitmap& pic = picture.bitsPerPixel() == 24 ? picture : holder;
    reserveFor(pic.width(), pic.height());
    unsigned long size = m_capacity;
    const int quality = std::clamp(params.jpegQuality, 1, 100);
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
    if (picture.y.size() < static_cast<std::size_t>(picture.width) * picture.height || picture.cb.size() < chroma ||
        picture.cr.size() < chroma)
        throw WriteError("the picture's planes are incomplete");
    reserveFor(picture.width, picture.height);
    unsigned long size = m_capacity;
    const int quality = std::clamp(params.jpegQuality, 1, 100);
    const unsigned char* planes[3] = {picture.y.data(), picture.cb.data(), picture.cr.data()};
    int strides[3] = {picture.width, picture.chromaWidth(), picture.chromaWidth()};
    // The library reads luma in whole 2 x 2 blocks, a column and a row past
    // an odd picture's edge: such a picture's luma goes to a copy of that
    // size with its last column and row repeated.
    const int lumaWidth = tjPlaneWidth(0, picture.width, TJSAMP_420);
    const int lumaHeight = tjPlaneHeight(0, picture.height, TJSAMP_420);
    if (lumaWidth != picture.width || lumaHeight != picture.height) {
        m_paddedLuma.resize(static_cast<std::size_t>(lumaWidth) * lumaHeight);
        for (int y = 0; y < lumaHeight; ++y) {
            const unsigned char* from =
                picture.y.data() + static_cast<std::size_t>(std::min(y, picture.height - 1)) * picture.width;
            unsigned char* to = m_paddedLuma.data() + static_cast<std::size_t>(y) * lumaWidth;
            std::copy_n(from, picture.width, to);
            std::fill(to + picture.width, to + lumaWidth, from[picture.width - 1]);
        }
        planes[0] = m_paddedLuma.data();
        strides[0] = lumaWidth;
    }
    if (tjCompressFromYUVPlanes(m_handle, planes, picture.width, strides, picture.height, TJSAMP_420, &m_buffer, &size,
                                quality, TJFLAG_NOREALLOC) != 0)
        throw WriteError(std::string("JPEG encoder: ") + tjGetErrorStr2(m_handle));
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
        if (size > 6 && m_buffer[2] == 0xFF && m_buffer[3] == 0xE0)
            out.exifOffset = 4 + ((static_cast<std::size_t>(m_buffer[4]) << 8) | m_buffer[5]);
        out.exifOffset = std::min<std::size_t>(out.exifOffset, size);
    }
    return out;
}

void JpegWriter::write(const WriteRequest& request, const std::string& path) const
{
    thread_local JpegEncoder encoder;
    const bool asPlanes = request.picture.isEmpty() && request.planes && !request.planes->isEmpty();
    const JpegBytes jpeg =
        asPlanes ? encoder.encode(*request.planes, request.params) : encoder.encode(request.picture, request.params);
    writeFileBytes(path, {std::span<const std::uint8_t>(jpeg.data, jpeg.exifOffset ? jpeg.exifOffset : jpeg.size),
                          std::span<const std::uint8_t>(jpeg.exifSegment),
                          std::span<const std::uint8_t>(jpeg.data + (jpeg.exifOffset ? jpeg.exifOffset : jpeg.size),
                                                        jpeg.size - (jpeg.exifOffset ? jpeg.exifOffset : jpeg.size))});
}

} // namespace framory

// The individual format writers. Each honours the save parameters as the
// format allows; see ImageWriter.h for the contract.
#pragma once

#include "platform/picture/ImageWriter.h"

#include <span>

namespace framory {

class JpegWriter : public ImageWriter {
public:
    void write(const WriteRequest& request, const std::string& path) const override;
    bool takesPlanes() const override { return true; }
};

// Windows bitmap at 1, 4, 8 or 24 bits; the OS/2 form when `os2` is set.
class BmpWriter : public ImageWriter {
public:
    explicit BmpWriter(bool os2 = false) : m_os2(os2) {}
    void write(const WriteRequest& request, const std::string& path) const override;
    // The whole file in memory.
    std::vector<std::uint8_t> encode(const WriteRequest& request) const;

private:
    bool m_os2;
};

class GifWriter : public ImageWriter {
public:
    void write(const WriteRequest& request, const std::string& path) const override;
};

class TgaWriter : public ImageWriter {
public:
    void write(const WriteRequest& request, const std::string& path) const override;
};

class TiffWriter : public ImageWriter {
public:
    void write(const WriteRequest& request, const std::string& path) const override;
};

class PcxWriter : public ImageWriter {
public:
    void write(const WriteRequest& request, const std::string& path) const override;
    std::vector<std::uint8_t> encode(const WriteRequest& request) const;
};

// Multi-page PCX holding the picture as its one page.
class DcxWriter : public ImageWriter {
public:
    void write(const WriteRequest& request, const std::string& path) const override;
};

class PngWriter : public ImageWriter {
public:
    void write(const WriteRequest& request, const std::string& path) const override;
};

class IcoWriter : public ImageWriter {
public:
    void write(const WriteRequest& request, const std::string& path) const override;
};

// Binary portable maps: P4 (.pbm), P5 (.pgm), P6 (.ppm); .pxm picks P4 for
// black-and-white parameters and P6 otherwise.
class PnmWriter : public ImageWriter {
public:
    enum class Kind { Bitmap, GreyMap, PixMap, Any };
    explicit PnmWriter(Kind kind) : m_kind(kind) {}
    void write(const WriteRequest& request, const std::string& path) const override;

private:
    Kind m_kind;
};

// JPEG 2000, lossless (reversible 5/3 wavelet): a .jp2 file or a bare .j2k code stream.
class Jp2Writer : public ImageWriter {
public:
    explicit Jp2Writer(bool codeStream) : m_codeStream(codeStream) {}
    void write(const WriteRequest& request, const std::string& path) const override;

private:
    bool m_codeStream;
};

// Little-endian byte building shared by the small writers.
struct ByteWriter {
    std::vector<std::uint8_t> bytes;
    void u8(unsigned v) { bytes.push_back(static_cast<std::uint8_t>(v)); }
    void u16(unsigned v)
    {
        u8(v & 0xFF);
        u8((v >> 8) & 0xFF);
    }
    void u32(std::uint32_t v)
    {
        u16(v & 0xFFFF);
        u16(v >> 16);
    }
    void append(std::span<const std::uint8_t> data) { bytes.insert(bytes.end(), data.begin(), data.end()); }
    void zeros(std::size_t n) { bytes.insert(bytes.end(), n, 0); }
};

} // namespace framory

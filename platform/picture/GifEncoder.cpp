/*
 * Writes a GIF through giflib, either one frame at a time with GifStream or in a single call with
 * encodeGif, which runs the same stream over a list. The constructor opens the file and writes the
 * screen descriptor with the global colour map; each add() then writes the frame's extensions, its
 * image descriptor and its pixels, and finish() closes the file. Pixels come either as indices
 * that giflib compresses or as LZW codes made beforehand with the stream's code size. Failures are
 * thrown as WriteError.
 */
#include "platform/picture/GifEncoder.h"

#include "platform/picture/AtomicFile.h"
#include "platform/picture/PixelFormat.h"

#include <gif_lib.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace framory {
namespace {

struct ColourMapDeleter {
    void operator()(ColorMapObject* map) const { GifFreeMapObject(map); }
};
using ColourMap = std::unique_ptr<ColorMapObject, ColourMapDeleter>;

// An empty palette gives null, which callers read as "no map here".
ColourMap makeColourMap(const std::vector<PaletteEntry>& palette)
{
    if (palette.empty())
        return nullptr;
    // giflib wants a power of two of at least 2 entries; the rest stays black.
    const int size = 1 << std::max(1, GifBitSize(static_cast<int>(palette.size())));
    // Five colours, for example, take 3 bits and so 8 slots, the last three black.
    std::vector<GifColorType> colours(size, GifColorType{0, 0, 0});
    for (std::size_t i = 0; i < palette.size(); ++i)
        colours[i] = GifColorType{redOf(palette[i]), greenOf(palette[i]), blueOf(palette[i])};
    // giflib copies the colours, so the vector may go when this returns.
    ColourMap map(GifMakeMapObject(size, colours.data()));
    if (!map)
        throw WriteError("out of memory for a GIF colour map");
    return map;
}

// The minimum code size giflib writes for a frame with this colour map.
int codeSizeOf(const ColorMapObject* map) { return map ? std::max(2, map->BitsPerPixel) : 2; }

// GIF stores both sizes in 16-bit fields, hence the upper limit.
void checkScreenSize(int width, int height)
{
    if (width < 1 || height < 1 || width > 0xFFFF || height > 0xFFFF)
        throw WriteError("a GIF picture must be 1 to 65535 pixels wide and high");
}

} // namespace

// Owns the giflib handle, so a stream dropped after an exception still closes its file.
class GifStream::File {
public:
    explicit File(const std::string& path)
    {
        int error = 0;
        // The false lets giflib overwrite a file that already exists.
        m_gif = EGifOpenFileName(path.c_str(), false, &error);
        if (!m_gif)
            throw WriteError("cannot write " + path + ": " + GifErrorString(error));
        // Must come before the screen descriptor, which writes the version; the extensions used in
        // add() belong to GIF89a.
        EGifSetGifVersion(m_gif, true);
    }
    ~File()
    {
        // Null after close(). An error here is dropped, because a destructor must not throw;
        // finish() is the way to learn of it.
        if (m_gif) {
            int error = 0;
            EGifCloseFile(m_gif, &error);
        }
    }
    GifFileType* get() { return m_gif; }
    void check(int status)
    {
        if (status == GIF_ERROR)
            throw WriteError(std::string("GIF encoder: ") + GifErrorString(m_gif->Error));
    }
    void close()
    {
        int error = 0;
        GifFileType* gif = m_gif;
        // Cleared before closing, so the destructor cannot close the handle again if this throws.
        m_gif = nullptr;
        if (EGifCloseFile(gif, &error) == GIF_ERROR)
            throw WriteError(std::string("GIF encoder: ") + GifErrorString(error));
    }

private:
    GifFileType* m_gif = nullptr;
};

GifStream::GifStream(const std::string& path,
                     int screenWidth,
                     int screenHeight,
                     const std::vector<PaletteEntry>& globalPalette)
{
    checkScreenSize(screenWidth, screenHeight);
    m_file = std::make_unique<File>(path);
    ColourMap global = makeColourMap(globalPalette);
    m_hasGlobalMap = global != nullptr;
    const int depth = global ? global->BitsPerPixel : 8;
    // A two-colour map has 1 bit per pixel but still gives 2, the smallest code size GIF allows.
    // Codes passed in frame.lzw must be made with this value.
    m_codeSize = codeSizeOf(global.get());
    m_file->check(EGifPutScreenDesc(m_file->get(), screenWidth, screenHeight, depth, 0, global.get()));
}

GifStream::~GifStream() = default;

void GifStream::add(const GifFrame& frame)
{
    if (!m_file)
        throw WriteError("the GIF file is already finished");
    GifFileType* gif = m_file->get();
    if (frame.loopExtension) {
        static const char kApplication[] = "NETSCAPE2.0";
        const GifByteType loop[3] = {1, 0, 0}; // sub-block 1, loop count 0: for ever
        m_file->check(EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE));
        m_file->check(EGifPutExtensionBlock(gif, 11, kApplication));
        m_file->check(EGifPutExtensionBlock(gif, 3, loop));
        m_file->check(EGifPutExtensionTrailer(gif));
    }
    // Transparency lives in this block, so a transparent index forces it even when no delay was
    // asked for. It applies to the image that follows.
    if (frame.graphicControl || frame.transparentIndex >= 0) {
        GraphicsControlBlock gcb{};
        // The frame stays on screen, which cropped frames and transparent pixels rely on.
        gcb.DisposalMode = DISPOSE_DO_NOT;
        gcb.UserInputFlag = false;
        gcb.DelayTime = std::clamp(frame.delayHundredths, 0, 0xFFFF);
        gcb.TransparentColor = frame.transparentIndex >= 0 ? frame.transparentIndex : NO_TRANSPARENT_COLOR;
        GifByteType block[4];
        EGifGCBToExtension(&gcb, block);
        m_file->check(EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, block));
    }
    ColourMap local = makeColourMap(frame.localPalette);
    if (!local && !m_hasGlobalMap)
        throw WriteError("a GIF picture needs a colour map");
    const Bitmap& pic = frame.indices;
    // Such codes were made for the global map's code size, while giflib would announce the local
    // map's.
    if (!frame.lzw.empty() && local)
        throw WriteError("a compressed GIF frame must use the global colour map");
    m_file->check(EGifPutImageDesc(gif, frame.left, frame.top, pic.width(), pic.height(), false, local.get()));
    if (!frame.lzw.empty()) {
        // giflib has written the code size; the codes follow in sub-blocks
        // of up to 255 bytes, each led by its length, then an empty one.
        GifByteType block[256];
        // 600 bytes, for example, go out as blocks of 255, 255 and 90.
        for (std::size_t at = 0; at < frame.lzw.size(); at += 255) {
            const std::size_t length = std::min<std::size_t>(255, frame.lzw.size() - at);
            block[0] = static_cast<GifByteType>(length);
            std::copy_n(frame.lzw.begin() + static_cast<std::ptrdiff_t>(at), length, block + 1);
            m_file->check(at == 0 ? EGifPutCode(gif, m_codeSize, block) : EGifPutCodeNext(gif, block));
        }
        // The null block ends the data and marks the image complete for giflib, which otherwise
        // refuses the next descriptor.
        m_file->check(EGifPutCodeNext(gif, nullptr));
        ++m_frames;
        return;
    }
    // giflib masks the line it is given in place, so it gets a copy.
    std::vector<GifPixelType> line(pic.width());
    for (int y = 0; y < pic.height(); ++y) {
        std::copy(pic.scanLine(y), pic.scanLine(y) + pic.width(), line.begin());
        m_file->check(EGifPutLine(gif, line.data(), pic.width()));
    }
    ++m_frames;
}

void GifStream::finish()
{
    if (!m_file)
        throw WriteError("the GIF file is already finished");
    if (m_frames == 0)
        throw WriteError("a GIF needs at least one picture");
    m_file->close();
    // From here on add() and finish() throw.
    m_file.reset();
}

void encodeGif(const std::string& path,
               int screenWidth,
               int screenHeight,
               const std::vector<PaletteEntry>& globalPalette,
               const std::vector<GifFrame>& frames)
{
    // Size and frame count are checked before the stream opens, so bad input leaves an existing
    // file at the path untouched.
    checkScreenSize(screenWidth, screenHeight);
    if (frames.empty())
        throw WriteError("a GIF needs at least one picture");
    GifStream writer(path, screenWidth, screenHeight, globalPalette);
    for (const GifFrame& frame : frames)
        writer.add(frame);
    writer.finish();
}

} // namespace framory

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

ColourMap makeColourMap(const std::vector<PaletteEntry>& palette)
{
    if (palette.empty())
        return nullptr;
    // giflib wants a power of two of at least 2 entries; the rest stays black.
    const int size = 1 << std::max(1, GifBitSize(static_cast<int>(palette.size())));
    std::vector<GifColorType> colours(size, GifColorType{0, 0, 0});
    for (std::size_t i = 0; i < palette.size(); ++i)
        colours[i] = GifColorType{redOf(palette[i]), greenOf(palette[i]), blueOf(palette[i])};
    ColourMap map(GifMakeMapObject(size, colours.data()));
    if (!map)
        throw WriteError("out of memory for a GIF colour map");
    return map;
}

class GifFile {
public:
    explicit GifFile(const std::string& path)
    {
        int error = 0;
        m_gif = EGifOpenFileName(path.c_str(), false, &error);
        if (!m_gif)
            throw WriteError("cannot write " + path + ": " + GifErrorString(error));
        EGifSetGifVersion(m_gif, true);
    }
    ~GifFile()
    {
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
        m_gif = nullptr;
        if (EGifCloseFile(gif, &error) == GIF_ERROR)
            throw WriteError(std::string("GIF encoder: ") + GifErrorString(error));
    }

private:
    GifFileType* m_gif = nullptr;
};

} // namespace

void encodeGif(const std::string& path,
               int screenWidth,
               int screenHeight,
               const std::vector<PaletteEntry>& globalPalette,
               const std::vector<GifFrame>& frames)
{
    if (screenWidth < 1 || screenHeight < 1 || screenWidth > 0xFFFF || screenHeight > 0xFFFF)
        throw WriteError("a GIF picture must be 1 to 65535 pixels wide and high");
    if (frames.empty())
        throw WriteError("a GIF needs at least one picture");
    GifFile gif(path);
    ColourMap global = makeColourMap(globalPalette);
    const int depth = global ? global->BitsPerPixel : 8;
    gif.check(EGifPutScreenDesc(gif.get(), screenWidth, screenHeight, depth, 0, global.get()));
    for (const GifFrame& frame : frames) {
        if (frame.loopExtension) {
            static const char kApplication[] = "NETSCAPE2.0";
            const GifByteType loop[3] = {1, 0, 0}; // sub-block 1, loop count 0: for ever
            gif.check(EGifPutExtensionLeader(gif.get(), APPLICATION_EXT_FUNC_CODE));
            gif.check(EGifPutExtensionBlock(gif.get(), 11, kApplication));
            gif.check(EGifPutExtensionBlock(gif.get(), 3, loop));
            gif.check(EGifPutExtensionTrailer(gif.get()));
        }
        if (frame.graphicControl || frame.transparentIndex >= 0) {
            GraphicsControlBlock gcb{};
            gcb.DisposalMode = DISPOSE_DO_NOT;
            gcb.UserInputFlag = false;
            gcb.DelayTime = std::clamp(frame.delayHundredths, 0, 0xFFFF);
            gcb.TransparentColor = frame.transparentIndex >= 0 ? frame.transparentIndex : NO_TRANSPARENT_COLOR;
            GifByteType block[4];
            EGifGCBToExtension(&gcb, block);
            gif.check(EGifPutExtension(gif.get(), GRAPHICS_EXT_FUNC_CODE, 4, block));
        }
        ColourMap local = makeColourMap(frame.localPalette);
        if (!local && !global)
            throw WriteError("a GIF picture needs a colour map");
        const Bitmap& pic = frame.indices;
        gif.check(EGifPutImageDesc(gif.get(), frame.left, frame.top, pic.width(), pic.height(), false, local.get()));
        // giflib masks the line it is given in place, so it gets a copy.
        std::vector<GifPixelType> line(pic.width());
        for (int y = 0; y < pic.height(); ++y) {
            std::copy(pic.scanLine(y), pic.scanLine(y) + pic.width(), line.begin());
            gif.check(EGifPutLine(gif.get(), line.data(), pic.width()));
        }
    }
    gif.close();
}

} // namespace framory

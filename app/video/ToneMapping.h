// HDR video made SDR. Frames whose transfer is PQ (SMPTE ST 2084: HDR10,
// Dolby Vision 8.1's base layer) or HLG (ARIB STD-B67: what phones record,
// Dolby Vision 8.4's base layer) are tone-mapped and gamut-mapped to the
// colours of an SDR picture, as a colour-managed player shows them on an SDR
// screen, by FFmpeg's own filters (zimg's exact transfer functions and
// primaries, the tonemap filter's curve), loaded only when such a video is
// met.
//
// The mapping: linear light with the HDR reference white (203 cd/m2, BT.2408)
// at the SDR white; BT.2020 primaries to BT.709; luminance kept up to 80 % of
// SDR white and the highlights above, up to the video's peak, rolled off into
// the rest (the Möbius curve, hue kept); then encoded with the sRGB transfer
// of the picture files, dithered to 8 bits.
#pragma once

#include <QString>

struct AVFilterContext;
struct AVFilterGraph;
struct AVFrame;

namespace framory {

class TToneMapper {
public:
    TToneMapper() = default;
    ~TToneMapper();
    TToneMapper(const TToneMapper&) = delete;
    TToneMapper& operator=(const TToneMapper&) = delete;

    // Whether the frame's transfer is PQ or HLG.
    static bool IsHdr(const AVFrame* frame);

    // Makes the filters ready for frames like this one (size, format,
    // colour tags, light levels); kept while they stay the same. False when
    // the filter library cannot be loaded or refuses the frame; LastError
    // says why, and the caller converts the frame as SDR.
    bool Prepare(const AVFrame* frame);
    // The frame mapped to SDR: 8-bit planar RGB (GBRP) of its size, owned
    // by the mapper until the next call; null when the filters fail.
    const AVFrame* Map(const AVFrame* frame);

    const QString& LastError() const { return m_lastError; }
    void Reset();

private:
    struct TKey {
        int Width = 0, Height = 0, Format = -1, Transfer = 0, Matrix = 0, Primaries = 0, Range = 0;
        int PeakNits = 0;
        bool operator==(const TKey&) const = default;
    };
    static TKey KeyOf(const AVFrame* frame);
    bool Build(const TKey& key);

    AVFilterGraph* m_graph = nullptr;
    AVFilterContext* m_source = nullptr;
    AVFilterContext* m_sink = nullptr;
    AVFrame* m_out = nullptr;
    TKey m_key;
    bool m_built = false;
    QString m_lastError;
};

} // namespace framory

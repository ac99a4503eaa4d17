#pragma once
// The output size presets of the main window's ComboBox2, in list order: the
// list shows the labels, and choosing a fixed size fills the width and height.
#include <QString>

#include <iterator>

namespace framory {

struct SizePreset {
    const char* name;
    int width; // 0 for the two entries that have no size of their own
    int height;
};

inline constexpr SizePreset kSizePresets[] = {
    {"Original Size", 0, 0}, // the video's own size
    {"Custom", 0, 0},        // whatever the user types
    {"Small", 160, 120},
    {"Medium", 320, 240},
    {"NTSC", 640, 480},
    {"NTSC", 648, 486},
    {"NTSC", 720, 480},
    {"NTSC D1", 720, 486},
    {"NTSC D1 Square Pix", 720, 540},
    {"PAL D1/DV", 720, 576},
    {"PAL D1/DV Square Pix", 768, 576},
    {"HDTV", 1280, 720},
    {"D4", 1440, 1024},
    {"Cineon Half", 1828, 1332},
    {"HDTV1", 1920, 1080},
    {"Film(2k)", 2048, 1536},
    {"D16", 2880, 2048},
    {"Cineon Full", 3656, 2664},
};
inline constexpr int kSizePresetCount = int(std::size(kSizePresets));
inline constexpr int kOriginalSizePreset = 0;
inline constexpr int kCustomSizePreset = 1;
inline constexpr int kFirstFixedSizePreset = 2;

// "Small, 160 x 120"; the two entries without a size show their name alone.
inline QString SizePresetLabel(const SizePreset& preset)
{
    const QString name = QString::fromLatin1(preset.name);
    if (preset.width == 0)
        return name;
    return QStringLiteral("%1, %2 x %3").arg(name).arg(preset.width).arg(preset.height);
}

} // namespace framory

// Helpers for the picture tests: fixtures and reading files back with
// independent decoders (ImageMagick, ffmpeg).
#pragma once

#include "platform/bitmap/Bitmap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace picture_test {

inline std::string quoted(const std::string& s) { return "'" + s + "'"; }

// Runs a shell command and returns its standard output.
inline std::string run(const std::string& command)
{
    std::string out;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char buffer[65536];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0)
            out.append(buffer, n);
        ::pclose(p);
    }
    return out;
}

inline std::string identify(const std::string& path, const std::string& format)
{
    return run("identify -format " + quoted(format) + " " + quoted(path) + " 2>/dev/null");
}

// The first picture of a file as packed 8-bit RGB (or RGBA), decoded by ImageMagick.
inline std::vector<std::uint8_t> decodeRgb(const std::string& path, bool withAlpha = false)
{
    const std::string out =
        run("convert " + quoted(path + "[0]") + " -depth 8 " + (withAlpha ? "rgba:-" : "rgb:-") + " 2>/dev/null");
    return {out.begin(), out.end()};
}

// The same through ffmpeg's decoders.
inline std::vector<std::uint8_t> decodeRgbWithFfmpeg(const std::string& path)
{
    const std::string out = run("ffmpeg -v error -i " + quoted(path) + " -frames:v 1 -f rawvideo -pix_fmt rgb24 -");
    return {out.begin(), out.end()};
}

inline std::vector<std::uint8_t> fileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A fresh, empty folder under the test data directory.
inline std::string freshDir(const std::string& name)
{
    const auto dir = std::filesystem::path(FRAMORY_TEST_DATA_DIR) / "picture" / name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir.string();
}

// An odd-sized picture of eight flat colours in diagonal bands (so rows have
// padding and palette formats can hold it exactly).
inline framory::Bitmap bandPicture(int w = 37, int h = 21)
{
    framory::Bitmap b(w, h, 24);
    static const std::uint8_t colours[8][3] = {{0, 0, 0},     {255, 255, 255}, {200, 30, 40}, {20, 180, 60},
                                               {30, 60, 220}, {250, 220, 10},  {90, 90, 90},  {160, 40, 200}};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const auto* c = colours[(x / 5 + y / 4) % 8];
            std::uint8_t* p = b.scanLine(y) + x * 3;
            p[0] = c[2];
            p[1] = c[1];
            p[2] = c[0];
        }
    return b;
}

// A smooth picture with many colours (gradients and a moving disc).
inline framory::Bitmap gradientPicture(int w, int h, int phase = 0)
{
    framory::Bitmap b(w, h, 24);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = b.scanLine(y) + x * 3;
            const int dx = x - (w / 3 + phase * 3), dy = y - h / 2;
            const bool disc = dx * dx + dy * dy < (h / 4) * (h / 4);
            p[2] = static_cast<std::uint8_t>(x * 255 / std::max(1, w - 1));
            p[1] = static_cast<std::uint8_t>(y * 255 / std::max(1, h - 1));
            p[0] = disc ? 240 : static_cast<std::uint8_t>((x + y) * 255 / std::max(1, w + h - 2));
        }
    return b;
}

// Packed RGB of a 24-bit bitmap, for comparing with a decoder's output.
inline std::vector<std::uint8_t> packedRgb(const framory::Bitmap& b)
{
    std::vector<std::uint8_t> out;
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x) {
            const std::uint8_t* p = b.scanLine(y) + x * 3;
            out.insert(out.end(), {p[2], p[1], p[0]});
        }
    return out;
}

inline double psnr(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b)
{
    if (a.size() != b.size() || a.empty())
        return 0;
    double sum = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        sum += (double(a[i]) - b[i]) * (double(a[i]) - b[i]);
    if (sum == 0)
        return 99;
    return 10 * std::log10(255.0 * 255.0 * a.size() / sum);
}

} // namespace picture_test

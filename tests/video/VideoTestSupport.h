#pragma once

#include "app/video/AVProbe.h"
#include "app/video/FFmpegLoader.h"

#include <QString>
#include <gtest/gtest.h>

extern "C" {
#include <libswscale/swscale.h>
}

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <string>
#include <vector>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace framory::test {

inline QString CorpusFile(const QString& name) { return QStringLiteral(FRAMORY_TEST_DATA_DIR "/corpus/") + name; }

// The scaler settings of the reference pictures the tests compare with:
// ffmpeg's Lanczos with exact rounding and full chroma, as the program
// scales.
inline constexpr int kLanczos = SWS_LANCZOS | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT | SWS_FULL_CHR_H_INP;
inline constexpr double kLanczosParam[2] = {3.0, SWS_PARAM_DEFAULT};

inline QString LibAVFolder() { return QStringLiteral(FRAMORY_LIBAV_DIR); }

// Output of a shell command, trailing white space removed.
inline std::string Run(const std::string& command)
{
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, p)) > 0)
            out.append(buffer, n);
        pclose(p);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
        out.pop_back();
    return out;
}

// Everything a shell command writes, as bytes (raw frames from ffmpeg).
inline std::vector<std::uint8_t> CommandBytes(const std::string& command)
{
    std::vector<std::uint8_t> out;
    if (FILE* p = popen(command.c_str(), "r")) {
        std::uint8_t buffer[65536];
        std::size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, p)) > 0)
            out.insert(out.end(), buffer, buffer + n);
        pclose(p);
    }
    return out;
}

// A parameterised case's name from its clip's file name: the name without
// its extension, with every other character than a letter or digit as "_".
template <typename Case>
std::string ClipCaseName(const ::testing::TestParamInfo<Case>& info)
{
    std::string name = info.param.file;
    name = name.substr(0, name.find('.'));
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return name;
}

inline std::string Quoted(const QString& path) { return "'" + path.toStdString() + "'"; }

// A probe with the LibAV library set loaded.
class LoadedProbe : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(probe.LoadAVLib(LibAVFolder())) << probe.LastError().toStdString(); }
    TAVProbe probe;
};

} // namespace framory::test

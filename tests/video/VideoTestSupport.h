#pragma once

#include "app/video/AVProbe.h"
#include "app/video/FFmpegLoader.h"

#include <QString>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace framory::test {

inline QString CorpusFile(const QString& name) { return QStringLiteral(FRAMORY_TEST_DATA_DIR "/corpus/") + name; }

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

inline std::string Quoted(const QString& path) { return "'" + path.toStdString() + "'"; }

// A probe with the LibAV library set loaded.
class LoadedProbe : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(probe.LoadAVLib(LibAVFolder())) << probe.LastError().toStdString(); }
    TAVProbe probe;
};

} // namespace framory::test

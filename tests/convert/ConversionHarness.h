#pragma once
// Shared set-up for the conversion tests: the program's windows made once,
// a private program folder (for Setup.ini) whose LibAV is the build's, a
// scripted user for the modal boxes and helpers to open a video and run.
#include "bench/convert/DialogAnswerer.h"

#include "app/convert/ConversionWindow.h"
#include "app/preview/MainWindow.h"

#include <QByteArray>
#include <QDir>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace convtest {

QString Corpus(const char* name);
// Makes a clip with ffmpeg into the test data folder once; returns its path.
QString MakeClip(const QString& name, const QString& ffmpegArgs);

class ConversionTest : public ::testing::Test {
public:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    // Opens the video through the Open button and its dialog.
    void Open(const QString& video);
    // Range in microseconds, rate, and the conversion window's set-up; then
    // the main window's Run button. The setup runs in the window before Run.
    void Run(std::function<void(TRUN_FORM*)> setup);
    // "To Folder " = folder, format index, then whatever `more` sets.
    void RunTo(const QString& folder, int format, std::function<void(TRUN_FORM*)> more = {});

    void Range(std::int64_t start, std::int64_t end, double ips);
    QStringList Files(const QString& folder) const;
    bool Asked(const QString& part) const;
    int CountAsked(const QString& part) const;

    static QByteArray ReadAll(const QString& path);
    static void WriteAll(const QString& path, const QByteArray& bytes);

    std::unique_ptr<QTemporaryDir> work; // output folders of one test
    QString Out(const QString& sub) const { return work->filePath(sub); }

    static framory::DialogAnswerer* answerer;
    static QString openThis;
    static QString programFolder;
};

// The BGR colour at (x, y) of a 24-bit BMP file, as 0xRRGGBB.
unsigned BmpPixel(const QString& path, int x, int y);
// The output of `identify -format FORMAT file` (first frame).
QString Identify(const QString& path, const QString& format);

} // namespace convtest

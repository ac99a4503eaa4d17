// Serial runs through the real windows: names, overwrite answers, stopping,
// the closing question, destination folders, each format's options in the
// written file, the frame taken for each picture time, and write failures.
#include "tests/convert/ConversionHarness.h"

#include "app/shell/ConfirmBox.h"
#include "app/video/AVProbe.h"

#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <utility>
#include <cmath>
#include <vector>

using namespace convtest;

namespace {
const QString kFinish = QStringLiteral("Generation process finish!");
const QString kOverwrite = QStringLiteral("already exist,overwrite currently file?");
} // namespace

TEST_F(ConversionTest, TenSecondsAtTwoPerSecondThenYesAllOnTheSecondRun)
{
    Open(Corpus("clip160x120_25fps_10.9s.avi"));
    Range(0, 10000000, 2);
    const QString out = Out("pictures"); // one new level: made by the run
    RunTo(out, 0);
    QStringList expected;
    for (int i = 0; i < 20; ++i)
        expected << QStringLiteral("clip160x120_25fps_10.9s%1.jpg").arg(i, 2, 10, QLatin1Char('0'));
    EXPECT_EQ(Files(out), expected);
    EXPECT_EQ(RUN_FORM->LastRun().written, 20);
    EXPECT_TRUE(Asked(kFinish));
    EXPECT_FALSE(Asked(kOverwrite));

    // the second run asks at the first existing file; Yes all covers the rest
    answerer->Seen.clear();
    Range(0, 10000000, 2);
    RunTo(out, 0);
    EXPECT_EQ(CountAsked(kOverwrite), 1);
    EXPECT_TRUE(answerer->Seen.first().startsWith(QStringLiteral("2|clip160x120_25fps_10.9s00.jpg\r")));
    EXPECT_EQ(RUN_FORM->LastRun().written, 20);
    EXPECT_TRUE(Asked(kFinish));
}

// Each frame of the index clip is one flat colour whose red is its index, so
// a picture's colour tells which frame it was taken from.
TEST_F(ConversionTest, EachPictureIsTheFirstFrameAtOrAfterItsTimeAndNoKeepsTheOldFile)
{
    Open(Corpus("index_colour_64x48_25fps.nut"));
    // pictures every 0.2 s = every 5 frames; a start between two frames
    // takes the later one (0.5 s lies between frames 12 and 13)
    struct Case {
        std::int64_t start;
        unsigned firstFrame;
    };
    for (const Case& c : {Case{0, 0}, Case{500000, 13}, Case{1000000, 25}}) {
        const QString folder = Out(QStringLiteral("at%1").arg(c.start));
        Range(c.start, c.start + 1000000, 5);
        RunTo(folder, 1);
        ASSERT_EQ(Files(folder).size(), 5u) << c.start;
        for (int r = 0; r < 5; ++r)
            EXPECT_EQ(BmpPixel(folder + QStringLiteral("/index_colour_64x48_25fps%1.bmp").arg(r), 10, 10) >> 16,
                      c.firstFrame + 5 * r)
                << "start " << c.start << " picture " << r;
    }

    Range(0, 2000000, 5);
    const QString base = Out("base");
    RunTo(base, 1);
    ASSERT_EQ(Files(base).size(), 10);
    for (int r = 0; r < 10; ++r)
        EXPECT_EQ(BmpPixel(base + QStringLiteral("/index_colour_64x48_25fps%1.bmp").arg(r, 2, 10, QLatin1Char('0')), 10,
                           10) >>
                      16,
                  unsigned(5 * r))
            << "picture " << r;

    // No at picture 3 keeps its old file; picture 4 then takes the frame
    // picture 3 would have had, and the run goes on.
    const QString out = Out("no");
    QDir().mkdir(out);
    const QString kept = out + QStringLiteral("/index_colour_64x48_25fps03.bmp");
    WriteAll(kept, "old picture");
    answerer->OnSure = [](int mode, const QString&) {
        return mode == 2 ? framory::SureAnswer::No : framory::SureAnswer::Cancel;
    };
    Range(0, 2000000, 5);
    RunTo(out, 1);
    EXPECT_EQ(ReadAll(kept), QByteArray("old picture"));
    EXPECT_EQ(BmpPixel(out + QStringLiteral("/index_colour_64x48_25fps04.bmp"), 10, 10),
              BmpPixel(base + QStringLiteral("/index_colour_64x48_25fps03.bmp"), 10, 10));
    EXPECT_EQ(RUN_FORM->LastRun().skipped, 1);
    EXPECT_EQ(Files(out).size(), 10);
    EXPECT_TRUE(Asked(kFinish));
}

TEST_F(ConversionTest, EveryAnswerNoWritesNothingAndAsksNoClosingQuestion)
{
    Open(Corpus("clip160x120_25fps_10.9s.avi"));
    const QString out = Out("all");
    QDir().mkdir(out);
    for (int i = 0; i < 4; ++i)
        WriteAll(out + QStringLiteral("/clip160x120_25fps_10.9s%1.png").arg(i), "mine");
    answerer->OnSure = [](int mode, const QString&) {
        return mode == 2 ? framory::SureAnswer::Close : framory::SureAnswer::Ok; // the close button acts as No
    };
    Range(0, 2000000, 2);
    RunTo(out, 6);
    EXPECT_EQ(CountAsked(kOverwrite), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(ReadAll(out + QStringLiteral("/clip160x120_25fps_10.9s%1.png").arg(i)), QByteArray("mine"));
    EXPECT_FALSE(Asked(kFinish));
}

TEST_F(ConversionTest, CancelAtTheOverwriteQuestionEndsTheRun)
{
    Open(Corpus("clip160x120_25fps_10.9s.avi"));
    const QString out = Out("cancel");
    QDir().mkdir(out);
    WriteAll(out + QStringLiteral("/clip160x120_25fps_10.9s1.bmp"), "mine");
    answerer->OnSure = [](int mode, const QString&) {
        return mode == 2 ? framory::SureAnswer::Cancel : framory::SureAnswer::Ok;
    };
    Range(0, 4000000, 1);
    RunTo(out, 1);
    EXPECT_EQ(Files(out), QStringList({"clip160x120_25fps_10.9s0.bmp", "clip160x120_25fps_10.9s1.bmp"}));
    EXPECT_EQ(ReadAll(out + QStringLiteral("/clip160x120_25fps_10.9s1.bmp")), QByteArray("mine"));
    // one completed round against one skipped picture: the counts match, so no closing question
    EXPECT_FALSE(Asked(kFinish));
}

TEST_F(ConversionTest, StopFromTheRunButtonEndsAfterTheCurrentPicture)
{
    Open(Corpus("clip160x120_25fps_10.9s.avi"));
    Range(0, 10000000, 25);
    const QString out = Out("stop");
    answerer->AfterRun = {};
    // a second user's hand: presses Run again once three pictures are done
    QTimer hand;
    hand.setInterval(1);
    QObject::connect(&hand, &QTimer::timeout, [&] {
        if (RUN_FORM->Converting && RUN_FORM->Gauge1->value() >= 3) {
            framory::ClickWidget(RUN_FORM->KivButton1);
            hand.stop();
        }
    });
    hand.start();
    RunTo(out, 5);
    EXPECT_TRUE(RUN_FORM->LastRun().stopped);
    EXPECT_GE(Files(out).size(), 3);
    EXPECT_LT(Files(out).size(), 250);
    EXPECT_FALSE(Asked(kFinish));
    EXPECT_FALSE(RUN_FORM->Converting);
}

// Esc and the window's close request stop a run as the close button does;
// the pictures taken are kept and the window goes when the run has ended.
TEST_F(ConversionTest, EscOrClosingTheWindowStopsTheRun)
{
    Open(Corpus("clip160x120_25fps_10.9s.avi"));
    const std::vector<std::pair<const char*, std::function<void()>>> ways = {
        {"esc", [] { QTest::keyClick(RUN_FORM, Qt::Key_Escape); }},
        {"close", [] { RUN_FORM->close(); }},
    };
    for (const auto& [name, act] : ways) {
        Range(0, 10000000, 25);
        const QString out = Out(QString::fromLatin1(name));
        answerer->AfterRun = {};
        QTimer hand;
        hand.setInterval(1);
        QObject::connect(&hand, &QTimer::timeout, [&] {
            if (RUN_FORM->Converting && RUN_FORM->Gauge1->value() >= 3) {
                hand.stop();
                act();
            }
        });
        hand.start();
        RunTo(out, 5);
        EXPECT_TRUE(RUN_FORM->LastRun().stopped) << name;
        EXPECT_GE(Files(out).size(), 3) << name;
        EXPECT_LT(Files(out).size(), 250) << name;
        EXPECT_EQ(Files(out).size(), RUN_FORM->LastRun().written) << name;
        EXPECT_FALSE(Asked(kFinish)) << name;
        EXPECT_FALSE(RUN_FORM->isVisible()) << name;
    }
}

TEST_F(ConversionTest, ShortRangesAndEmptyRanges)
{
    Open(Corpus("clip160x120_25fps_10.9s.avi"));
    // 0.6 s at 1/s: one picture, counter "0", and that round leaves on the time check
    const QString one = Out("one");
    Range(0, 600000, 1);
    RunTo(one, 0);
    EXPECT_EQ(Files(one), QStringList{"clip160x120_25fps_10.9s0.jpg"});
    EXPECT_FALSE(Asked(kFinish));

    // start equal to end: no picture, no question
    const QString none = Out("none");
    Range(3000000, 3000000, 2);
    RunTo(none, 0);
    EXPECT_TRUE(Files(none).isEmpty());
    EXPECT_TRUE(answerer->Seen.isEmpty());
}

TEST_F(ConversionTest, DestinationFolderChecks)
{
    Open(Corpus("clip160x120_25fps_10.9s.avi"));
    Range(0, 600000, 1);
    struct Case {
        QString folder;
        QString message;
    };
    const Case cases[] = {
        {Out("a/b"), QStringLiteral("1|          Error! current path is disabled!")},
        {QString(), QStringLiteral("1|          Please select output folder!")},
    };
    for (const Case& c : cases) {
        answerer->Seen.clear();
        RunTo(c.folder, 0);
        EXPECT_EQ(answerer->Seen, QStringList{c.message}) << c.folder.toStdString();
        EXPECT_FALSE(RUN_FORM->isVisible());
    }
    EXPECT_FALSE(QFileInfo::exists(Out("a")));

    // "Original Image Folder": next to the video
    const QString beside = Corpus("clip160x120_25fps_10.9s0.png");
    QFile::remove(beside);
    Range(0, 600000, 1);
    Run([](TRUN_FORM* f) {
        f->RadioButton1->click();
        f->ComboBox1->setCurrentIndex(6);
    });
    EXPECT_TRUE(QFile::remove(beside));
}

// A second video, then the first again, in one program session: each opening
// shows its own video and a run takes its pictures from it.
TEST_F(ConversionTest, OpeningVideosInTurnShowsEachOne)
{
    struct Case {
        const char* name;
        int width;
    };
    const Case cases[] = {{"clip160x120_25fps_10.9s.avi", 160},
                          {"index_colour_64x48_25fps.nut", 64},
                          {"clip160x120_25fps_10.9s.avi", 160},
                          {"clip160x120_25fps_10.9s.avi", 160},
                          {"index_colour_64x48_25fps.nut", 64}};
    int n = 0;
    for (const Case& c : cases) {
        Open(Corpus(c.name));
        EXPECT_EQ(Form1->VideoWidth, c.width) << c.name;
        const QString out = Out(QStringLiteral("turn%1").arg(n++));
        Range(0, 600000, 1);
        RunTo(out, 1);
        const QString base = QFileInfo(c.name).completeBaseName();
        ASSERT_EQ(Files(out), QStringList{base + QStringLiteral("0.bmp")}) << c.name;
        EXPECT_EQ(Identify(out + QLatin1Char('/') + base + QStringLiteral("0.bmp"), "%w"), QString::number(c.width));
    }
}

// Each format's options reach the file, read back by an independent decoder.
TEST_F(ConversionTest, FormatOptionsReachTheFile)
{
    Open(Corpus("clip160x120_25fps_10.9s.avi"));
    struct Case {
        const char* name;
        int format;
        std::function<void(TRUN_FORM*)> set;
        QString ext, identify, expected;
    };
    const Case cases[] = {
        {"jpeg quality and EXIF", 0, [](TRUN_FORM* f) { f->jpeg_quality->setValue(37); }, "jpg",
         "%m %Q %[EXIF:Make]|%[EXIF:Model]|%[EXIF:Software]", "JPEG 37 Kiv|Quib Digital Studio|Loopwick"},
        {"bmp black and white", 1, [](TRUN_FORM* f) { f->bmp_bw->click(); }, "bmp", "%m %z %k", "BMP3 1 2"},
        {"bmp dithered black and white", 1, [](TRUN_FORM* f) { f->bmp_bw1->click(); }, "bmp", "%m %z %k", "BMP3 1 2"},
        {"bmp 16 colours", 1, [](TRUN_FORM* f) { f->bmp_16->click(); }, "bmp", "%m %[colors]", "BMP3 16"},
        {"bmp true colour", 1, [](TRUN_FORM* f) { f->bmp_24->click(); }, "bmp", "%m %[type]", "BMP3 TrueColor"},
        {"still gif", 2, {}, "gif", "%m %[type]", "GIF Palette"},
        {"targa rle 256", 3,
         [](TRUN_FORM* f) {
             f->tga_256->click();
             f->tga_comession->setChecked(true);
         },
         "tga", "%m %C %[type]", "TGA RLE Palette"},
        {"tiff lzw true colour", 4,
         [](TRUN_FORM* f) {
             f->TIF_24->click();
             f->TIF_COMBOBOX1->setCurrentIndex(1);
         },
         "tif", "%m %C %[type]", "TIFF LZW TrueColor"},
        {"tiff zip monochrome", 4,
         [](TRUN_FORM* f) {
             f->TIF_BW->click();
             f->TIF_COMBOBOX1->setCurrentIndex(3);
         },
         "tif", "%m %C %z", "TIFF Zip 1"},
        {"tiff jpeg", 4,
         [](TRUN_FORM* f) {
             f->TIF_24->click();
             f->TIF_COMBOBOX1->setCurrentIndex(2);
         },
         "tif", "%m %C", "TIFF JPEG"},
        {"pcx", 5, {}, "pcx", "%m %[type]", "PCX Palette"},
        {"png palette", 6, {}, "png", "%m %[png:IHDR.color-type-orig]", "PNG 3"},
        {"icon 64 true colour", 7,
         [](TRUN_FORM* f) {
             f->ico_size_64->click();
             f->ico_32->click();
         },
         "ico", "%m %wx%h", "ICO 64x64"},
        {"icon 16 with 16 colours", 7,
         [](TRUN_FORM* f) {
             f->ico_size_16->click();
             f->ico_16->click();
         },
         "ico", "%m %wx%h", "ICO 16x16"},
    };
    int n = 0;
    for (const Case& c : cases) {
        const QString out = Out(QStringLiteral("f%1").arg(n++));
        Range(0, 600000, 1);
        RunTo(out, c.format, c.set);
        const QString file = out + QStringLiteral("/clip160x120_25fps_10.9s0.") + c.ext;
        ASSERT_TRUE(QFileInfo::exists(file)) << c.name;
        EXPECT_EQ(Identify(file, c.identify), c.expected) << c.name;
    }
    // the window's choices stay for the next opening within the program
    EXPECT_TRUE(RUN_FORM->ico_size_16->isChecked());
    EXPECT_TRUE(RUN_FORM->TIF_24->isChecked());
}

// The chosen icon colour is transparent in the file, at every colour depth;
// other colours stay opaque. Read back as the alpha of a pixel.
TEST_F(ConversionTest, IconTransparentColourIsTransparentInTheFile)
{
    Open(Corpus("index_colour_64x48_25fps.nut")); // frame 0 is flat (0, 255, 128)
    struct Case {
        const char* name;
        QColor colour;
        QRadioButton* TRUN_FORM::*depth;
        QString alpha;
    };
    const Case cases[] = {
        {"true colour, frame's colour", QColor(0, 255, 128), &TRUN_FORM::ico_32, "0"},
        {"256 colours, frame's colour", QColor(0, 255, 128), &TRUN_FORM::ico_256, "0"},
        {"16 colours, frame's colour", QColor(0, 255, 128), &TRUN_FORM::ico_16, "0"},
        {"true colour, another colour", QColor(128, 255, 0), &TRUN_FORM::ico_32, "1"},
        {"16 colours, another colour", QColor(128, 255, 0), &TRUN_FORM::ico_16, "1"},
    };
    const auto chooser = TRUN_FORM::ChooseColour;
    int n = 0;
    for (const Case& c : cases) {
        const QString out = Out(QStringLiteral("ico%1").arg(n++));
        Range(0, 600000, 1);
        TRUN_FORM::ChooseColour = [&c](QWidget*, const QColor&) { return c.colour; };
        RunTo(out, 7, [&c](TRUN_FORM* f) {
            f->ico_size_32->click();
            (f->*c.depth)->click();
            f->ico_tc->setChecked(true);
            framory::ClickWidget(f->ico_c); // the swatch opens the colour dialog
        });
        const QString file = out + QStringLiteral("/index_colour_64x48_25fps0.ico");
        ASSERT_TRUE(QFileInfo::exists(file)) << c.name;
        EXPECT_EQ(Identify(file, "%[fx:p{16,16}.a]"), c.alpha) << c.name;
    }
    RUN_FORM->ico_tc->setChecked(false);
    TRUN_FORM::ChooseColour = chooser;
}

TEST_F(ConversionTest, PicturesThatCannotBeWrittenAreCountedAndReported)
{
    Open(Corpus("clip160x120_25fps_10.9s.avi"));
    const QString out = Out("fail");
    QDir().mkdir(out);
    // a folder where picture 2 should go: the writer cannot put a file there
    QDir().mkdir(out + QStringLiteral("/clip160x120_25fps_10.9s2.png"));
    Range(0, 4000000, 1);
    RunTo(out, 6);
    EXPECT_EQ(RUN_FORM->LastRun().written, 3);
    EXPECT_EQ(RUN_FORM->LastRun().failed, 1);
    ASSERT_GE(answerer->Seen.size(), 3);
    // overwrite question, then the failure report, then the closing question
    EXPECT_TRUE(answerer->Seen[1].startsWith(QStringLiteral("1|   1 of the pictures could not be written!\r")))
        << answerer->Seen[1].toStdString();
    EXPECT_TRUE(answerer->Seen[2].contains(kFinish));
    EXPECT_EQ(Files(out).size(), 3); // no partial or temporary file left
    // the pictures after the failed one keep their own times
    EXPECT_TRUE(QFileInfo(out + QStringLiteral("/clip160x120_25fps_10.9s3.png")).isFile());
}

// Key frames every 12 frames and B-frames in between: whether the run
// decodes forward or jumps to a later key frame, each picture must be the
// very frame a plain decode from the start gives at or after its time.
TEST_F(ConversionTest, PicturesMatchAPlainDecodeWhereverTheRunJumpsAhead)
{
    const QString clip = MakeClip(QStringLiteral("gop12_bframes_160x120_8s.mp4"),
                                  QStringLiteral("-f lavfi -i testsrc2=size=160x120:rate=25:duration=8 -c:v libx264 "
                                                 "-preset veryfast -g 12 -keyint_min 12 -sc_threshold 0 -bf 2 "
                                                 "-pix_fmt yuv420p -f mp4"));
    Open(clip); // loads the libraries the plain decode uses too
    struct Frame {
        std::int64_t time;
        framory::Bitmap picture;
    };
    std::vector<Frame> decoded;
    {
        framory::TAVProbe plain;
        ASSERT_TRUE(plain.LoadFile(clip));
        for (plain.ReadFrame(-1); plain.FrameReady(); plain.ReadFrame(-1))
            decoded.push_back({plain.FrameTime(), plain.FrameBitmap()});
    }
    ASSERT_EQ(decoded.size(), 200u);

    for (const double ips : {0.5, 1.0, 2.0, 12.5}) {
        const QString folder = Out(QStringLiteral("ips%1").arg(ips));
        Range(0, 8000000, ips);
        RunTo(folder, 1);
        const QStringList files = Files(folder);
        ASSERT_EQ(files.size(), int(8 * ips)) << ips;
        const std::int64_t step = std::llround(1000000.0 / ips);
        for (int r = 0; r < files.size(); ++r) {
            const auto frame =
                std::find_if(decoded.begin(), decoded.end(), [&](const Frame& d) { return d.time >= r * step; });
            ASSERT_NE(frame, decoded.end());
            const QImage written = QImage(folder + QLatin1Char('/') + files[r]).convertToFormat(QImage::Format_RGB888);
            ASSERT_EQ(written.size(), QSize(160, 120));
            int differing = 0;
            for (int y = 0; y < 120; ++y)
                for (int x = 0; x < 160; ++x) {
                    const std::uint8_t* p = frame->picture.scanLine(y) + 3 * x; // blue, green, red
                    const uchar* q = written.constScanLine(y) + 3 * x;          // red, green, blue
                    differing += q[0] != p[2] || q[1] != p[1] || q[2] != p[0];
                }
            EXPECT_EQ(differing, 0) << "rate " << ips << " picture " << r << " (frame at " << frame->time << ")";
        }
    }
}

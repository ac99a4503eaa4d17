// Animated GIF runs: the large-size question, delays, the looping extension,
// palettes by quality, the one overwrite question and a stopped run.
#include "tests/convert/ConversionHarness.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QSet>
#include <QSpinBox>

using namespace convtest;

namespace {

// Filled by ReadGif. ok turns true only when the trailer byte is reached, so on a cut or garbled
// file the other fields hold just what was read up to that point.
struct GifFacts {
    bool ok = false;
    int globalColours = 0;
    QSet<unsigned> globalTable;
    int frames = 0;
    int localTables = 0;
    QList<int> delays;
    QList<int> loopAt; // frame index each looping extension precedes
    QList<int> loopCounts;
};

// Walks the GIF's blocks as a decoder does.
GifFacts ReadGif(const QByteArray& b)
{
    GifFacts g;
    // Reading past the end gives -1 instead of failing. It matches no block type or label, so a
    // short file runs out of the loop below with ok still false.
    auto u8 = [&](qsizetype i) { return i < b.size() ? int(quint8(b[i])) : -1; };
    auto u16 = [&](qsizetype i) { return u8(i) | u8(i + 1) << 8; };
    if (!b.startsWith("GIF89a") && !b.startsWith("GIF87a"))
        return g;
    // The signature takes 6 bytes and the screen descriptor 7, so the first block or the global
    // table starts at 13. The low three bits of the flags give the table's size: 7 means 1 << 8 =
    // 256 colours, 768 bytes, and the blocks then start at 781.
    qsizetype p = 13;
    const int flags = u8(10);
    if (flags & 0x80) {
        g.globalColours = 1 << ((flags & 7) + 1);
        for (int i = 0; i < g.globalColours; ++i, p += 3)
            g.globalTable.insert(unsigned(u8(p)) << 16 | unsigned(u8(p + 1)) << 8 | unsigned(u8(p + 2)));
    }
    // Expects p on a length byte. Each sub-block is its length and that many bytes, and a zero
    // length ends the chain: from 02 4C 01 00, p moves by 3 to the zero and then one past it.
    auto skipSubBlocks = [&] {
        while (p < b.size() && u8(p) != 0)
            p += u8(p) + 1;
        ++p;
    };
    while (p < b.size()) {
        const int t = u8(p);
        if (t == 0x3B) {
            g.ok = true;
            break;
        }
        if (t == 0x21) {
            const int label = u8(p + 1);
            if (label == 0xF9) {
                // The delay is a little-endian word after the introducer, the label, the block
                // size and a flags byte. Moving p by 2 puts it on the block size, where
                // skipSubBlocks has to start.
                g.delays << u16(p + 4);
                p += 2;
            } else if (label == 0xFF && b.mid(p + 3, 11) == "NETSCAPE2.0") {
                // frames is raised only after an image's data, so 0 here means the extension
                // stands before the first image. The loop count at 16 follows the 11-byte name, a
                // length byte and a sub-block id.
                g.loopAt << g.frames;
                g.loopCounts << u16(p + 16);
                p += 2;
            } else {
                p += 2;
            }
            skipSubBlocks();
        } else if (t == 0x2C) {
            const int f = u8(p + 9);
            // The image descriptor is 10 bytes with its flags in the last. A local colour table,
            // if there is one, lies between it and the compressed data and must be stepped over.
            p += 10;
            if (f & 0x80) {
                ++g.localTables;
                p += 3 * (1 << ((f & 7) + 1));
            }
            ++p; // LZW minimum code size
            skipSubBlocks();
            ++g.frames;
        } else {
            break;
        }
    }
    return g;
}

void AnimatedMode(bool on) { (on ? Form1->RadioButton2 : Form1->RadioButton1)->setChecked(true); }

const QString kLarge = QStringLiteral("The large size and best quality need more time");

} // namespace

// The main window is shared between tests, so the animated mode set here before opening the clip
// is taken back in TearDown; otherwise later tests would run in it.
class GifRunTest : public ConversionTest {
protected:
    void SetUp() override
    {
        ConversionTest::SetUp();
        AnimatedMode(true);
        Open(Corpus("clip160x120_25fps_10.9s.avi"));
    }
    void TearDown() override
    {
        AnimatedMode(false);
        ConversionTest::TearDown();
    }
    // Callers set the range first, as this leaves it alone. The quality is a pointer to member
    // because the button is looked up in the window handed to the set-up, just before Run.
    void RunGif(const QString& folder, QRadioButton* TRUN_FORM::*quality, const QString& delay)
    {
        RunTo(folder, 0, [=](TRUN_FORM* f) {
            (f->*quality)->click();
            f->ani_delay->setText(delay);
        });
    }
    QString GifOf(const QString& folder) const { return folder + QStringLiteral("/clip160x120_25fps_10.9s.gif"); }
};

TEST_F(GifRunTest, EachQualityWritesOneLoopingAnimationWithItsDelays)
{
    struct Case {
        QRadioButton* TRUN_FORM::*quality;
        QString delay;
        int hundredths;
        bool webPalette;
    };
    // The field is in milliseconds and a GIF counts hundredths of a second. The part below a
    // hundredth is dropped: 155 gives 15, not 16.
    const Case cases[] = {
        {&TRUN_FORM::RadioButton3, "", 5, false}, // empty field: 50 ms
        {&TRUN_FORM::RadioButton4, "0", 0, true},
        {&TRUN_FORM::RadioButton5, "155", 15, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        const QString out = Out(QStringLiteral("q%1").arg(n++));
        Range(0, 2000000, 5);
        RunGif(out, c.quality, c.delay);
        EXPECT_EQ(Files(out), QStringList{"clip160x120_25fps_10.9s.gif"});
        // n was already raised when the folder was named, so a failure message ending in 1 belongs
        // to folder q0.
        const GifFacts g = ReadGif(ReadAll(GifOf(out)));
        ASSERT_TRUE(g.ok) << n;
        EXPECT_EQ(g.frames, 10) << n;
        EXPECT_EQ(g.delays, QList<int>(10, c.hundredths)) << n;
        EXPECT_EQ(g.loopAt, QList<int>{0}) << n; // on the first frame only
        // A count of 0 means repeat without end.
        EXPECT_EQ(g.loopCounts, QList<int>{0}) << n;
        EXPECT_EQ(g.localTables, 0) << n; // every frame uses the one table
        if (c.webPalette) {
            // Six levels for each channel, 0 to 255 in steps of 51, make 216 colours. The table
            // need only be a subset of them, but its padding entries count too.
            QSet<unsigned> web;
            for (unsigned r = 0; r < 256; r += 51)
                for (unsigned gr = 0; gr < 256; gr += 51)
                    for (unsigned bl = 0; bl < 256; bl += 51)
                        web.insert(r << 16 | gr << 8 | bl);
            web.insert(0);
            EXPECT_TRUE(web.contains(g.globalTable)) << n;
        } else {
            // The set holds distinct colours, so a table filled up with repeats of a few would not
            // pass.
            EXPECT_GT(g.globalTable.size(), 16) << n; // a palette made for these pictures
        }
        EXPECT_EQ(Identify(GifOf(out), "%n"), "10");
    }
}

// One picture has 320 x 240 = 76800 pixels: 53 of them make 4070400 and ask, 52 make 3993600 and
// do not. At 5 per second those are ranges of 10.6 and 10.4 seconds.
TEST_F(GifRunTest, LargeSizeQuestionAboveFourMillionPixels)
{
    Form1->CheckBox5->setChecked(false);
    // setChecked emits no clicked signal, so the handler is called by hand.
    Form1->CheckBox5Click();
    Form1->pic_width->setValue(320);
    Form1->pic_height->setValue(240);
    // 53 pictures of 320 x 240 ask first; Cancel ends the run with nothing written
    answerer->OnSure = [](int, const QString&) { return framory::SureAnswer::Cancel; };
    const QString out = Out("large");
    Range(0, 10600000, 5);
    RunGif(out, &TRUN_FORM::RadioButton3, "50");
    // The whole list is compared, so any further box after the Cancel would fail the test as well.
    EXPECT_EQ(answerer->Seen, QStringList{QStringLiteral("0|") + kLarge +
                                          QStringLiteral("\r to conversion.Are you sure to continue?")});
    EXPECT_TRUE(Files(out).isEmpty());

    // 52 ask nothing; "General" never asks
    for (QRadioButton* TRUN_FORM::*q : {&TRUN_FORM::RadioButton3, &TRUN_FORM::RadioButton4}) {
        // OnSure still answers Cancel here, so an unexpected size question would also leave no
        // file for Identify to read.
        answerer->Seen.clear();
        Range(0, q == &TRUN_FORM::RadioButton3 ? 10400000 : 10600000, 5);
        const QString out2 = Out(q == &TRUN_FORM::RadioButton3 ? "b52" : "g53");
        RunGif(out2, q, "50");
        EXPECT_FALSE(Asked(kLarge));
        EXPECT_EQ(Identify(GifOf(out2), "%n %wx%h"), q == &TRUN_FORM::RadioButton3 ? "52 320x240" : "53 320x240");
    }
    // The output size lives in the shared main window and would carry over to later tests.
    Form1->pic_width->setValue(Form1->VideoWidth);
    Form1->pic_height->setValue(Form1->VideoHeight);
}

TEST_F(GifRunTest, AnExistingFileIsAskedAboutOnceAndReplacedAtTheEnd)
{
    const QString out = Out("ow");
    QDir().mkdir(out);
    WriteAll(GifOf(out), "old");
    answerer->OnSure = [](int mode, const QString&) {
        return mode == 2 ? framory::SureAnswer::Ok : framory::SureAnswer::Cancel;
    };
    Range(0, 2000000, 5);
    RunGif(out, &TRUN_FORM::RadioButton4, "50");
    EXPECT_EQ(CountAsked(QStringLiteral("already exist,overwrite currently file?")), 1);
    // The old content is no GIF, so ok can only come from the new file.
    EXPECT_TRUE(ReadGif(ReadAll(GifOf(out))).ok);

    // No: nothing written, the old file stays, and the run says so instead of
    // offering a folder with nothing new in it
    WriteAll(GifOf(out), "old");
    answerer->Seen.clear();
    answerer->OnSure = [](int mode, const QString&) {
        return mode == 2 ? framory::SureAnswer::No : framory::SureAnswer::Cancel;
    };
    Range(0, 2000000, 5);
    RunGif(out, &TRUN_FORM::RadioButton4, "50");
    EXPECT_EQ(ReadAll(GifOf(out)), QByteArray("old"));
    EXPECT_TRUE(Asked(QStringLiteral("Nothing was written")));
    EXPECT_FALSE(Asked(QStringLiteral("Generation process finish!")));
}

TEST_F(GifRunTest, AStoppedRunLeavesTheOldFileUntouched)
{
    const QString out = Out("stop");
    QDir().mkdir(out);
    WriteAll(GifOf(out), "old");
    // RunGif returns only after the run, so the stop has to come from a timer started before it.
    // The range holds 250 pictures, which leaves plenty to do when the third is reached.
    QTimer hand;
    hand.setInterval(1);
    QObject::connect(&hand, &QTimer::timeout, [&] {
        if (RUN_FORM->Converting && RUN_FORM->Gauge1->value() >= 3) {
            framory::ClickWidget(RUN_FORM->KivButton2); // the close button stops too
            hand.stop();
        }
    });
    hand.start();
    Range(0, 10000000, 25);
    RunGif(out, &TRUN_FORM::RadioButton3, "50");
    EXPECT_TRUE(RUN_FORM->LastRun().stopped);
    EXPECT_EQ(ReadAll(GifOf(out)), QByteArray("old"));
    EXPECT_EQ(Files(out), QStringList{"clip160x120_25fps_10.9s.gif"});
}

TEST_F(GifRunTest, AGifThatCannotBeWrittenIsReportedWhateverTheLastRunWasAnswered)
{
    // the first run's closing question is answered Cancel (the harness's
    // default); the answer must not silence the next run's failure
    const QString first = Out("first");
    QDir().mkdir(first);
    Range(0, 1000000, 5);
    RunGif(first, &TRUN_FORM::RadioButton4, "50");
    ASSERT_TRUE(Asked(QStringLiteral("Generation process finish!")));
    ASSERT_TRUE(QFileInfo(GifOf(first)).isFile());

    const QString out = Out("gone");
    QDir().mkdir(out);
    // Without this the first run's closing message would still be in the list and fail the last
    // check.
    answerer->Seen.clear();
    QTimer hand;
    hand.setInterval(1);
    QObject::connect(&hand, &QTimer::timeout, [&] {
        if (RUN_FORM->Converting && RUN_FORM->Gauge1->value() >= 2) {
            // Stopped before the rename, so the folder is moved only once.
            hand.stop();
            QDir().rename(out, out + QStringLiteral(".moved"));
        }
    });
    hand.start();
    Range(0, 2000000, 5);
    RunGif(out, &TRUN_FORM::RadioButton4, "50");
    // A file already open would follow its folder to the new name, so the moved folder is where a
    // partial animation could turn up.
    EXPECT_FALSE(QFileInfo::exists(GifOf(out + QStringLiteral(".moved"))));
    EXPECT_EQ(RUN_FORM->LastRun().written, 0);
    EXPECT_TRUE(Asked(QStringLiteral("of the pictures could not be written!")));
    EXPECT_FALSE(Asked(QStringLiteral("Generation process finish!")));
}

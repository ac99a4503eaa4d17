// The conversion window's start state, Setup.ini reading and writing, the
// delay field, and the capture of the frame on screen.
#include "tests/convert/ConversionHarness.h"

#include "app/convert/SetupIni.h"
#include "app/video/AVProbe.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QTest>

using namespace convtest;

namespace {

// Shows the window the way the main window's Run button does and looks at
// it before anything is pressed; the window is closed afterwards.
void LookAtWindow(bool animated, const std::function<void(TRUN_FORM*)>& look)
{
    (animated ? Form1->RadioButton2 : Form1->RadioButton1)->setChecked(true);
    RUN_FORM->FillFormatList(animated);
    QTimer::singleShot(0, RUN_FORM, [look] {
        look(RUN_FORM);
        RUN_FORM->KivButton2Click();
    });
    RUN_FORM->exec();
}

} // namespace

TEST_F(ConversionTest, FirstShowWithoutSetupIni)
{
    LookAtWindow(false, [](TRUN_FORM* f) {
        EXPECT_TRUE(f->RadioButton1->isChecked());
        EXPECT_TRUE(f->Edit1->text().isEmpty());
        EXPECT_FALSE(f->Edit1->isEnabled());
        EXPECT_EQ(f->ComboBox1->currentIndex(), 0);
        EXPECT_TRUE(f->jpeg_setup->isVisible());
        // the quality the window had last time stays within one session
        EXPECT_EQ(f->Label8->text(), QStringLiteral("Quality : %1").arg(f->jpeg_quality->value()));
        f->jpeg_quality->setValue(55);
        EXPECT_EQ(f->Label8->text(), QStringLiteral("Quality : 55"));
        // formats without options show no group
        for (int i : {2, 5, 6}) {
            f->ComboBox1->setCurrentIndex(i);
            for (QGroupBox* g : {f->jpeg_setup, f->bmp_setup, f->tga_setup, f->gif_setup, f->TIF_SETUP, f->ICO_SETUP})
                EXPECT_FALSE(g->isVisible()) << i;
        }
    });
}

// Every option group of every format keeps its captions whole, inside the
// group and clear of each other.
TEST_F(ConversionTest, OptionGroupsShowEveryCaptionWholeAndApart)
{
    LookAtWindow(false, [](TRUN_FORM* f) {
        for (int i = 0; i < f->ComboBox1->count(); ++i) {
            f->ComboBox1->setCurrentIndex(i);
            for (QGroupBox* g : {f->jpeg_setup, f->bmp_setup, f->tga_setup, f->TIF_SETUP, f->ICO_SETUP}) {
                if (!g->isVisible())
                    continue;
                QList<QWidget*> captions;
                for (QWidget* w : g->findChildren<QWidget*>())
                    if (w->isVisible() && (qobject_cast<QAbstractButton*>(w) || qobject_cast<QLabel*>(w)))
                        captions << w;
                ASSERT_FALSE(captions.isEmpty()) << i;
                for (int a = 0; a < captions.size(); ++a) {
                    QWidget* w = captions[a];
                    const QRect r(w->mapTo(g, QPoint(0, 0)), w->size());
                    EXPECT_TRUE(g->rect().contains(r)) << i << " " << w->objectName().toStdString() << " at " << r.x()
                                                       << "," << r.y() << " " << r.width() << "x" << r.height();
                    EXPECT_GE(w->width(), w->sizeHint().width()) << i << " " << w->objectName().toStdString();
                    for (int b = a + 1; b < captions.size(); ++b) {
                        const QRect o(captions[b]->mapTo(g, QPoint(0, 0)), captions[b]->size());
                        EXPECT_FALSE(r.intersects(o)) << i << " " << w->objectName().toStdString() << " and "
                                                      << captions[b]->objectName().toStdString();
                    }
                }
            }
        }
    });
}

TEST_F(ConversionTest, SetupIniValuesAndFallbacks)
{
    const QString ini = programFolder + QStringLiteral("Setup.ini");
    struct Case {
        QByteArray text;
        bool toFolder;
        int format;
    };
    const Case cases[] = {
        {"[Setup]\nOutputDir=/x\nOutputOption=2\nOutputFormat=4\n", true, 4},
        {"[setup]\r\noutputoption=0\r\nOutputFormat=9\r\n", false, 0},
        {"[Setup]\nOutputFormat=2.5\n", false, 0},
        {"[Setup]\nOutputFormat=abc\n", false, 0},
        {"[Setup]\nOutputFormat=-1\n", false, 0},
        {"\x00\xff\xfe garbage without sections \x01", false, 0},
        {"[Other]\nOutputOption=1\nOutputFormat=3\n", false, 0},
    };
    for (const Case& c : cases) {
        WriteAll(ini, c.text);
        LookAtWindow(false, [&](TRUN_FORM* f) {
            EXPECT_EQ(f->RadioButton2->isChecked(), c.toFolder) << c.text.toStdString();
            EXPECT_EQ(f->ComboBox1->currentIndex(), c.format) << c.text.toStdString();
        });
    }
    // animated mode shows its one format whatever the file says
    WriteAll(ini, "[Setup]\nOutputFormat=5\n");
    LookAtWindow(true, [](TRUN_FORM* f) {
        EXPECT_EQ(f->ComboBox1->count(), 1);
        EXPECT_TRUE(f->gif_setup->isVisible());
    });
}

TEST_F(ConversionTest, SetupIniIsWrittenAfterTheRunKeepingOtherLines)
{
    // The program folder's copy gives the defaults; the user's own file,
    // started from it, takes the values.
    const QString programCopy = programFolder + QStringLiteral("Setup.ini");
    const QByteArray defaults = "; mine\n[Other]\nA=1\n[Setup]\nOutputFormat=1\nExtra=yes\n";
    WriteAll(programCopy, defaults);
    const QString ini = framory::UserSetupIniPath();
    EXPECT_FALSE(QFileInfo::exists(ini));
    Open(Corpus("clip160x120_25fps_10.9s.avi"));
    Range(0, 600000, 1);
    const QString out = Out("w");
    RunTo(out, 6);
    EXPECT_EQ(framory::ReadIniValue(ini, "Setup", "OutputDir", "?"), out);
    EXPECT_EQ(framory::ReadIniValue(ini, "Setup", "OutputOption", "?"), "1");
    EXPECT_EQ(framory::ReadIniValue(ini, "Setup", "OutputFormat", "?"), "6");
    EXPECT_EQ(framory::ReadIniValue(ini, "Setup", "Extra", "?"), "yes");
    EXPECT_EQ(framory::ReadIniValue(ini, "Other", "A", "?"), "1");
    EXPECT_TRUE(ReadAll(ini).startsWith("; mine\n"));
    // no temporary file is left beside it, and the program's copy is unchanged
    EXPECT_EQ(QDir(QFileInfo(ini).path()).entryList(QDir::Files), QStringList{"Setup.ini"});
    EXPECT_EQ(ReadAll(programCopy), defaults);
    // the next showing reads the user's file
    LookAtWindow(false, [&](TRUN_FORM* f) {
        EXPECT_EQ(f->Edit1->text(), out);
        EXPECT_EQ(f->ComboBox1->currentIndex(), 6);
    });

    // a run in animated mode leaves the serial format the user chose: the
    // next serial run offers it again
    Form1->RadioButton2->setChecked(true);
    Range(0, 600000, 1);
    RunTo(out, 0);
    EXPECT_EQ(framory::ReadIniValue(ini, "Setup", "OutputFormat", "?"), "6");
    Form1->RadioButton1->setChecked(true);
    LookAtWindow(false, [&](TRUN_FORM* f) { EXPECT_EQ(f->ComboBox1->currentIndex(), 6); });

    // a folder typed relative to where the program runs is stored whole
    const QString started = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(work->path()));
    RunTo(QStringLiteral("relative"), 6);
    QDir::setCurrent(started);
    EXPECT_EQ(framory::ReadIniValue(ini, "Setup", "OutputDir", "?"), Out(QStringLiteral("relative")));

    // a run driven from the command line leaves the user's settings alone
    const QByteArray before = ReadAll(ini);
    RUN_FORM->RemembersSettings = false;
    RunTo(Out(QStringLiteral("elsewhere")), 1);
    RUN_FORM->RemembersSettings = true;
    EXPECT_EQ(RUN_FORM->LastRun().written, 1);
    EXPECT_EQ(ReadAll(ini), before);
}

TEST_F(ConversionTest, SettingsThatCannotBeSavedAreReportedOnce)
{
    // The settings folder cannot be made: a plain file stands where it goes.
    const QByteArray config = qgetenv("XDG_CONFIG_HOME");
    const QString blocker = work->filePath(QStringLiteral("config-file"));
    WriteAll(blocker, "not a folder");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(blocker));
    Open(Corpus("clip160x120_25fps_10.9s.avi"));
    const QString out = Out("w");
    for (int run = 0; run < 2; ++run) {
        Range(0, 600000, 1);
        RunTo(out, 6);
    }
    qputenv("XDG_CONFIG_HOME", config);
    const QStringList reports = answerer->Seen.filter(QStringLiteral("The settings could not be written to"));
    ASSERT_EQ(reports.size(), 1) << answerer->Seen.join(" | ").toStdString();
    EXPECT_TRUE(reports[0].contains(blocker + QStringLiteral("/Framory")));
    EXPECT_FALSE(QFileInfo::exists(programFolder + QStringLiteral("Setup.ini"))) << "the program's copy is not written";
}

TEST_F(ConversionTest, FolderDialogCancelledWithEmptyFieldGoesBackToTheVideoFolder)
{
    TRUN_FORM::BrowseForFolder = [](QWidget*, const QString&) { return QString(); };
    LookAtWindow(false, [](TRUN_FORM* f) {
        f->RadioButton2->click();
        f->Edit1->clear();
        f->openfolderbuttonClick();
        EXPECT_TRUE(f->RadioButton1->isChecked());
        EXPECT_FALSE(f->Edit1->isEnabled());
    });
}

// Typed into the delay field, only digits stay; editing keys still work and
// pasted text is kept out.
TEST_F(ConversionTest, DelayFieldTakesDigitsOnly)
{
    LookAtWindow(true, [](TRUN_FORM* f) {
        struct Case {
            const char* typed;
            const char* kept;
        };
        for (const Case& c : {Case{"120", "120"}, Case{"1a2.-3 x", "123"}, Case{"abc", ""}, Case{"0", "0"}}) {
            f->ani_delay->clear();
            QTest::keyClicks(f->ani_delay, QString::fromLatin1(c.typed));
            EXPECT_EQ(f->ani_delay->text(), QString::fromLatin1(c.kept)) << c.typed;
        }
        f->ani_delay->setText(QStringLiteral("250"));
        f->ani_delay->end(false);
        QTest::keyClick(f->ani_delay, Qt::Key_Backspace);
        EXPECT_EQ(f->ani_delay->text(), QStringLiteral("25"));

        QGuiApplication::clipboard()->setText(QStringLiteral("9x9"));
        QTest::keyClick(f->ani_delay, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(f->ani_delay->text(), QStringLiteral("25"));

        // the list writes its number into the field
        f->ani_delay1->setCurrentIndex(4);
        f->ani_delay1Select();
        EXPECT_EQ(f->ani_delay->text(), QStringLiteral("500"));
    });
}

TEST_F(ConversionTest, CaptureSavesTheFrameWithSizeAndEffect)
{
    Open(Corpus("index_colour_64x48_25fps.nut"));
    const QString file = Out("cap.bmp");
    QImage previewed;
    answerer->OnFileDialog = [file, &previewed](QFileDialog* d) {
        // the dialog shows the picture it is about to write
        if (auto* preview = d->findChild<QLabel*>(QStringLiteral("SavePreview")); preview && preview->isVisible())
            previewed = preview->pixmap().toImage();
        d->selectFile(file);
        return true;
    };
    // the capture writes with the parameters the last run left; true colour here
    Form1->save_image.params().bitsPerSample = 8;
    Form1->save_image.params().samplesPerPixel = 3;
    Form1->NameEffect(int(framory::Effect::Red));
    Form1->CAP_BUTTONClick();
    ASSERT_TRUE(QFileInfo::exists(file));
    EXPECT_EQ(Identify(file, "%wx%h"),
              QStringLiteral("%1x%2").arg(Form1->pic_width->value()).arg(Form1->pic_height->value()));
    EXPECT_EQ(BmpPixel(file, 5, 5) & 0x00FFFF, 0u); // only the red channel stays
    ASSERT_FALSE(previewed.isNull());
    EXPECT_EQ(previewed.pixel(previewed.width() / 2, previewed.height() / 2) & 0x00FFFF, 0u)
        << "the preview has the effect too";

    // an existing file answered Cancel stays as it was
    WriteAll(file, "keep");
    answerer->OnSure = [](int, const QString&) { return framory::SureAnswer::Cancel; };
    Form1->CAP_BUTTONClick();
    EXPECT_EQ(ReadAll(file), QByteArray("keep"));
    EXPECT_TRUE(Asked(QStringLiteral("0|cap.bmp\ralready exist,overwrite currently file?")));
}

TEST_F(ConversionTest, CaptureWithoutAFrameEndsAfterItsMessage)
{
    Open(Corpus("clip160x120_25fps_10.9s.avi"));
    // read past the end: no frame is ready any more
    for (int i = 0; i < 400 && Form1->probe->FrameReady(); ++i)
        Form1->probe->ReadFrame(-1);
    ASSERT_FALSE(Form1->probe->FrameReady());
    bool dialogShown = false;
    answerer->OnFileDialog = [&](QFileDialog*) {
        dialogShown = true;
        return false;
    };
    Form1->CAP_BUTTONClick();
    EXPECT_FALSE(dialogShown);
    ASSERT_EQ(answerer->Seen.size(), 1);
    EXPECT_TRUE(answerer->Seen[0].startsWith(QStringLiteral("msg|***ReadFrame failed: ")));
}

TEST_F(ConversionTest, OneFontThroughoutAndOptionGroupsThatFitTheirCaptions)
{
    const QFont mainFont = Form1->Label1->font();
    for (QWidget* w : RUN_FORM->findChildren<QWidget*>()) {
        if (w->window() != RUN_FORM)
            continue; // the lists' pop-ups are windows of their own
        const QFont f = w->font();
        EXPECT_EQ(f.family(), mainFont.family()) << w->objectName().toStdString();
        EXPECT_EQ(f.pixelSize(), 11) << w->objectName().toStdString();
    }
    for (QGroupBox* g : {RUN_FORM->jpeg_setup, RUN_FORM->bmp_setup, RUN_FORM->tga_setup, RUN_FORM->gif_setup,
                         RUN_FORM->TIF_SETUP, RUN_FORM->ICO_SETUP}) {
        for (QWidget* w : g->findChildren<QWidget*>()) {
            if (!qobject_cast<QAbstractButton*>(w) && !qobject_cast<QLabel*>(w))
                continue;
            const QRect r(w->mapTo(g, QPoint(0, 0)), w->size());
            // clear of the group's border on the right
            EXPECT_LE(r.right(), g->width() - 4)
                << g->objectName().toStdString() << " " << w->objectName().toStdString();
            EXPECT_GE(w->width(), w->sizeHint().width()) << w->objectName().toStdString() << " shows all its caption";
        }
    }
    // the two icon rows share their columns
    EXPECT_EQ(RUN_FORM->ico_size_16->x(), RUN_FORM->ico_16->x());
    EXPECT_EQ(RUN_FORM->ico_size_32->x(), RUN_FORM->ico_256->x());
    EXPECT_EQ(RUN_FORM->ico_size_64->x(), RUN_FORM->ico_32->x());
}

// Start-up order, the main window's controls and initial state, its small
// routines and its frame handlers.
#include "app/shell/ConfirmBox.h"
#include "app/convert/ConversionWindow.h"
#include "app/preview/EffectsWindow.h"
#include "app/shell/AboutWindow.h"
#include "app/preview/MainWindow.h"
#include "app/shell/SplashWindow.h"
#include "app/assets/Art.h"
#include "app/video/AVProbe.h"
#include "ShellTestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QRadioButton>
#include <QSpinBox>
#include <QGlyphRun>
#include <QRawFont>
#include <QTest>
#include <QTextLayout>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

// Checks the program's windows with no video opened: it calls Form1's routines directly, sends it
// keys and clicks, and measures the pictures that framory::LoadArt returns. The fixture's tests
// work on forms reached through globals such as Form1, which EnsureForms provides before each
// test. Because those objects outlive a single test, the frame range, the static hooks and the
// window's visibility are put back once a test has changed them. The closing test builds a TForm1
// of its own and keeps the global pointer aside meanwhile. The font and artwork tests need no
// window at all.
class MainWindow : public ::testing::Test {
protected:
    void SetUp() override { shelltest::EnsureForms(); }
};

TEST_F(MainWindow, WindowsAreCreatedHiddenInTheirOrder)
{
    EXPECT_EQ(framory::CreationOrder(),
              QStringList({"TForm1", "TRUN_FORM", "Tabout_form", "Tlogo_flash", "Tsure_Form", "TForm3"}));
    // The forms have different classes, so the list needs its type spelled out to hold them all as
    // QWidget pointers. The null check is an ASSERT because the lines after it dereference the
    // pointer.
    for (QWidget* w : std::initializer_list<QWidget*>{Form1, RUN_FORM, about_form, logo_flash, sure_Form, Form3}) {
        ASSERT_NE(w, nullptr);
        EXPECT_FALSE(w->isVisible()) << w->objectName().toStdString();
        EXPECT_TRUE(w->windowFlags() & Qt::FramelessWindowHint) << w->objectName().toStdString();
    }
    EXPECT_EQ(RUN_FORM->size(), QSize(459, 326));
    EXPECT_EQ(sure_Form->size(), QSize(363, 197));
    EXPECT_EQ(Form3->size(), QSize(202, 529));
}

TEST_F(MainWindow, InitialStateAndControls)
{
    TForm1& f = *Form1;
    EXPECT_EQ(f.size(), QSize(790, 530));
    EXPECT_EQ(f.windowTitle(), "Framory");
    // The outline begins at x = 1 halfway down the left edge: (0, 100) is out and (1, 100) is in.
    // Near the top it begins further right, so (1, 1) is out while (5, 1) is in.
    EXPECT_FALSE(f.mask().contains(QPoint(0, 100))) << "the left column is outside the outline";
    EXPECT_FALSE(f.mask().contains(QPoint(1, 1))) << "rounded corner";
    EXPECT_TRUE(f.mask().contains(QPoint(5, 1)));
    EXPECT_TRUE(f.mask().contains(QPoint(1, 100)));
    // File names are made by plain concatenation, as in ProgramFolder + "Framory Help.CHM", so the
    // folder has to bring its own closing slash.
    EXPECT_TRUE(f.ProgramFolder.endsWith('/'));
    EXPECT_NE(f.probe, nullptr);
    EXPECT_FALSE(f.probe->AVLibLoaded()) << "the libraries load at the first opening";
    EXPECT_EQ(f.TotalFrames, 0);
    EXPECT_TRUE(f.Paused);
    EXPECT_TRUE(f.ProportionLocked);

    for (TKivButton* b : {f.PLAY_BUTTON, f.PAUSE_BUTTON, f.STOP_BUTTON, f.PREV_BUTTON, f.NEXT_BUTTON, f.CAP_BUTTON}) {
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
        EXPECT_TRUE(b->Ani());
        // A button is one cell of its strip, and a strip holds four: the play strip is 136 x 31,
        // and 136 / 4 = 34. In the same way the Open button is 268 / 4 = 67 wide and the Run
        // button 372 / 4 = 93.
        EXPECT_EQ(b->size(), QSize(34, 31));
    }
    EXPECT_EQ(f.PREV_BUTTON->toolTip(), "Previous frame");
    EXPECT_TRUE(f.OPEN_BUTTON->isEnabled());
    EXPECT_EQ(f.OPEN_BUTTON->geometry(), QRect(380, 49, 67, 31));
    EXPECT_EQ(f.RUN_BUTTON->geometry(), QRect(649, 474, 93, 44));
    EXPECT_FALSE(f.HELP_BUTTON->Ani());
    EXPECT_EQ(f.display->geometry(), QRect(0, 0, 478, 318));
    EXPECT_EQ(f.Panel3->geometry(), QRect(21, 87, 478, 318));
    EXPECT_EQ(f.path->text(), "Please click 'Open' button to load your video.");
    EXPECT_TRUE(f.path->isReadOnly());
    EXPECT_EQ(f.ComboBox2->count(), 18);
    EXPECT_EQ(f.ComboBox2->currentText(), "Original Size");
    EXPECT_EQ(f.ComboBox1->currentText(), "Sharpen");
    EXPECT_DOUBLE_EQ(f.IPS->value(), 1.0);
    EXPECT_DOUBLE_EQ(f.IPS->singleStep(), 0.5);
    EXPECT_EQ(f.pic_width->maximum(), 10000);
    EXPECT_TRUE(f.CheckBox5->isChecked());
    EXPECT_TRUE(f.RadioButton1->isChecked());
    EXPECT_EQ(f.Label11->text(), "None");
    EXPECT_EQ(f.SH_EDIT->maxLength(), 2);
    EXPECT_EQ(f.EH_EDIT->text(), "00");
    EXPECT_EQ(f.Timer1.interval(), 200);
    EXPECT_FALSE(f.Timer1.isActive());
    EXPECT_FALSE(f.work_image->isVisible());
    EXPECT_EQ(f.ImageList1.size(), 12);
    EXPECT_EQ(f.main_button3->Picture().size(), QSize(300, 261));

    const QStringList filters = f.OpenDialog1->nameFilters();
    // An ASSERT, since the checks below index up to filters[6] and a shorter list would be read
    // past its end.
    ASSERT_EQ(filters.size(), 8);
    EXPECT_TRUE(filters[0].startsWith("AVI *.avi"));
    EXPECT_TRUE(filters[6].startsWith("All Media"));
    EXPECT_EQ(f.OpenDialog1->selectedNameFilter(), filters[6]);
    EXPECT_EQ(f.OpenDialog1->fileMode(), QFileDialog::ExistingFile);
}

TEST_F(MainWindow, TimeTextTable)
{
    struct Case {
        std::int64_t t;
        const char* pattern;
        const char* text;
    };
    // Times are in microseconds and are rounded to whole milliseconds before they are split into
    // fields, even when the pattern shows none. The last case shows it: 86399999999 is
    // 86399999.999 ms, which rounds to 86400000 ms, a full day, and so reads as midnight.
    const Case cases[] = {
        {65040000, "hh:mm:ss:zzz", "00:01:05:040"},
        {65040000, "hh:mm:ss", "00:01:05"},
        {25LL * 3600 * 1000000, "hh:mm:ss:zzz", "01:00:00:000"}, // hours of the day
        {0, "hh:mm:ss:zzz", "00:00:00:000"},
        {1500, "hh:mm:ss:zzz", "00:00:00:002"}, // half a millisecond: to even
        {2500, "hh:mm:ss:zzz", "00:00:00:002"},
        {2501, "hh:mm:ss:zzz", "00:00:00:003"},
        {59999500, "hh:mm:ss:zzz", "00:01:00:000"}, // rounding carries into the minutes
        {86399999999LL, "hh:mm:ss", "00:00:00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TForm1::TimeText(c.t, c.pattern), QString(c.text)) << c.t;
}

TEST_F(MainWindow, RatioFormatTable)
{
    struct Case {
        double v;
        const char* text;
    };
    // Two decimals at most, with no trailing zeros and no zero before the point: 1.333 gives
    // "1.33", 2.0 gives "2" and 0.75 gives ".75".
    const Case cases[] = {{4.0 / 3, "1.33"}, {16.0 / 9, "1.78"}, {2.0, "2"},
                          {3.0 / 4, ".75"},  {1.5, "1.5"},       {0.5, ".5"}};
    for (const Case& c : cases)
        EXPECT_EQ(TForm1::FormatRatio(c.v), QString(c.text)) << c.v;
}

TEST_F(MainWindow, RangeRoutines)
{
    TForm1& f = *Form1;
    // Copies of the values, written back through std::tie at the end. The checks between are
    // EXPECTs, which do not leave the test, so the restoring line is reached even when one fails.
    const auto saved = std::make_tuple(f.TotalFrames, f.FrameRate, f.StartTime, f.EndTime);
    f.TotalFrames = 1625;
    f.FrameRate = 25;
    // The marker travels 207 pixels, from 274 for frame 0 to 481 for the last frame, and its place
    // is cut to a whole pixel.
    EXPECT_EQ(f.MarkerLeft(0), 274);
    EXPECT_EQ(f.MarkerLeft(1625), 481);
    EXPECT_EQ(f.MarkerLeft(812), 377); // 812 * 207 / 1625 = 103.44
    // 65.04 s at 25 frames a second are 1626 frames, one more than TotalFrames: the result is not
    // held to the range.
    EXPECT_EQ(f.FrameOfTime(65040000), 1626);
    EXPECT_EQ(f.FrameOfTime(20000), 0); // 0.5 frames: to even
    EXPECT_EQ(f.FrameOfTime(60000), 2); // 1.5 frames: to even
    EXPECT_EQ(f.TimeOfFrame(25), 1000000);
    EXPECT_EQ(f.TimeOfFrame(1), 40000);

    f.StartTime = 1000000;
    f.EndTime = 11500000;
    f.IPS->setValue(2.5);
    f.UpdateImageCount();
    // The range is 11.5 s - 1 s = 10.5 s, and at 2.5 images a second that makes 26.25, rounded to
    // 26.
    EXPECT_DOUBLE_EQ(f.RangeSeconds, 10.5);
    EXPECT_EQ(f.ImageCount, 26); // 26.25
    EXPECT_EQ(f.total_info->text(), "Total:26 Frames.");
    f.IPS->setValue(0.5);
    // Now 6 s - 1 s = 5 s at 0.5 images a second, which lands exactly on a half.
    f.EndTime = 6000000;
    f.UpdateImageCount();
    EXPECT_EQ(f.ImageCount, 2) << "2.5 rounds to even";
    f.ShowWorkArea();
    EXPECT_EQ(f.work_info->text(), "00:00:05:000");
    // The images per second are not among the saved values, so they return to their initial 1
    // here.
    f.IPS->setValue(1);

    f.Panel1->move(300, 408);
    f.Panel2->move(400, 408);
    f.PlaceWorkBar();
    // The bar starts 11 pixels right of the first marker, the width of a marker picture, and is as
    // long as the distance between the two markers: 300 + 11 = 311 and 400 - 300 = 100. It lies 7
    // pixels below their top.
    EXPECT_EQ(f.work_image->geometry(), QRect(311, 415, 100, 4));

    f.FieldsUpdating = true;
    // 25 hours and 61 seconds: the hours wrap at 24 to 01, and the 61 seconds carry into 1 minute
    // and 1 second.
    f.ShowTimeInFields(25LL * 3600 * 1000000 + 61000000, f.EH_EDIT, f.EM_EDIT, f.ES_EDIT);
    f.FieldsUpdating = false;
    EXPECT_EQ(f.EH_EDIT->text() + f.EM_EDIT->text() + f.ES_EDIT->text(), "010101");

    std::tie(f.TotalFrames, f.FrameRate, f.StartTime, f.EndTime) = saved;
}

TEST_F(MainWindow, KeysReachTheWindowOnceAndSpaceIsThePlayersKey)
{
    TForm1& f = *Form1;
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    QApplication::setActiveWindow(&f);
    f.SS_EDIT->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), f.SS_EDIT);

    // Set by hand, as no video is open; it makes the next Space take the pause branch instead of
    // the play branch.
    f.Paused = false;
    f.SS_EDIT->setText("1");
    f.SS_EDIT->setCursorPosition(1);
    // The key goes to the window handle, not to the field, so it travels Qt's normal route to the
    // widget with the focus and the window gets its chance to take it first. Sending it straight
    // to the widget would skip part of that route.
    QTest::keyClick(f.windowHandle(), Qt::Key_Space);
    EXPECT_TRUE(f.Paused) << "Space while playing runs the pause handler";
    EXPECT_EQ(f.SS_EDIT->text(), "1") << "and types nothing into the field with the focus";

    // Esc holds a running seek for as long as it is down
    QTest::keyPress(f.windowHandle(), Qt::Key_Escape);
    EXPECT_TRUE(f.StopRequested);
    QTest::keyRelease(f.windowHandle(), Qt::Key_Escape);
    EXPECT_FALSE(f.StopRequested);

    // other keys still reach the control: digits type, Tab moves on
    QTest::keyClick(f.windowHandle(), Qt::Key_2);
    EXPECT_EQ(f.SS_EDIT->text(), "12");
    QTest::keyClick(f.windowHandle(), Qt::Key_Tab);
    EXPECT_NE(QApplication::focusWidget(), f.SS_EDIT);
    EXPECT_EQ(f.SS_EDIT->text(), "12");
    f.SS_EDIT->setText("00");

    // Space before any video runs the play handler, which finds nothing to do
    QTest::keyClick(f.windowHandle(), Qt::Key_Space);
    EXPECT_TRUE(f.Paused);

    // the video's name cannot take the keyboard: clicking it leaves the
    // focus where it was and Space with the player
    f.SH_EDIT->setFocus();
    QTest::mouseClick(f.path, Qt::LeftButton);
    EXPECT_EQ(QApplication::focusWidget(), f.SH_EDIT);
    // Hidden again because the form is shared, and the creation test expects it not to be visible.
    f.hide();
}

TEST(Fonts, EveryCharacterOfTheMessagesHasAGlyph)
{
    framory::InstallFontSubstitutions();
    // the full-width comma of "Exit Setup is not complete，If…"
    for (const QFont& font : {framory::SkinFont(12), QFont(QStringLiteral("Liberation Sans"))}) {
        // Glyph runs exist only once the text has been laid out, so a line is created between
        // beginLayout and endLayout.
        QTextLayout layout(QStringLiteral("Exit Setup is not complete\uFF0CIf you exit now"), font);
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        int glyphs = 0;
        for (const QGlyphRun& run : layout.glyphRuns()) {
            // Characters that the font lacks may come from a fallback font in a run of their own,
            // so every run is inspected. Index 0 is the glyph a font draws for a missing
            // character.
            for (const quint32 index : run.glyphIndexes()) {
                EXPECT_NE(index, 0u) << "no glyph in " << run.rawFont().familyName().toStdString();
                ++glyphs;
            }
        }
        // Without a lower bound, a layout that yields no runs would pass unnoticed. The text has
        // 42 characters, 7 of them spaces.
        EXPECT_GE(glyphs, 30);
    }
}

TEST_F(MainWindow, LinksGoToTheShellAndHelpToTheHelpWindow)
{
    TForm1& f = *Form1;
    std::vector<QUrl> opened;
    QStringList helpFiles;
    const auto saved = TForm1::OpenWithShell;
    const auto savedHelp = TForm1::ShowHelpFile;
    TForm1::OpenWithShell = [&](const QUrl& u) { opened.push_back(u); };
    TForm1::ShowHelpFile = [&](const QString& file) { helpFiles << file; };
    QTest::mouseClick(f.HOME_BUTTON, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseClick(f.EMAIL_BUTTON, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseClick(f.HELP_BUTTON, Qt::LeftButton, {}, QPoint(5, 5));
    // The hooks are restored before the first ASSERT. The replacements capture local variables by
    // reference, so an early return that left them installed would leave later clicks writing to
    // objects that are gone.
    TForm1::OpenWithShell = saved;
    TForm1::ShowHelpFile = savedHelp;
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0], QUrl(f.HomeAddress));
    EXPECT_EQ(opened[1].scheme().toLower(), "mailto");
    EXPECT_EQ(opened[1].path(), f.MailAddress);
    EXPECT_EQ(helpFiles, QStringList{f.ProgramFolder + "Framory Help.CHM"});
}

TEST(MainWindowClose, ProbeOutlivesTheLoopThatUsesIt)
{
    shelltest::EnsureForms();
    // The second window lives in its own block and is destroyed before the global pointer is put
    // back, so Form1 names the shared form again whatever the second one did to it.
    TForm1* const saved = Form1;
    {
        TForm1 f;
        f.show();
        {
            // While this object lives, the probe counts as in use: closing only asks the loop to
            // stop, through Paused and StopRequested, and the probe is released when the object
            // goes out of scope.
            TForm1::ProbeUse running(f);
            f.close();
            EXPECT_TRUE(f.Paused);
            EXPECT_TRUE(f.StopRequested);
            EXPECT_NE(f.probe, nullptr) << "still in use by the running loop";
        }
        EXPECT_EQ(f.probe, nullptr) << "released once the loop ended";
    }
    Form1 = saved;
}

TEST(Artwork, EveryPictureAtItsSize)
{
    struct Case {
        const char* name;
        int w, h;
    };
    const Case cases[] = {
        {"main_skin", 790, 530},   {"main_button3", 300, 261}, {"open_button", 268, 31},
        {"play_button", 136, 31},  {"cap_button", 136, 31},    {"effects_button", 264, 25},
        {"run_button", 372, 44},   {"help_button", 268, 21},   {"min_button", 108, 21},
        {"exit_button", 180, 21},  {"close_button", 180, 19},  {"timeline_back", 219, 15},
        {"timeline_fill", 1, 15},  {"work_bar", 195, 4},       {"start_marker", 11, 18},
        {"end_marker", 11, 18},    {"splash", 430, 239},       {"about_skin", 400, 234},
        {"sure_skin", 363, 197},   {"run_skin", 459, 326},     {"run_big_button", 336, 84},
        {"folder_button", 80, 20}, {"effects_skin", 202, 529}, {"fx_button_0", 768, 40},
        {"fx_button_11", 768, 40}, {"fx_icon_0", 32, 32},      {"fx_icon_11", 32, 32},
        {"app_icon_64", 64, 64},   {"app_icon_48", 48, 48},    {"app_icon_32", 32, 32},
    };
    for (const Case& c : cases)
        EXPECT_EQ(framory::LoadArt(c.name).size(), QSize(c.w, c.h)) << c.name;
    // the four looks of a strip differ from one another
    const QImage strip = framory::LoadArt("play_button");
    // The cells lie side by side, so cell k starts at x = 34 * k: 34, 68 and 102. Each is compared
    // with the normal look in cell 0.
    for (int k = 1; k < 4; ++k)
        EXPECT_NE(strip.copy(0, 0, 34, 31), strip.copy(k * 34, 0, 34, 31)) << "cell " << k;
}

} // namespace

namespace {

// The caption of a button of the bottom row, in its normal face (the first
// 67 x 21 cell): the first and last rows with dark ink right of the glyph,
// which ends at the first gap of two empty columns.
std::pair<int, int> CaptionRows(const QImage& strip)
{
    const auto ink = [&](int x, int y) { return qGray(strip.pixel(x, y)) < 110; };
    const auto columnHasInk = [&](int x) {
        // Rows 3 to 17 of the 21 are searched, which keeps the top and bottom edges of the
        // button's face out of the result.
        for (int y = 3; y < 18; ++y)
            if (ink(x, y))
                return true;
        return false;
    };
    int x = 0;
    while (x < 67 && !columnHasInk(x))
        ++x; // to the glyph
    // Looking one column ahead carries the scan over a gap of a single column inside the glyph.
    // With ink in columns 10 to 20 and 22 to 25, it passes 21 and stops at 26, where 26 and 27 are
    // both empty.
    while (x + 1 < 67 && (columnHasInk(x) || columnHasInk(x + 1)))
        ++x; // past it
    int top = -1, bottom = -1;
    for (int y = 3; y < 18; ++y)
        for (int c = x; c < 64; ++c)
            if (ink(c, y)) {
                if (top < 0)
                    top = y;
                bottom = y;
            }
    // Rows are visited from the top down, so top keeps the first row with ink and bottom the last.
    // Both stay -1 if no dark pixel is found.
    return {top, bottom};
}

} // namespace

// Help, About, Home and Email stand in one row: their captions are drawn in
// one font, whatever the glyph beside each one draws with.
TEST(MainWindowArt, TheButtonRowsCaptionsShareOneFont)
{
    const auto home = CaptionRows(framory::LoadArt(QStringLiteral("home_button")));
    // If no caption were found in any picture, each result would be -1 and the comparisons below
    // would agree on nothing; this stops the test first.
    ASSERT_GE(home.first, 0);
    for (const char* name : {"help_button", "about_button", "email_button"}) {
        const auto rows = CaptionRows(framory::LoadArt(QString::fromLatin1(name)));
        EXPECT_EQ(rows.first, home.first) << name << ": the capitals' top";
    }
    // and the captions without a descender stand on one line
    for (const char* name : {"about_button", "email_button"})
        EXPECT_EQ(CaptionRows(framory::LoadArt(QString::fromLatin1(name))).second, home.second) << name;
}

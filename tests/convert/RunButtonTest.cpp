// The main window's output mode and Run button, which hand over to the
// conversion window.
#include "app/convert/ConversionWindow.h"
#include "tests/support/ProgramForms.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>

#include <memory>

#include <gtest/gtest.h>

using namespace previewtest;

namespace {

// Drives the main window's mode buttons and Run button directly and watches which window opens.
// The fixture makes sure the program's forms exist before the inherited set-up runs. The test then
// goes through three stages on the same global forms: the format list of each mode, a Run with
// zero pictures, and a Run on an open clip.
class Settings : public MainWindowSettings {
protected:
    void SetUp() override
    {
        EnsureProgramForms();
        MainWindowSettings::SetUp();
    }
};

TEST_F(Settings, ModeFillsTheFormatListAndRunShowsTheConversionWindow)
{
    Form1->RadioButton2->setChecked(true);
    ASSERT_EQ(RUN_FORM->ComboBox1->count(), 1);
    EXPECT_EQ(RUN_FORM->ComboBox1->itemText(0), QStringLiteral("Animation GIF (*.gif)"));
    Form1->RadioButton1->setChecked(true);
    ASSERT_EQ(RUN_FORM->ComboBox1->count(), 8);
    EXPECT_EQ(RUN_FORM->ComboBox1->itemText(0), QStringLiteral("JPEG Bitmap (*.jpg)"));
    EXPECT_EQ(RUN_FORM->ComboBox1->itemText(7), QStringLiteral("Windows Icon (*.ico)"));

    // Run with no pictures to take does nothing
    Form1->IPS->setValue(0);
    // Shared ownership lets the timer outlive this stage. If Run returns at once, the timer can
    // fire while the later window is open, and the cleared flag keeps it from closing that one.
    auto watching = std::make_shared<bool>(true);
    auto shown = std::make_shared<bool>(false);
    QTimer::singleShot(200, [watching, shown] {
        if (*watching && RUN_FORM->isVisible()) {
            *shown = true;
            RUN_FORM->reject();
        }
    });
    Form1->RUN_BUTTONClick();
    *watching = false;
    EXPECT_FALSE(*shown);

    // Run seeks to the start of the range and shows the window modally
    ASSERT_TRUE(Form1->probe->AVLibLoaded() || Form1->probe->LoadAVLib(QStringLiteral(FRAMORY_LIBAV_DIR)));
    ASSERT_TRUE(OpenVideo(kIndexClip));
    Form1->IPS->setValue(1);
    Form1->SS_EDIT->setText(QStringLiteral("02"));
    ASSERT_TRUE(Form1->SeekToTime(3000000));
    // The field now reads 03 while the range still starts at 2 s, so Run has to restore 02.
    Form1->FieldsUpdating = true;
    Form1->SS_EDIT->setText(QStringLiteral("03"));
    Form1->FieldsUpdating = false;
    Form1->RadioButton2->setChecked(true);
    int entries = 0;
    int frameWhileShown = -1;
    OnModal<TRUN_FORM>([&](TRUN_FORM* w) {
        entries = w->ComboBox1->count();
        frameWhileShown = FrameOnScreen();
        w->reject();
    });
    Form1->RUN_BUTTONClick();
    EXPECT_EQ(entries, 1);
    // 2 s at 25 frames a second is frame 50, yet the picture on screen is already 51.
    EXPECT_EQ(frameWhileShown, 51);
    EXPECT_EQ(Form1->SS_EDIT->text(), QStringLiteral("02"));
    EXPECT_EQ(Form1->TimelineFrame, 50);
}

} // namespace

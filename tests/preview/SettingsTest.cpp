// Output size presets, the proportion lock and images per second. The output
// mode and the Run button, which reach the conversion window, are tested
// with it (tests/convert/RunButtonTest.cpp).
#include "PreviewTestSupport.h"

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

class Settings : public MainWindowSettings {
protected:
    static void Type(QSpinBox* field, const QString& text)
    {
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, text);
    }
};

TEST_F(Settings, PresetAndLockedWidthAnswerOnceEach)
{
    Form1->ComboBox2->setCurrentIndex(11); // "HDTV, 1280 x 720"
    EXPECT_EQ(Form1->pic_width->value(), 1280);
    EXPECT_EQ(Form1->pic_height->value(), 720);
    EXPECT_EQ(Form1->CheckBox5->text(), QStringLiteral("  Constrain Proportion  1.78 : 1"));
    EXPECT_TRUE(Form1->ProportionLocked);

    // 641 / 1.777... = 360.5625 gives 361; the width is not answered back
    // although 361 x 16 / 9 would make it 642
    Type(Form1->pic_width, QStringLiteral("641"));
    EXPECT_EQ(Form1->ComboBox2->currentIndex(), 1); // typing makes it "Custom"
    EXPECT_EQ(Form1->pic_width->value(), 641);
    EXPECT_EQ(Form1->pic_height->value(), 361);

    Type(Form1->pic_height, QStringLiteral("360"));
    EXPECT_EQ(Form1->pic_width->value(), 640);
    EXPECT_EQ(Form1->pic_height->value(), 360);
}

TEST_F(Settings, UnlockedFieldsAreIndependentAndRelockingTakesTheirRatio)
{
    Form1->ComboBox2->setCurrentIndex(4); // "NTSC, 640 x 480"
    ASSERT_EQ(Form1->CheckBox5->text(), QStringLiteral("  Constrain Proportion  1.33 : 1"));
    QTest::mouseClick(Form1->CheckBox5, Qt::LeftButton, {}, QPoint(8, 9));
    ASSERT_FALSE(Form1->CheckBox5->isChecked());
    EXPECT_FALSE(Form1->ProportionLocked);
    EXPECT_EQ(Form1->CheckBox5->text(), QStringLiteral("  Constrain Proportion"));
    Type(Form1->pic_width, QStringLiteral("240"));
    EXPECT_EQ(Form1->pic_height->value(), 480);

    QTest::mouseClick(Form1->CheckBox5, Qt::LeftButton, {}, QPoint(8, 9));
    EXPECT_TRUE(Form1->ProportionLocked);
    EXPECT_EQ(Form1->CheckBox5->text(), QStringLiteral("  Constrain Proportion  .5 : 1"));
    Form1->pic_width->setValue(300); // the spin arrows keep the preset as it is
    EXPECT_EQ(Form1->pic_height->value(), 600);
    EXPECT_EQ(Form1->ComboBox2->currentIndex(), 1);

    // "Custom" keeps the fields and takes the ratio from them
    Form1->ComboBox2->setCurrentIndex(2);
    Form1->ComboBox2->setCurrentIndex(1);
    EXPECT_EQ(Form1->pic_width->value(), 160);
    EXPECT_EQ(Form1->CheckBox5->text(), QStringLiteral("  Constrain Proportion  1.33 : 1"));
}

TEST_F(Settings, ImagesPerSecondCountThePictures)
{
    Form1->StartTime = 0;
    Form1->EndTime = 9000000;
    struct Case {
        double ips;
        const char* total;
    } cases[] = {
        {0.5, "Total:4 Frames."},  // 4.5 goes to the even neighbour
        {1.5, "Total:14 Frames."}, // 13.5
        {2, "Total:18 Frames."},
        {0, "Total:0 Frames."},
    };
    for (const Case& c : cases) {
        Form1->IPS->setValue(c.ips);
        EXPECT_EQ(Form1->total_info->text(), QString::fromLatin1(c.total)) << c.ips;
    }
}

} // namespace

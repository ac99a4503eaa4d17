// Fitting frames into the player area, the preview effects, and the effects
// window that chooses them.
#include "app/preview/PreviewEffects.h"
#include "PreviewTestSupport.h"

#include <QLabel>

#include <gtest/gtest.h>

using namespace previewtest;

namespace {

framory::Bitmap FlatFrame(int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    framory::Bitmap bmp(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = bmp.scanLine(y) + 3 * x;
            p[0] = b;
            p[1] = g;
            p[2] = r;
        }
    return bmp;
}

class Rendering : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureForms();
        Form1->NameEffect(int(framory::Effect::None));
    }
    void TearDown() override { Form1->NameEffect(int(framory::Effect::None)); }
};

TEST(FitRect, LargestRectangleOfTheSourceCentredInTheTarget)
{
    const QRect player(0, 0, 478, 318);
    struct Case {
        QSize source;
        QRect expected;
    } cases[] = {
        {{640, 480}, {27, 0, 424, 318}},  // taller than the player: borders left and right
        {{1280, 720}, {0, 25, 478, 268}}, // wider: borders top and bottom
        {{478, 318}, {0, 0, 478, 318}},   // exact fit
        {{480, 640}, {120, 0, 238, 318}}, // portrait
        {{64, 48}, {27, 0, 424, 318}},    // smaller frames grow to fit
    };
    for (const Case& c : cases)
        EXPECT_EQ(TForm1::FitRect(QRect(QPoint(0, 0), c.source), player), c.expected) << c.source.width();
    // the result sits inside a target that does not start at the origin
    EXPECT_EQ(TForm1::FitRect(QRect(0, 0, 100, 100), QRect(10, 20, 200, 100)), QRect(60, 20, 100, 100));
}

TEST_F(Rendering, DrawsTheFittedFrameWithBlackBorders)
{
    QImage canvas(478, 318, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    framory::Bitmap frame = FlatFrame(640, 480, 200, 100, 50);
    Form1->RenderFrame(canvas, frame);
    EXPECT_EQ(frame.width(), 424); // the bitmap itself is scaled
    EXPECT_EQ(frame.height(), 318);
    EXPECT_EQ(canvas.pixel(26, 100) & 0xFFFFFF, 0x000000u);
    EXPECT_EQ(canvas.pixel(27, 100) & 0xFFFFFF, 0xC86432u);
    EXPECT_EQ(canvas.pixel(450, 317) & 0xFFFFFF, 0xC86432u);
    EXPECT_EQ(canvas.pixel(451, 100) & 0xFFFFFF, 0x000000u);
}

TEST_F(Rendering, EmptyBitmapLeavesTheCanvasAlone)
{
    QImage canvas(478, 318, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    framory::Bitmap empty;
    Form1->RenderFrame(canvas, empty);
    EXPECT_EQ(canvas.pixel(0, 0) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(canvas.pixel(239, 159) & 0xFFFFFF, 0xFFFFFFu);
}

TEST_F(Rendering, EffectTableOnTheScreen)
{
    struct Case {
        const char* effect;
        QRgb expected; // of a flat (r 200, g 100, b 50) frame
    } cases[] = {
        {"None", 0xC86432},        {"Red", 0xC80000},     {"Green", 0x006400},
        {"Blue", 0x000032},        {"Invert", 0x379BCD},  {"GrayScale", 0x747474}, // (200 + 100 + 50) / 3 = 116
        {"Black/White", 0x000000},                                                 // mean 116.7 is nearer black
        {"Brighten", 0xF4A25B},                                                    // 255 - ((255 - c)^2 >> 8)
        {"Emboss", 0x808080},                                                      // no edges in a flat picture
        {"Blur", 0xC86432},        {"Sharpen", 0xC86432}, {"none", 0xC86432},      // names match with case: no effect
    };
    for (const Case& c : cases) {
        Form1->State().effect = framory::EffectOfName(QString::fromLatin1(c.effect));
        QImage canvas(478, 318, QImage::Format_RGB32);
        framory::Bitmap frame = FlatFrame(478, 318, 200, 100, 50);
        Form1->RenderFrame(canvas, frame);
        EXPECT_EQ(canvas.pixel(200, 150) & 0xFFFFFF, c.expected) << c.effect;
    }
}

TEST_F(Rendering, NoiseVariesEachPixelByOneOffsetOnAllChannels)
{
    Form1->NameEffect(int(framory::Effect::Noise));
    framory::Bitmap frame = FlatFrame(100, 100, 100, 100, 100);
    QImage canvas(100, 100, QImage::Format_RGB32);
    Form1->RenderFrame(canvas, frame);
    int differing = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) {
            const QRgb p = canvas.pixel(x, y);
            ASSERT_EQ(qRed(p), qGreen(p)); // monochrome: one offset for all three
            ASSERT_EQ(qRed(p), qBlue(p));
            ASSERT_GE(qRed(p), 75);
            ASSERT_LE(qRed(p), 124);
            differing += qRed(p) != 100;
        }
    EXPECT_GT(differing, 5000);
}

// The effects window against a real video on screen.
class EffectsWindow : public Rendering {
protected:
    void SetUp() override
    {
        Rendering::SetUp();
        ASSERT_TRUE(Form1->probe->AVLibLoaded() || Form1->probe->LoadAVLib(QStringLiteral(FRAMORY_LIBAV_DIR)));
        ASSERT_TRUE(OpenVideo(kIndexClip));
        Form1->show();
        Form1->move(100, 50);
        QTest::qWait(20);
    }
    void TearDown() override
    {
        if (Form3->isVisible())
            Form3->close();
        Rendering::TearDown();
    }

    void Choose(int buttonNumber)
    {
        Form1->KivButton1Click();
        ASSERT_TRUE(Form3->isVisible());
        QTest::mouseClick(Form3->KivButton[buttonNumber], Qt::LeftButton, {}, QPoint(20, 20));
    }
};

TEST_F(EffectsWindow, SlidesOutDockedAndChoosingAnEffectShowsItAtOnce)
{
    Form1->KivButton1Click();
    EXPECT_FALSE(Form1->KivButton1->isEnabled());
    EXPECT_TRUE(EffectsDocked);
    EXPECT_EQ(Form3->pos(), QPoint(Form1->x() + Form1->width() - 2, Form1->y()));
    // the left 2 pixels lie over the main window and stay clipped
    EXPECT_FALSE(Form3->mask().contains(QPoint(1, 100)));
    EXPECT_TRUE(Form3->mask().contains(QPoint(2, 100)));

    // frame 0 of the index clip: red 0, green 255, blue 128
    ASSERT_EQ(CentreColour(), 0x00FF80u);
    QTest::mouseClick(Form3->KivButton[11], Qt::LeftButton, {}, QPoint(20, 20)); // "Red"
    EXPECT_EQ(Form1->Label11->text(), QStringLiteral("Red"));
    EXPECT_EQ(Form1->effects_Image->Picture(), Form1->ImageList1[9]);
    EXPECT_FALSE(Form3->isVisible());
    EXPECT_TRUE(Form1->KivButton1->isEnabled());
    EXPECT_EQ(CentreColour(), 0x000000u); // red 0 kept, green and blue gone

    // the next frames keep the effect: frame 1 has red 1
    Form1->NEXT_BUTTONClick();
    EXPECT_EQ(CentreColour(), 0x010000u);
}

TEST_F(EffectsWindow, NoneAfterBlurShowsTheCleanFrame)
{
    // a frame with detail, so that a blur shows
    ASSERT_TRUE(OpenVideo(kClip10_9));
    Form1->SeekToTime(2000000);
    const QImage clean = Form1->display->Canvas().copy();
    Choose(7); // "Blur"
    ASSERT_EQ(Form1->Label11->text(), QStringLiteral("Blur"));
    EXPECT_NE(Form1->display->Canvas(), clean);
    Choose(1); // "None"
    EXPECT_EQ(Form1->Label11->text(), QStringLiteral("None"));
    EXPECT_EQ(Form1->display->Canvas(), clean);
}

TEST_F(EffectsWindow, CloseButtonKeepsTheEffectAndDockingMovesBothWindows)
{
    Choose(6); // "Invert"
    Form1->KivButton1Click();
    QTest::mouseClick(Form3->KivButton[4], Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(Form1->Label11->text(), QStringLiteral("Invert"));
    EXPECT_FALSE(Form3->isVisible());
    EXPECT_TRUE(Form1->KivButton1->isEnabled());

    Form1->KivButton1Click();
    ASSERT_TRUE(EffectsDocked);
    Form3->move(Form3->x() + 30, Form3->y() + 40);
    QTest::qWait(20);
    EXPECT_EQ(Form1->pos(), QPoint(Form3->x() - Form1->width() + 2, Form3->y()));
    Form1->move(Form1->x() - 50, Form1->y() - 10);
    QTest::qWait(20);
    EXPECT_EQ(Form3->pos(), QPoint(Form1->x() + Form1->width() - 2, Form1->y()));
}

} // namespace

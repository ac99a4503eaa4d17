// A phone video (stored landscape, with a quarter turn in its display
// matrix) is shown, sized, converted, captured and animated upright.
#include "tests/convert/ConversionHarness.h"

#include "app/video/AVProbe.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QProcess>
#include <QRadioButton>
#include <QSpinBox>

using namespace convtest;

namespace {

// Checks that a clip whose turn exists only as metadata comes out 96 x 160 everywhere, with ffmpeg
// as the outside reference. The clip is encoded as 160 x 96 and then stream-copied with a rotate
// tag, so the stored pixels stay landscape. One test follows it through the size fields, a bitmap
// run and a capture; the other makes an animated GIF of it.
QString TurnedClip()
{
    const QString upright = MakeClip(QStringLiteral("upright_160x96_2s.mp4"),
                                     QStringLiteral("-f lavfi -i testsrc2=size=160x96:rate=25:duration=2 -c:v libx264 "
                                                    "-preset ultrafast -pix_fmt yuv420p -f mp4"));
    return MakeClip(QStringLiteral("turned_160x96_2s.mp4"),
                    QStringLiteral("-i ") + upright + QStringLiteral(" -c copy -metadata:s:v:0 rotate=90 -f mp4"));
}

// ffmpeg's first frame of the clip, turned upright by ffmpeg itself.
QImage FfmpegFirstFrame(const QString& clip, int width, int height)
{
    QProcess ff;
    ff.start(QStringLiteral("ffmpeg"), {"-nostdin", "-v", "error", "-i", clip, "-frames:v", "1", "-sws_flags",
                                        "bicubic", "-pix_fmt", "rgb24", "-f", "rawvideo", "-"});
    ff.waitForFinished(60000);
    const QByteArray raw = ff.readAllStandardOutput();
    // A full frame is 96 * 160 * 3 = 46080 bytes. Anything else, such as ffmpeg not starting or
    // timing out, gives a null image, which the caller asserts against.
    if (raw.size() != width * height * 3)
        return {};
    // QImage only wraps the bytes of raw, which die on return, so a deep copy is handed out.
    return QImage(reinterpret_cast<const uchar*>(raw.constData()), width, height, width * 3, QImage::Format_RGB888)
        .copy();
}

} // namespace

TEST_F(ConversionTest, TurnedVideoIsShownSizedWrittenAndCapturedUpright)
{
    const QString clip = TurnedClip();
    Open(clip);
    EXPECT_EQ(Form1->VideoWidth, 96);
    EXPECT_EQ(Form1->VideoHeight, 160);
    EXPECT_EQ(Form1->size_info->text(), QStringLiteral("96 x 160"));
    EXPECT_EQ(Form1->pic_width->value(), 96);
    EXPECT_EQ(Form1->pic_height->value(), 160);
    EXPECT_EQ(Form1->probe->WorkBitmap().width(), 96); // the preview's picture

    // The proportion lock keeps the upright shape.
    Form1->CheckBox5->setChecked(true);
    // setChecked emits no clicked signal, so the handler is called by hand.
    Form1->CheckBox5Click();
    Form1->pic_width->setValue(48);
    // 48 * 160 / 96 = 80; the stored landscape shape would give about 29.
    EXPECT_EQ(Form1->pic_height->value(), 80);
    Form1->ComboBox2->setCurrentIndex(0); // "Original Size"
    Form1->ComboBox2Change();
    EXPECT_EQ(Form1->pic_width->value(), 96);
    EXPECT_EQ(Form1->pic_height->value(), 160);

    const QImage expected = FfmpegFirstFrame(clip, 96, 160);
    ASSERT_FALSE(expected.isNull());
    const QString folder = Out(QStringLiteral("upright"));
    // One second at one picture a second gives a single picture at time 0, the frame ffmpeg was
    // asked for.
    Range(0, 1000000, 1);
    RunTo(folder, 1);
    const QStringList files = Files(folder);
    ASSERT_EQ(files.size(), 1);
    // Both images must be RGB888, as the comparison is exact to the pixel.
    const QImage written = QImage(folder + QLatin1Char('/') + files[0]).convertToFormat(QImage::Format_RGB888);
    EXPECT_EQ(written, expected);

    const QString capture = Out(QStringLiteral("capture.bmp"));
    answerer->OnFileDialog = [capture](QFileDialog* d) {
        d->selectFile(capture);
        return true;
    };
    // Three samples of 8 bits make the capture true colour, whatever the run before it left in
    // these parameters.
    Form1->save_image.params().bitsPerSample = 8;
    Form1->save_image.params().samplesPerPixel = 3;
    Form1->CAP_BUTTONClick();
    ASSERT_TRUE(QFileInfo::exists(capture));
    EXPECT_EQ(Identify(capture, "%wx%h"), QStringLiteral("96x160"));
}

TEST_F(ConversionTest, TurnedVideoAnimatesUpright)
{
    // In this mode the format list has one entry, so index 0 below means the animated GIF.
    Form1->RadioButton2->setChecked(true); // one animated GIF
    Open(TurnedClip());
    const QString folder = Out(QStringLiteral("gif"));
    Range(0, 1000000, 5);
    RunTo(folder, 0);
    // Form1 is global, so serial mode is put back before the assertions, which could leave the
    // test early.
    Form1->RadioButton1->setChecked(true);
    const QStringList files = Files(folder);
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(Identify(folder + QLatin1Char('/') + files[0], "%wx%h"), QStringLiteral("96x160"));
}

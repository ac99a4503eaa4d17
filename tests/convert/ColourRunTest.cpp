// One natural-looking picture, encoded with each colour matrix, range, bit
// depth and pixel shape, comes back out of every path a user takes it by
// (the preview, the capture, numbered JPEG, BMP and PNG pictures, an animated
// GIF's frame) as close to the source as ffmpeg's own decode brings it, at
// the shape it is shown at.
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
#include <QSlider>
#include <QSpinBox>

#include <cmath>
#include <ostream>

using namespace convtest;

namespace {

QString ColourClip(const char* name) { return QStringLiteral(FRAMORY_TEST_DATA_DIR "/colour/") + QLatin1String(name); }

// ffmpeg's first frame of a file as red-green-blue, through a filter when one
// is given (the display size of the source picture or of a clip).
QImage FfmpegPicture(const QString& file, const char* filter, int width, int height)
{
    QStringList args{"-nostdin", "-v", "error", "-i", file, "-frames:v", "1", "-sws_flags", "bicubic"};
    if (filter)
        args << "-vf" << QLatin1String(filter);
    args << "-pix_fmt"
         << "rgb24"
         << "-f"
         << "rawvideo"
         << "-";
    QProcess ff;
    ff.start(QStringLiteral("ffmpeg"), args);
    ff.waitForFinished(60000);
    const QByteArray raw = ff.readAllStandardOutput();
    if (raw.size() != width * height * 3)
        return {};
    return QImage(reinterpret_cast<const uchar*>(raw.constData()), width, height, width * 3, QImage::Format_RGB888)
        .copy();
}

QImage Rgb(const QImage& image) { return image.convertToFormat(QImage::Format_RGB888); }

// Peak signal to noise ratio over the three channels, in dB; -1 when the
// sizes differ.
double Psnr(const QImage& a, const QImage& b)
{
    if (a.size() != b.size() || a.isNull())
        return -1;
    double sum = 0;
    for (int y = 0; y < a.height(); ++y) {
        const uchar* p = a.constScanLine(y);
        const uchar* q = b.constScanLine(y);
        for (int x = 0; x < a.width() * 3; ++x)
            sum += double(p[x] - q[x]) * (p[x] - q[x]);
    }
    const double mse = sum / (double(a.width()) * a.height() * 3);
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

// The picture's 16 x 16 blocks averaged: a palette picture's dither and the
// bands of a palette without dither average out, a wrong colour does not.
QImage Blocks(const QImage& image)
{
    constexpr int side = 16;
    QImage out(image.width() / side, image.height() / side, QImage::Format_RGB888);
    for (int by = 0; by < out.height(); ++by)
        for (int bx = 0; bx < out.width(); ++bx)
            for (int c = 0; c < 3; ++c) {
                int sum = 0;
                for (int y = 0; y < side; ++y)
                    for (int x = 0; x < side; ++x)
                        sum += image.constScanLine(by * side + y)[(bx * side + x) * 3 + c];
                out.scanLine(by)[bx * 3 + c] = uchar((sum + side * side / 2) / (side * side));
            }
    return out;
}

QImage FromBitmap(const framory::Bitmap& b)
{
    QImage out(b.width(), b.height(), QImage::Format_RGB888);
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x) {
            const std::uint8_t* p = b.scanLine(y) + 3 * x; // blue, green, red
            uchar* q = out.scanLine(y) + 3 * x;
            q[0] = p[2], q[1] = p[1], q[2] = p[0];
        }
    return out;
}

// ffmpeg's tone-mapping command for HDR video: the yardstick HDR rows meet.
constexpr const char* kFfmpegToneMap =
    "zscale=t=linear:npl=100,format=gbrpf32le,zscale=p=bt709,tonemap=tonemap="
    "mobius:desat=0,zscale=t=bt709:m=bt709:r=tv,format=yuv420p";

// The mean of the picture's luma (BT.709 weights), 0-255.
double MeanLuma(const QImage& image)
{
    double sum = 0;
    for (int y = 0; y < image.height(); ++y) {
        const uchar* p = image.constScanLine(y);
        for (int x = 0; x < image.width(); ++x, p += 3)
            sum += 0.2126 * p[0] + 0.7152 * p[1] + 0.0722 * p[2];
    }
    return sum / (double(image.width()) * image.height());
}

struct ColourRow {
    const char* file;
    int width, height;             // as shown
    const char* display = nullptr; // ffmpeg's scale to the shown size, for pixels that are not square
    bool hdr = false;              // compared with ffmpeg's tone mapping rather than its plain decode
};

void PrintTo(const ColourRow& r, std::ostream* os) { *os << r.file << " shown " << r.width << "x" << r.height; }

std::string RowName(const ::testing::TestParamInfo<ColourRow>& info)
{
    std::string name = info.param.file;
    name = name.substr(0, name.find('.'));
    return name;
}

} // namespace

class ColourRun : public ConversionTest, public ::testing::WithParamInterface<ColourRow> {};

TEST_P(ColourRun, EveryPathKeepsTheSourcesColoursAndShape)
{
    const ColourRow row = GetParam();
    const QString clip = ColourClip(row.file);
    // The source at the shown size (scaled the way ffmpeg scales) and
    // ffmpeg's own decode of the clip, brought to that size the same way.
    const QImage source = FfmpegPicture(ColourClip("source.png"), row.display, row.width, row.height);
    const QImage ffmpeg = FfmpegPicture(clip, row.hdr ? kFfmpegToneMap : row.display, row.width, row.height);
    ASSERT_FALSE(source.isNull());
    ASSERT_FALSE(ffmpeg.isNull());
    // SDR: within a decibel of ffmpeg's decode. HDR: at least as close as
    // ffmpeg's tone mapping, and as bright as the source within a tenth.
    const double reached = Psnr(ffmpeg, source) - (row.hdr ? 0.0 : 1.0);
    const double reachedBlocks = Psnr(Blocks(ffmpeg), Blocks(source));
    const double brightness = MeanLuma(source);
    // JPEG's own loss at quality 100 (its chroma at half resolution) costs
    // up to 2 dB more on this picture.
    const auto expectClose = [&](const QImage& picture, const char* path, double ownLoss = 0.0) {
        EXPECT_EQ(picture.size(), source.size()) << path;
        EXPECT_GE(Psnr(picture, source), reached - ownLoss) << path << " against ffmpeg's " << reached << " dB";
        if (row.hdr && picture.size() == source.size()) {
            EXPECT_NEAR(MeanLuma(picture), brightness, brightness * 0.1) << path;
        }
    };
    // Palette pictures: their palette costs more than a decibel of the whole
    // picture, so their 16 x 16 block averages are compared. There the
    // palette's own error costs up to 7 dB (a series' palette is made
    // without dither; measured on the untagged clip, whose colours never
    // changed); on the BT.709 clips a wrong matrix or range costs 18 to 22.
    const auto expectCloseInBlocks = [&](const QImage& picture, const char* path) {
        EXPECT_EQ(picture.size(), source.size()) << path;
        if (picture.size() == source.size()) {
            EXPECT_GE(Psnr(Blocks(picture), Blocks(source)), reachedBlocks - 7.5)
                << path << " against ffmpeg's " << reachedBlocks << " dB in blocks";
        }
    };

    Open(clip);
    const QString size = QStringLiteral("%1 x %2").arg(row.width).arg(row.height);
    EXPECT_EQ(Form1->size_info->text(), size);
    EXPECT_EQ(Form1->pic_width->value(), row.width);
    EXPECT_EQ(Form1->pic_height->value(), row.height);
    expectClose(FromBitmap(Form1->probe->WorkBitmap()), "preview");

    // The proportion lock keeps the shown shape; "Original Size" gives it back.
    Form1->CheckBox5->setChecked(true);
    Form1->CheckBox5Click();
    Form1->pic_width->setValue(row.width / 2);
    EXPECT_NEAR(Form1->pic_height->value(), row.height / 2.0, 1.0);
    Form1->ComboBox2->setCurrentIndex(0);
    Form1->ComboBox2Change();
    EXPECT_EQ(Form1->pic_width->value(), row.width);
    EXPECT_EQ(Form1->pic_height->value(), row.height);
    Form1->CheckBox5->setChecked(false);
    Form1->CheckBox5Click();

    const QString capture = Out(QStringLiteral("capture.bmp"));
    answerer->OnFileDialog = [capture](QFileDialog* d) {
        d->selectFile(capture);
        return true;
    };
    Form1->save_image.params().bitsPerSample = 8;
    Form1->save_image.params().samplesPerPixel = 3;
    Form1->CAP_BUTTONClick();
    expectClose(Rgb(QImage(capture)), "capture");

    struct Numbered {
        const char* path;
        int format;
        std::function<void(TRUN_FORM*)> set;
        bool palette;
        double ownLoss;
    };
    const Numbered numbered[] = {
        {"numbered JPEG", 0, [](TRUN_FORM* f) { f->jpeg_quality->setValue(100); }, false, 2.0},
        {"numbered BMP", 1, [](TRUN_FORM* f) { f->bmp_24->click(); }, false, 0.0},
        {"numbered PNG", 6, {}, true, 0.0},
    };
    for (const Numbered& n : numbered) {
        const QString folder = Out(QString::fromLatin1(n.path).replace(' ', '_'));
        Range(0, 40000, 25);
        RunTo(folder, n.format, n.set);
        const QStringList files = Files(folder);
        ASSERT_FALSE(files.isEmpty()) << n.path;
        const QImage written = Rgb(QImage(folder + QLatin1Char('/') + files.first()));
        if (n.palette)
            expectCloseInBlocks(written, n.path);
        else
            expectClose(written, n.path, n.ownLoss);
    }

    Form1->RadioButton2->setChecked(true); // one animated GIF
    const QString gifFolder = Out(QStringLiteral("gif"));
    Range(0, 80000, 25);
    RunTo(gifFolder, 0);
    Form1->RadioButton1->setChecked(true);
    const QStringList gifs = Files(gifFolder);
    ASSERT_EQ(gifs.size(), 1);
    expectCloseInBlocks(Rgb(QImage(gifFolder + QLatin1Char('/') + gifs.first())), "animated GIF's frame");
}

INSTANTIATE_TEST_SUITE_P(Clips,
                         ColourRun,
                         ::testing::Values(ColourRow{"bt601_untagged.mp4", 640, 360},
                                           ColourRow{"bt709.mp4", 640, 360},
                                           ColourRow{"bt709_full.mp4", 640, 360},
                                           ColourRow{"mjpeg_yuvj.avi", 640, 360},
                                           ColourRow{"vp9_bt709_full.webm", 640, 360},
                                           ColourRow{"bt2020_10bit.mkv", 640, 360},
                                           ColourRow{"dvd_16x9.vob", 853, 480, "scale=853:480"},
                                           ColourRow{"anamorphic_h264.mp4", 640, 360, "scale=640:360"},
                                           ColourRow{"pq_hdr10.mkv", 640, 360, nullptr, true},
                                           ColourRow{"hlg.mkv", 640, 360, nullptr, true}),
                         RowName);

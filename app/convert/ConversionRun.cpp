// The conversion run: takes pictures from the selected range at the chosen
// rate, brings each to the output size, gives it the effect and writes it as
// one numbered file, or collects it into one animated GIF.
#include "app/convert/ConfirmBox.h"
#include "app/convert/ConversionWindow.h"
#include "app/convert/OutputEffect.h"
#include "app/shell/MainWindow.h"
#include "app/video/AVProbe.h"
#include "app/video/FrameScaler.h"
#include "app/video/FrameSeek.h"

#include "platform/picture/GifAnimation.h"
#include "platform/picture/PictureWriteQueue.h"
#include "platform/picture/Resampler.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QUrl>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <memory>
#include <thread>

namespace {

const QString kOverwrite = QStringLiteral("\ralready exist,overwrite currently file?");

std::int64_t RoundEven(double v) { return std::int64_t(std::nearbyint(v)); }

// Lets pending window messages run once, so the Run and close buttons reach
// their handlers between frames.
void LetMessagesRun() { QCoreApplication::processEvents(); }

// The user's Stop, or the main window going away: either ends the run after
// the picture in hand.
bool StopWanted(const TForm1& f)
{
    if (f.Closing())
        CancelRequested = true;
    return CancelRequested;
}

std::int64_t FrameClock(TForm1& f)
{
    const std::int64_t t = f.probe->FrameTime();
    return t > 0 ? t : f.CurrentPosition;
}

// Positions the video at the first frame at or after `target`.
void SeekForPicture(TForm1& f, std::int64_t target)
{
    f.CurrentPosition = target;
    framory::FrameSeekHooks hooks;
    hooks.afterRead = [&f](bool) { f.CurrentPosition += f.FrameInterval; };
    hooks.goOn = [&f] {
        LetMessagesRun();
        return !StopWanted(f);
    };
    framory::SeekToFrameAt(*f.probe, target, hooks);
}

// Moves the frame on to the first one at or after `target` by decoding
// forward, unless the stream's index shows a key frame past the next few
// frames: decoding from that key frame gives the same pictures with less
// work.
void AdvanceToPicture(TForm1& f, std::int64_t target)
{
    framory::TAVProbe& probe = *f.probe;
    // Pictures closer together than the frames: the frame in hand may
    // already be the first one at or after the next picture's time.
    if (probe.FrameReady() && probe.FrameTime() >= target)
        return;
    const std::int64_t key = probe.KeyFrameAtOrBefore(target);
    if (key >= 0 && key > FrameClock(f) + 2 * std::int64_t(f.FrameInterval)) {
        SeekForPicture(f, target);
        return;
    }
    probe.ReadFrame(-1);
    if (!probe.FrameReady())
        return;
    f.CurrentPosition += f.FrameInterval;
    std::int64_t t = FrameClock(f);
    while (t < target && !StopWanted(f) && probe.FrameReady()) {
        LetMessagesRun();
        probe.ReadFrame(-1);
        f.CurrentPosition += f.FrameInterval;
        t = FrameClock(f);
    }
}

QString FormatKey(bool animated, int index)
{
    static const char* const keys[8] = {"jpg", "bmp", "gif", "tga", "tif", "pcx", "png", "ico"};
    if (animated)
        return QStringLiteral("gif");
    return QLatin1String(keys[(index >= 0 && index <= 7) ? index : 0]);
}

int DigitsOf(std::int32_t n) { return int(QString::number(n).size()); }

} // namespace

void TRUN_FORM::RunConversion()
{
    struct Executing {
        bool& flag;
        explicit Executing(bool& f) : flag(f) { flag = true; }
        ~Executing() { flag = false; }
    } executing(runExecuting_);

    TForm1& f = *Form1;
    // The main window keeps the video open until the run lets go of it.
    TForm1::ProbeUse probeInUse(f);
    lastRun_ = RunFigures{};
    Converting = true;
    // Answers given to an earlier run (or to its closing question) are not
    // this run's.
    sure_ok = sure_yes_all = sure_cancel = false;

    const bool toFolder = RadioButton2->isChecked();
    const QString chosenFolder = Edit1->text();
    if (toFolder && chosenFolder.isEmpty()) {
        framory::AskSure(this, 1, QStringLiteral("          Please select output folder!"));
        Converting = false;
        return;
    }
    // One new level only: missing parents are not made.
    if (toFolder && !QFileInfo(chosenFolder).isDir() && !QDir().mkdir(chosenFolder)) {
        framory::AskSure(this, 1, QStringLiteral("          Error! current path is disabled!"));
        Converting = false;
        return;
    }

    const bool animatedMode = AnimatedMode();
    const int formatIndex = ComboBox1->currentIndex();
    const QString key = FormatKey(animatedMode, formatIndex);
    const bool animatedGif = key == QLatin1String("gif") && formatIndex == 0;

    f.RangeSeconds = double(f.EndTime) / 1000000.0 - double(f.StartTime) / 1000000.0;
    const double ips = f.IPS->value();
    f.ImageCount = std::int32_t(RoundEven(f.RangeSeconds * ips));
    if (f.ImageCount == 0 && f.RangeSeconds > 0 && ips > 0)
        f.ImageCount = 1; // a range shorter than one picture's time still gives one
    f.PictureTime = f.StartTime;

    CancelRequested = false;
    // A gauge of 0..0 would turn into a busy indicator; one step is the least.
    Gauge1->setRange(0, std::max(1, f.ImageCount));
    Gauge1->setValue(0);
    int pictureCounter = 0;
    bool gifCancelled = false; // the user cancelled at the GIF's overwrite question
    int skipped = 0;
    int completed = 0;
    LetMessagesRun();

    const int outWidth = int(std::nearbyint(f.pic_width->value()));
    const int outHeight = int(std::nearbyint(f.pic_height->value()));

    std::unique_ptr<framory::GifAnimation> animation;
    if (animatedGif) {
        const framory::GifQuality quality = RadioButton3->isChecked()   ? framory::GifQuality::Best
                                            : RadioButton4->isChecked() ? framory::GifQuality::General
                                                                        : framory::GifQuality::Good;
        if (quality == framory::GifQuality::Best &&
            double(f.pic_width->value()) * double(f.pic_height->value()) * double(f.ImageCount) > 4000000.0) {
            framory::AskSure(this, 0,
                             QStringLiteral("The large size and best quality need more time\r to "
                                            "conversion.Are you sure to continue?"));
            LetMessagesRun();
            if (sure_cancel) {
                Converting = false;
                return;
            }
        }
        if (quality == framory::GifQuality::General)
            framory::setDefaultReductionDepth(8);
        animation = std::make_unique<framory::GifAnimation>(quality);
    }
    lastRun_.started = true;

    // Numbered pictures are encoded and written on workers, one per core,
    // while the next frames decode; files take their names in counter order
    // and outcomes are counted as they arrive, in that order.
    std::unique_ptr<framory::PictureWriteQueue> writes;
    if (!animatedGif) {
        const std::size_t workers = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 4);
        writes = std::make_unique<framory::PictureWriteQueue>(workers + 1, workers);
    }
    const auto countWrites = [this](const std::vector<framory::PictureWriteQueue::Written>& done) {
        for (const framory::PictureWriteQueue::Written& w : done) {
            if (w.result) {
                ++lastRun_.written;
            } else {
                ++lastRun_.failed;
                lastRun_.lastError = QString::fromLocal8Bit(w.result.error.c_str());
            }
        }
    };

    // folder + base + counter + "." + key
    const QFileInfo video(f.path->text());
    QString folder = toFolder ? chosenFolder : video.absolutePath();
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    QString base = video.fileName();
    if (const qsizetype dot = base.lastIndexOf(QLatin1Char('.')); dot >= 0)
        base.truncate(dot);
    const int digits = DigitsOf(f.ImageCount);
    const std::int64_t step = ips > 0 ? RoundEven(1.0 / ips * 1000000.0) : 0;
    const bool slowRate = ips <= 0.3;
    const framory::ResampleFilter filter = framory::FilterOfIndex(f.ComboBox1->currentIndex());
    framory::PictureComponent& picture = f.save_image;
    framory::TFrameScaler frameScaler;
    const framory::ScalerFilter scalerFilter = framory::scalerFilterOf(filter);

    // The preview's seek leaves the frame after the one at the start time on
    // screen; picture 0 is taken, like every other, from the first frame at
    // or after its time.
    if (f.ImageCount > 0) {
        try {
            SeekForPicture(f, f.StartTime);
        } catch (...) {
            // the first round reports a frame that cannot be had
        }
    }

    for (int r = 0; r < f.ImageCount; ++r) {
        if (StopWanted(f))
            break;
        ++pictureCounter;
        Gauge1->setValue(pictureCounter);
        LetMessagesRun();

        QString name = folder + base;
        if (!animatedGif)
            name += QStringLiteral("%1").arg(r, digits, 10, QLatin1Char('0'));
        name += QLatin1Char('.') + key;
        lastRun_.outputFile = name;

        if (!sure_yes_all && QFileInfo::exists(name)) {
            framory::AskSureAboutFile(this, 2, QFileInfo(name).fileName(), kOverwrite);
            LetMessagesRun();
            if (sure_cancel) {
                ++skipped;
                gifCancelled = animatedGif;
                break;
            }
            if (!sure_ok) {
                ++skipped;
                if (animatedGif)
                    break;
                ++completed; // the same frame serves the next counter
                continue;
            }
            if (animatedGif)
                sure_yes_all = true; // the one file is asked about once
        }

        // Take the frame, bring it to the output size (only when it differs)
        // and give it the effect. A picture that fails here is counted and
        // reported, and the run goes on at the next picture time.
        // A picture whose time lies past what could be read shows the last
        // readable frame again: counted, and said at the end.
        if (!f.probe->FrameReady() && !f.probe->FrameBitmap().isEmpty())
            ++lastRun_.repeated, lastRun_.repeatedFrom = f.probe->FrameBitmapTime();
        QString failure;
        try {
            // An animation's pictures come straight from the decoder's
            // pixels at the output size, in one scaling pass.
            framory::Bitmap scaled;
            if (animatedGif &&
                frameScaler.ScaleInto(*f.probe, outWidth, outHeight, scalerFilter.flags, scalerFilter.param, scaled)) {
                picture.setBitmap(std::move(scaled));
            } else if (const framory::Bitmap& frame = f.probe->FrameBitmap(); frame.isEmpty()) {
                throw std::runtime_error("no frame could be decoded");
            } else if (f.VideoWidth != f.pic_width->value() || f.VideoHeight != f.pic_height->value()) {
                picture.setBitmap(framory::resample(frame, outWidth, outHeight, filter));
            } else {
                if (writes)
                    picture.setBitmap(writes->takeSpareBitmap()); // storage the copy can reuse
                picture.setBitmap(frame);
            }
            framory::ApplyOutputEffect(picture, f.Label11->text());
        } catch (const std::exception& e) {
            failure = QString::fromLocal8Bit(e.what());
        }
        LetMessagesRun();

        if (failure.isEmpty()) {
            if (animatedGif) {
                bool ok = false;
                int delay = ani_delay->text().toInt(&ok);
                if (!ok)
                    delay = 50;
                try {
                    animation->addFrame(picture.bitmap(), delay);
                } catch (const std::exception& e) {
                    failure = QString::fromLocal8Bit(e.what());
                }
            } else {
                framory::SaveParams& p = picture.params();
                const QString ext = key;
                if (ext == QLatin1String("jpg")) {
                    p.jpegQuality = jpeg_quality->value();
                    if (p.exifMake.empty()) {
                        p.exifMake = "Kiv";
                        p.exifModel = "Quib Digital Studio";
                        p.exifSoftware = "Loopwick";
                        p.hasExif = true;
                    }
                } else if (ext == QLatin1String("bmp")) {
                    if (bmp_bw->isChecked() || bmp_bw1->isChecked()) {
                        framory::setDefaultReductionDepth(1);
                        picture.reduceToMonochrome(bmp_bw->isChecked() ? framory::Dither::Nearest
                                                                       : framory::Dither::Stucki);
                        p.bitsPerSample = 1, p.samplesPerPixel = 1;
                    } else if (bmp_16->isChecked()) {
                        p.bitsPerSample = 4, p.samplesPerPixel = 1;
                    } else if (bmp_256->isChecked()) {
                        p.bitsPerSample = 8, p.samplesPerPixel = 1;
                    } else {
                        p.bitsPerSample = 8, p.samplesPerPixel = 3;
                    }
                } else if (ext == QLatin1String("tga")) {
                    if (tga_bw->isChecked())
                        p.bitsPerSample = 1, p.samplesPerPixel = 1;
                    else if (tga_256->isChecked())
                        p.bitsPerSample = 8, p.samplesPerPixel = 1;
                    else
                        p.bitsPerSample = 8, p.samplesPerPixel = 3;
                    p.targaRle = tga_comession->isChecked();
                } else if (ext == QLatin1String("tif")) {
                    if (TIF_BW->isChecked())
                        p.bitsPerSample = 1, p.samplesPerPixel = 1;
                    else if (TIF_256->isChecked())
                        p.bitsPerSample = 8, p.samplesPerPixel = 1;
                    else
                        p.bitsPerSample = 8, p.samplesPerPixel = 3;
                    switch (TIF_COMBOBOX1->currentIndex()) {
                    case 1: p.tiffCompression = framory::TiffCompression::Lzw; break;
                    case 2:
                        p.tiffCompression = framory::TiffCompression::Jpeg;
                        p.tiffJpegQuality = 90;
                        break;
                    case 3: p.tiffCompression = framory::TiffCompression::Zip; break;
                    default: p.tiffCompression = framory::TiffCompression::None; break;
                    }
                } else if (ext == QLatin1String("ico")) {
                    p.iconSize = ico_size_16->isChecked() ? 16 : ico_size_64->isChecked() ? 64 : 32;
                    if (ico_16->isChecked())
                        p.iconBitCount = 4, p.bitsPerSample = 4, p.samplesPerPixel = 1;
                    else if (ico_32->isChecked())
                        p.iconBitCount = 32, p.bitsPerSample = 8, p.samplesPerPixel = 3;
                    else
                        p.iconBitCount = 8, p.bitsPerSample = 8, p.samplesPerPixel = 1;
                    if (ico_tc->isChecked()) {
                        const framory::PaletteEntry c = IconColour.rgb() & 0xFFFFFF;
                        picture.setTransparentColors(c, c, 0);
                    }
                } else { // still GIF, PCX, PNG: a palette of at most 256 colours
                    p.bitsPerSample = 8, p.samplesPerPixel = 1;
                }
                // The window keeps answering (Stop included) while the
                // worker makes room.
                while (!writes->waitForRoom(std::chrono::milliseconds(20)))
                    LetMessagesRun();
                // The picture goes to the workers whole; what stays is the
                // save parameters, which carry on to the next picture.
                const framory::SaveParams kept = picture.params();
                writes->submit(std::move(picture), QFile::encodeName(name).toStdString());
                picture = framory::PictureComponent{};
                picture.params() = kept;
            }
        }
        if (writes)
            countWrites(writes->takeFinished());
        if (!failure.isEmpty()) {
            if (writes)
                countWrites(writes->waitAll()); // earlier pictures' outcomes come first
            ++lastRun_.failed;
            lastRun_.lastError = failure;
        }

        // Advance to the next picture time.
        bool leave = false;
        try {
            f.PictureTime += step;
            std::int64_t t = FrameClock(f);
            if (f.EndTime < t || f.PictureTime > f.EndTime) {
                leave = true;
            } else if (slowRate) {
                SeekForPicture(f, f.PictureTime);
            } else {
                AdvanceToPicture(f, f.PictureTime);
            }
        } catch (...) {
            leave = true;
        }
        if (leave || StopWanted(f))
            break;
        ++completed;
    }

    // Every picture taken is written, a stopped run's included, before the
    // run reports.
    if (writes)
        countWrites(writes->waitAll());

    lastRun_.skipped = skipped;
    const auto reportFailures = [this] {
        // Pictures that could not be written are never passed over in silence.
        if (lastRun_.failed == 0)
            return;
        LetMessagesRun();
        framory::AskSure(this, 1,
                         QStringLiteral("   %1 of the pictures could not be written!\r   %2")
                             .arg(lastRun_.failed)
                             .arg(lastRun_.lastError));
    };
    if (CancelRequested) {
        lastRun_.stopped = true;
        // a stopped run still owes the news of pictures it could not write
        reportFailures();
        lastRun_.completed = true;
        Converting = false;
        return;
    }
    setEnabled(false);

    if (animatedGif && skipped == 0 && lastRun_.failed < pictureCounter && animation->frameCount() > 0) {
        const int frames = animation->frameCount();
        Gauge1->setRange(0, std::max(1, frames - 1));
        Gauge1->setValue(0);
        LetMessagesRun();
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        animation->setProgress([this](int index, int) {
            Gauge1->setValue(index);
            LetMessagesRun();
        });
        const framory::SaveResult saved = animation->save(QFile::encodeName(lastRun_.outputFile).toStdString());
        QGuiApplication::restoreOverrideCursor();
        if (saved) {
            lastRun_.written = frames;
        } else {
            // the whole animation is lost: every picture in it counts as failed
            lastRun_.failed += frames;
            lastRun_.lastError = QString::fromLocal8Bit(saved.error.c_str());
        }
    }
    animation.reset();

    if (gifCancelled) {
        LetMessagesRun();
        Converting = false;
        setEnabled(true);
        lastRun_.completed = true;
        return;
    }

    reportFailures();
    if (lastRun_.repeated > 0) {
        LetMessagesRun();
        framory::AskSure(this, 1,
                         QStringLiteral("   %1 of the pictures repeat the last readable frame:\r   the video "
                                        "could not be read past %2.")
                             .arg(lastRun_.repeated)
                             .arg(TForm1::TimeText(std::max<std::int64_t>(0, lastRun_.repeatedFrom),
                                                   QStringLiteral("hh:mm:ss:zzz"))));
    }
    if (lastRun_.written == 0 && lastRun_.failed == 0 && skipped > 0) {
        // every existing file was kept: there is nothing new to open
        LetMessagesRun();
        framory::AskSure(this, 1, QStringLiteral("   Nothing was written: the existing files were kept."));
    } else if (lastRun_.written > 0 && skipped != completed) {
        LetMessagesRun();
        framory::AskSure(this, 0,
                         QStringLiteral("                 Generation process finish!\r         Do you want to "
                                        "open destination folder?"));
        if (sure_ok)
            TForm1::OpenWithShell(
                QUrl::fromLocalFile(QFileInfo(lastRun_.outputFile).absolutePath() + QLatin1Char('/')));
    }
    LetMessagesRun();
    setEnabled(true);
    Converting = false;
    lastRun_.completed = true;
}

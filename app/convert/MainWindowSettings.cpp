/*
 * Copies a run's inputs out of the main window's controls and fields into a plain settings value,
 * and copies the run's results back afterwards. The engine works on that value, so changes made to
 * the controls during a run do not reach it. Frame position and save parameters make the round
 * trip: taken at the start, advanced or changed by the run, then stored again for whatever uses
 * the window next.
 */
#include "app/convert/MainWindowSettings.h"

#include "app/engine/OutputEffect.h"
#include "app/preview/MainWindow.h"
#include "app/video/PictureCount.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>

namespace framory {

ConversionSettings SettingsFromMainWindow(const TForm1& f)
{
    ConversionSettings s;
    s.video = f.path->text();
    s.startUs = f.StartTime;
    s.endUs = f.EndTime;
    s.picturesPerSecond = f.IPS->value();
    s.width = f.pic_width->value();
    s.height = f.pic_height->value();
    s.videoWidth = f.VideoWidth;
    s.videoHeight = f.VideoHeight;
    s.filter = FilterOfIndex(f.ComboBox1->currentIndex());
    s.effect = f.State().effect;
    // Anything but a checked RadioButton1 means one animated GIF instead of numbered pictures.
    s.animatedGif = !f.RadioButton1->isChecked();
    s.saveParams = f.save_image.params();
    s.positionUs = f.CurrentPosition;
    s.frameIntervalUs = f.FrameInterval;
    return s;
}

void HandBackToMainWindow(TForm1& f, const ConversionSettings& settings, const ConversionResult& result)
{
    f.RangeSeconds = RangeSecondsOf(settings.startUs, settings.endUs);
    // The engine counts interval pictures before it asks about a long animation, so a declined run
    // still brings its total here. For scenes and key frames the total is then 0, and the label
    // below is left alone.
    f.ImageCount = result.total;
    // Scenes and key frames are counted as they are found: the total shows
    // what the run found.
    if (settings.picturesAt != PicturesAt::Interval && result.loopReached) {
        f.total_info->setText(QStringLiteral("Total:%1 Frames.").arg(result.total));
        f.total_info->adjustSize();
    }
    f.PictureTime = result.pictureTimeUs;
    f.CurrentPosition = result.positionUs;
    f.save_image.params() = result.saveParams;
}

} // namespace framory

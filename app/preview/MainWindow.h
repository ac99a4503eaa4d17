#pragma once
// The main window: a borderless 790 x 530 window painted by one skin picture,
// with its own title-bar buttons, the player area, the information panel and
// the conversion settings. It owns the controls (MainControls), what is known
// of the open video (VideoState) and one object per area of the window, and
// binds each control to its area: the player (Playback.h), the timeline and
// its markers (Timeline.h), the time fields (RangeFields.h), the output size
// (OutputSettings.h), the opening (OpenVideo.h) and the capture (Capture.h).
// The areas use the state and the controls (and the window only as a
// QWidget, for its cursor and as the parent of their messages), never TForm1.
#include "app/preview/Capture.h"
#include "app/preview/EffectsWindow.h"
#include "app/preview/FrameRendering.h"
#include "app/preview/MainControls.h"
#include "app/preview/OpenVideo.h"
#include "app/preview/OutputSettings.h"
#include "app/preview/Playback.h"
#include "app/preview/RangeFields.h"
#include "app/preview/RangeView.h"
#include "app/preview/Timeline.h"
#include "app/preview/VideoState.h"
#include "platform/bitmap/Bitmap.h"
#include "platform/picture/PictureComponent.h"

#include <QEvent>
#include <QImage>
#include <QString>
#include <QWidget>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

class QMimeData;
class QUrl;

namespace framory {
class TAVProbe;
} // namespace framory

class TForm1 : public QWidget, public EffectsHost, public framory::MainControls {
public:
    TForm1();
    ~TForm1() override;

    framory::VideoState& State() { return state_; }
    const framory::VideoState& State() const { return state_; }

private:
    // ---- what the window knows, and its areas (before everything that
    // refers to them)
    framory::VideoState state_;

public:
    QString ProgramFolder; // folder of the executable, ending in a separator

private:
    framory::RangeView range_{*this, state_};
    framory::Player player_{*this, state_, range_};
    framory::Timeline timeline_{*this, *this, state_, range_, player_};
    framory::RangeFields rangeFields_{*this, *this, state_, range_, player_};
    framory::OutputSize outputSize_{*this, state_};
    framory::VideoOpener opener_{*this, ProgramFolder, *this, state_, range_, player_, outputSize_};

public:
    // ---- the state by its earlier names, for the conversion run, the
    // command line converter and the tests that still read them here
    std::int64_t& TotalFrames = state_.TotalFrames;
    std::int64_t& FrameRate = state_.FrameRate;
    std::int64_t& VideoDuration = state_.VideoDuration;
    std::int32_t& VideoWidth = state_.VideoWidth;
    std::int32_t& VideoHeight = state_.VideoHeight;
    std::int64_t& FrameInterval = state_.FrameInterval;
    std::int64_t& StartTime = state_.StartTime;
    std::int64_t& EndTime = state_.EndTime;
    std::int64_t& TimelineFrame = state_.TimelineFrame;
    std::int64_t& CurrentPosition = state_.CurrentPosition;
    double& RangeSeconds = state_.RangeSeconds;
    std::int32_t& ImageCount = state_.ImageCount;
    std::int64_t& PictureTime = state_.PictureTime;
    bool& Paused = state_.Paused;
    bool& StopRequested = state_.StopRequested;
    bool& FieldsUpdating = state_.FieldsUpdating;
    bool& MarkerDragging = timeline_.MarkerDragging;
    std::int32_t& DragLastX = timeline_.DragLastX;
    bool& ProportionLocked = outputSize_.ProportionLocked;
    std::unique_ptr<framory::TAVProbe>& probe = state_.probe;
    framory::Bitmap& FrameCopy = state_.FrameCopy;
    static inline std::chrono::milliseconds& FrameCountWait = framory::VideoOpener::FrameCountWait;

    // Every output picture is resampled, given its effect and written through
    // it; its save parameters carry over from one run to the next capture.
    framory::PictureComponent save_image;

    // ---- small routines (the range view's and the state's)
    static QString TimeText(std::int64_t t, const QString& pattern) { return framory::RangeView::TimeText(t, pattern); }
    static QString FormatRatio(double value) { return framory::RangeView::FormatRatio(value); }
    void ShowTimeInFields(std::int64_t t, QLineEdit* hours, QLineEdit* minutes, QLineEdit* seconds)
    {
        range_.ShowTimeInFields(t, hours, minutes, seconds);
    }
    void UpdateImageCount() { range_.UpdateImageCount(); }
    void ShowWorkArea() { range_.ShowWorkArea(); }
    std::int32_t MarkerLeft(std::int64_t frame) const { return range_.MarkerLeft(frame); }
    void PlaceWorkBar() { range_.PlaceWorkBar(); }
    std::int64_t FrameOfTime(std::int64_t t) const { return state_.FrameOfTime(t); }
    std::int64_t TimeOfFrame(std::int64_t f) const { return state_.TimeOfFrame(f); }

    // ---- handlers of the frame
    void FormCreate();
    void FormShow();
    void FormCloseQuery();
    void FormKeyDown(int key);
    void FormKeyUp(int key);
    void MIN_BUTTONClick();
    void EXIT_BUTTONClick();
    void HELP_BUTTONClick();
    void HOME_BUTTONClick();
    void EMAIL_BUTTONClick();
    void ABOUT_BUTTONClick();
    void KivButton1Click();
    // As the effects window's host.
    QWidget* DockWindow() override { return this; }
    void NameEffect(int effect) override;
    void ShowEffectOnFrame() override;
    void EffectsClosed() override;
    void displayClick();
    void WMMove();

    // ---- the video's handlers, each passed on to its area
    void OPEN_BUTTONClick();
    // Opens a video named outside the Open dialog (the command line, a drop)
    // the way the Open button opens the one chosen in the dialog; does
    // nothing while an opening is under way.
    void OpenVideoFile(const QString& fileName);
    static QString DroppedFile(const QMimeData* data) { return framory::VideoOpener::DroppedFile(data); }
    void ShowNextFrame() { player_.ShowNextFrame(); }
    void ShowFrameRead() { player_.ShowFrameRead(); }
    void CheckBox5Click();
    void PaintBox1Paint(QPainter& canvas);
    void PLAY_BUTTONClick();
    void PAUSE_BUTTONClick();
    // Binds the controls, Timer1 and the marker drags to their handlers.
    void ConnectVideoHandlers();
    static void Delay(int ms) { framory::Player::Delay(ms); }
    bool SeekToTime(std::int64_t target) { return player_.SeekToTime(target); }
    std::int64_t PlayPosition() const { return player_.PlayPosition(); }
    static QRect FitRect(const QRect& source, const QRect& target) { return framory::FitRect(source, target); }
    // Fits bitmap into the canvas with black borders and the chosen effect.
    void RenderFrame(QImage& canvas, framory::Bitmap& bitmap) { framory::RenderFrame(canvas, bitmap, state_.effect); }
    void RenderFrameCopy() { framory::ShowFrameCopy(*this, state_); }
    void STOP_BUTTONClick();
    void PREV_BUTTONClick();
    void NEXT_BUTTONClick();
    void Timer1Timer();
    void PaintBox1MouseDown(int x);
    void SpeedButton1Click();
    void SpeedButton2Click();
    void SH_EDITChange();
    void SM_EDITChange();
    void SS_EDITChange();
    void EH_EDITChange();
    void EM_EDITChange();
    void ES_EDITChange();
    void ComboBox2Change();
    void pic_widthChange();
    void pic_heightChange();
    void pic_widthEditKeyDown();
    void IPSChange();
    void RadioButton1Click();
    void RUN_BUTTONClick();
    // The conversion side, attached by the program start: the output mode
    // chosen with the radio buttons (true: one animated GIF), and the Run
    // button once the range's start is on screen. Unset, both do nothing.
    std::function<void(bool animatedGif)> OutputModeChosen;
    std::function<void()> ShowConversion;

    // ---- capture
    void CAP_BUTTONClick();

    // Long loops that use the probe hold one of these, so that closing the
    // window in the middle of them releases the probe only once they end.
    class ProbeUse : public framory::VideoState::ProbeUse {
    public:
        explicit ProbeUse(TForm1& form) : framory::VideoState::ProbeUse(form.state_) {}
    };
    bool Closing() const { return state_.Closing(); }

    // Opens addresses and files through the desktop; replaceable in tests.
    // The same as framory::OpenWithShell, which the about box uses too.
    static std::function<void(const QUrl&)>& OpenWithShell;
    // Shows a help file in the help window; replaceable in tests.
    static std::function<void(const QString&)> ShowHelpFile;

    // The web address the Home button and the e-mail the Email button use.
    QString HomeAddress;
    QString MailAddress;

protected:
    void showEvent(QShowEvent*) override;
    void closeEvent(QCloseEvent*) override;
    void moveEvent(QMoveEvent*) override;
    void changeEvent(QEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private:
    // Space and a click on the picture: Play when paused, Pause when playing.
    void PlayOrPause();
    // The effects window was open when the main window was minimised.
    bool effectsAwayWhileMinimised_ = false;
};

extern TForm1* Form1;

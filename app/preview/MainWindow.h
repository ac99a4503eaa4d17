#pragma once
// The main window: a borderless 790 x 530 window painted by one skin picture,
// with its own title-bar buttons, the player area, the information panel and
// the conversion settings. It owns the video probe and the state every other
// part of the main program reads (range, rate, size, video facts, flags).
// The frame lives here; its video handlers live in app/preview.
#include "app/preview/EffectsWindow.h"
#include "app/shell/KivButton.h"
#include "app/shell/WindowLook.h"
#include "platform/bitmap/Bitmap.h"
#include "platform/picture/PictureComponent.h"

#include <QEvent>
#include <QImage>
#include <QString>
#include <QTimer>
#include <QVector>
#include <QWidget>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFileDialog;
class QFrame;
class QLabel;
class QLineEdit;
class QMimeData;
class QRadioButton;
class QSpinBox;
class QToolButton;
class QUrl;

namespace framory {
class TAVProbe;
struct VideoFacts;
} // namespace framory

// The player's picture: a 478 x 318 canvas that frames are drawn onto.
class TDisplay : public QWidget {
public:
    explicit TDisplay(QWidget* parent);
    QImage& Canvas() { return canvas_; }
    std::function<void()> OnClick;

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    QImage canvas_;
};

// The timeline strip; its painting comes from the window.
class TPaintBox : public QWidget {
public:
    explicit TPaintBox(QWidget* parent) : QWidget(parent) {}
    std::function<void(QPainter&)> OnPaint;
    std::function<void(QMouseEvent*)> OnMouseDown;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
};

class TForm1 : public QWidget, public EffectsHost {
public:
    TForm1();
    ~TForm1() override;

    // ---- controls (names of the window design)
    TSkinImage* MAIN_IMAGE;
    TKivButton* OPEN_BUTTON;
    QLineEdit* path;
    QFrame* Panel3;
    TDisplay* display;
    TKivButton* PLAY_BUTTON;
    TKivButton* PAUSE_BUTTON;
    TKivButton* STOP_BUTTON;
    TKivButton* PREV_BUTTON;
    TKivButton* NEXT_BUTTON;
    TKivButton* CAP_BUTTON;
    TPaintBox* PaintBox1;
    TSkinImage* Image1;     // timeline background (hidden source)
    TSkinImage* Image2;     // one column of the timeline's fill (hidden source)
    TSkinImage* work_image; // bar between the range markers
    QWidget* Panel1;        // start marker
    TSkinImage* Image3;
    QWidget* Panel2; // end marker
    TSkinImage* Image4;
    QToolButton* SpeedButton1;
    QLineEdit* SH_EDIT;
    QLineEdit* SM_EDIT;
    QLineEdit* SS_EDIT;
    QToolButton* SpeedButton2;
    QLineEdit* EH_EDIT;
    QLineEdit* EM_EDIT;
    QLineEdit* ES_EDIT;
    QLabel* Label1;
    QLabel* duration_info;
    QLabel* Label2;
    QLabel* frame_info;
    QLabel* Label4;
    QLabel* size_info;
    QLabel* Label5;
    QLabel* fps_info;
    QLabel* Label3;
    QLabel* aspect_info;
    QLabel* Label10;
    QLabel* work_info;
    QLabel* Label44;
    QComboBox* ComboBox2;
    QLabel* Label14;
    QSpinBox* pic_width;
    QLabel* Label15;
    QSpinBox* pic_height;
    QCheckBox* CheckBox5;
    QLabel* Label18;
    QComboBox* ComboBox1;
    QDoubleSpinBox* IPS;
    QLabel* Label6;
    QLabel* total_info;
    QRadioButton* RadioButton1;
    QRadioButton* RadioButton2;
    QFrame* Bevel1;
    TSkinImage* effects_Image;
    QLabel* Label11;
    TKivButton* KivButton1;
    TKivButton* RUN_BUTTON;
    TKivButton* HELP_BUTTON;
    TKivButton* ABOUT_BUTTON;
    TKivButton* HOME_BUTTON;
    TKivButton* EMAIL_BUTTON;
    TKivButton* MIN_BUTTON;
    TKivButton* EXIT_BUTTON;
    TSkinImage* main_button3;   // grid of 75 x 29 answer-button faces (hidden)
    TSkinImage* Image5;         // scratch picture (hidden)
    QVector<QImage> ImageList1; // effect icons, 32 x 32
    QFileDialog* OpenDialog1;
    QTimer Timer1;

    // ---- state shared with the rest of the main program
    QString ProgramFolder; // folder of the executable, ending in a separator
    std::int64_t TotalFrames = 0;
    std::int64_t FrameRate = 0;
    std::int64_t VideoDuration = 0;
    std::int32_t VideoWidth = 0;
    std::int32_t VideoHeight = 0;
    std::int64_t FrameInterval = 0;
    std::int64_t StartTime = 0;
    std::int64_t EndTime = 0;
    std::int64_t TimelineFrame = 0;
    std::int64_t CurrentPosition = 0;
    double RangeSeconds = 0;
    std::int32_t ImageCount = 0;
    double SizeRatio = 0.0;
    bool ProportionLocked = true;
    bool Paused = true;
    bool StopRequested = false;
    bool FieldsUpdating = false;
    bool MarkerDragging = false;
    std::int32_t DragLastX = 0;
    std::int64_t PictureTime = 0;

    // ---- objects owned by the window
    std::unique_ptr<framory::TAVProbe> probe;
    framory::Bitmap FrameCopy;
    // Every output picture is resampled, given its effect and written through
    // it; its save parameters carry over from one run to the next capture.
    framory::PictureComponent save_image;
    QImage TimelineBitmap;

    // ---- small routines
    static QString TimeText(std::int64_t t, const QString& pattern);
    // "#.##": at most two decimals, no trailing zeros, no leading zero.
    static QString FormatRatio(double value);
    void ShowTimeInFields(std::int64_t t, QLineEdit* hours, QLineEdit* minutes, QLineEdit* seconds);
    void UpdateImageCount();
    void ShowWorkArea();
    std::int32_t MarkerLeft(std::int64_t frame) const;
    void PlaceWorkBar();
    std::int64_t FrameOfTime(std::int64_t t) const;
    std::int64_t TimeOfFrame(std::int64_t f) const;

    // ---- handlers of the frame
    void FormCreate();
    void FormShow();
    void FormCloseQuery();
    void FormKeyDown(int key);
    void FormKeyUp(int key);
    void MAIN_IMAGEMouseDown();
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

    // ---- video handlers (app/preview)
    void OPEN_BUTTONClick();
    // Opens a video named outside the Open dialog (the command line, a drop)
    // the way the Open button opens the one chosen in the dialog; does
    // nothing while an opening is under way.
    void OpenVideoFile(const QString& fileName);
    // The local file a drag carries, if it carries one the window takes.
    static QString DroppedFile(const QMimeData* data);
    void ShowNextFrame();
    // Shows the frame the probe has just read, as ShowNextFrame does after
    // its read.
    void ShowFrameRead();
    void CheckBox5Click();
    void PaintBox1Paint(QPainter& canvas);
    void PLAY_BUTTONClick();
    void PAUSE_BUTTONClick();
    // Binds the player, timeline, range and settings controls, Timer1 and the
    // marker drags to the handlers below.
    void ConnectVideoHandlers();
    void Delay(int ms);
    bool SeekToTime(std::int64_t target);
    std::int64_t PlayPosition() const;
    // The largest rectangle of the source's proportions centred in the target.
    static QRect FitRect(const QRect& source, const QRect& target);
    // Fits bitmap into the canvas with black borders and the current effect;
    // bitmap is scaled and changed in place.
    void RenderFrame(QImage& canvas, framory::Bitmap& bitmap);
    // Shows FrameCopy on the display through RenderFrame.
    void RenderFrameCopy();
    void STOP_BUTTONClick();
    void PREV_BUTTONClick();
    void NEXT_BUTTONClick();
    void Timer1Timer();
    void PaintBox1MouseDown(int x);
    // The application-wide mouse filter behind the marker drags; never
    // consumes an event.
    void MarkerHook(QObject* watched, QEvent* event);
    void DropMarker(bool endMarker);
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
    class ProbeUse {
    public:
        explicit ProbeUse(TForm1& form);
        ~ProbeUse();
        ProbeUse(const ProbeUse&) = delete;
        ProbeUse& operator=(const ProbeUse&) = delete;

    private:
        TForm1& form_;
    };
    bool Closing() const { return closing_; }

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
    void BeginOpening();
    void EndOpening();
    // The Open button enabled and the cursors back, for the next opening.
    void ReadyForNextOpening();
    // The steps of an opening; a refusal before the probe changes leaves the
    // open video as it was, a failure after it (an exception) forgets it.
    void LoadVideo(const QString& fileName);
    bool LoadLibrariesForOpening();
    bool TakeVideoFile(const QString& fileName, const QString& previousPath, framory::VideoFacts& facts);
    void TakeVideoFacts(const framory::VideoFacts& facts);
    void ShowVideoFacts(const framory::VideoFacts& facts);
    void ShowWholeRange();
    void ForgetFailedVideo();
    bool TakesDrop(const QMimeData* data) const;
    // The controls, one group of the window at a time (CreateControls calls
    // them in stacking order).
    void CreateControls();
    void CreateVideoFileControls();
    void CreatePlayerControls();
    void CreateTimelineControls();
    void CreateRangeControls();
    void CreateInformationPanel();
    void CreateResizeControls();
    void CreateRateAndModeControls();
    void CreateEffectControls();
    void CreateWindowButtons();
    void CreateHiddenSources();
    void CreateOpenDialog();
    // Space and a click on the picture: Play when paused, Pause when playing.
    void PlayOrPause();
    // The time t in the start fields and on the timeline, the end time in the
    // end fields (stepping back, and the clock while playing).
    void ShowPlayPosition(std::int64_t t);
    void ReleaseOwnedObjects();
    int probeUsers_ = 0;
    bool closing_ = false;
    // The effects window was open when the main window was minimised.
    bool effectsAwayWhileMinimised_ = false;

    // ---- the frame count (app/preview/OpenVideo.cpp)
public:
    // How long an opening waits for the counted frames before it shows the
    // estimate, marked "≈", and lets the count finish on its own.
    static inline std::chrono::milliseconds FrameCountWait{300};

private:
    // Counts the frames of the video just opened on a thread of its own;
    // facts take the count when it came within FrameCountWait.
    void CountFrames(const QString& fileName, framory::VideoFacts& facts);
    void ShowFrameCount(std::int64_t frames);
    // Ends the count under way: another video opens, or the window closes.
    void StopFrameCount();
    std::jthread frameCounter_;
    std::uint64_t countedOpening_ = 0;
    // the open video's own frame rate, which a count that agrees with it shows
    double nominalFrameRate_ = 0;
    QString nominalRateText_;
};

extern TForm1* Form1;

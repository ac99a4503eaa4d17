#pragma once
// The conversion window: destination, file format and its options, progress
// and the Run button. The Run button's handler reads the settings from this
// window and the main window once, and runs the conversion engine with this
// window as its host (gauge, questions, Stop).
#include "app/engine/ConversionEngine.h"
#include "app/shell/KivButton.h"
#include "app/shell/WindowLook.h"

#include <QColor>
#include <QDialog>
#include <QPointer>
#include <QWindow>
#include <QString>

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QRadioButton;
class QSlider;
class QWidget;

class TRUN_FORM : public QDialog {
public:
    TRUN_FORM();
    ~TRUN_FORM() override;

    TSkinImage* Image1;
    TKivButton* KivButton2; // close
    QLabel* Label1;
    QRadioButton* RadioButton1;
    QRadioButton* RadioButton2;
    QLineEdit* Edit1;
    TKivButton* openfolderbutton;
    TSkinImage* MAIN_BUTTON5; // the folder button's strip (hidden)
    QLabel* Label2;
    QLabel* Label3;
    QComboBox* ComboBox1;
    QGroupBox* jpeg_setup;
    QGroupBox* bmp_setup;
    QGroupBox* tga_setup;
    QGroupBox* gif_setup;
    QGroupBox* TIF_SETUP;
    QGroupBox* ICO_SETUP;
    QLabel* Label4;
    QProgressBar* Gauge1;
    TKivButton* KivButton1; // Run / stop

    // jpeg_setup
    QLabel* Label5;
    QLabel* Label6;
    QLabel* Label7;
    QLabel* Label8;
    QSlider* jpeg_quality;
    // bmp_setup
    QRadioButton* bmp_bw;
    QRadioButton* bmp_bw1;
    QRadioButton* bmp_16;
    QRadioButton* bmp_256;
    QRadioButton* bmp_24;
    // tga_setup
    QRadioButton* tga_bw;
    QRadioButton* tga_256;
    QRadioButton* tga_24;
    QCheckBox* tga_comession;
    // gif_setup
    QLabel* Label12;
    QComboBox* ani_delay1;
    QLineEdit* ani_delay;
    QLabel* Label13;
    QRadioButton* RadioButton3; // Best
    QRadioButton* RadioButton4; // General
    QRadioButton* RadioButton5; // Good
    // TIF_SETUP
    QLabel* Label9;
    QComboBox* TIF_COMBOBOX1;
    QRadioButton* TIF_BW;
    QRadioButton* TIF_256;
    QRadioButton* TIF_24;
    // ICO_SETUP
    QCheckBox* ico_tc;
    QFrame* ico_c;
    QWidget* ico_size_panel;
    QLabel* Label10;
    QRadioButton* ico_size_16;
    QRadioButton* ico_size_32;
    QRadioButton* ico_size_64;
    QWidget* ico_colour_panel;
    QLabel* Label11;
    QRadioButton* ico_16;
    QRadioButton* ico_256;
    QRadioButton* ico_32;

    // Which frames become pictures (every interval, each new scene, key
    // frames only) and whether pictures that show nothing new are left out.
    QLabel* PicturesAtLabel;
    QComboBox* PicturesAt;
    QCheckBox* SkipRepeats;

    // The transparent colour of icons (the swatch's colour) and the colour the
    // colour dialog starts from (its last confirmed choice).
    QColor IconColour{Qt::white};
    QColor ColorDialog1Colour{Qt::black};

    // A run is in progress: set by the run at its start, true until it
    // returns (cleared when the window is activated while no run executes).
    bool Converting = false;
    // The user asked the running run to stop.
    bool CancelRequested = false;

    // False for a run driven from the command line (framory-convert): the
    // destination and the format of that run are not the user's choices in
    // the window, and are not stored.
    bool RemembersSettings = true;

    // True while RunConversion executes (also across the boxes it shows).
    bool RunExecuting() const { return runExecuting_; }

    // Fills the format list for the main window's output mode.
    void FillFormatList(bool animatedGif);
    // Stores the destination and the serial format in the user's Setup.ini.
    void RememberSettings();
    bool AnimatedMode() const;

    void FormCreate();
    void FormShow();
    void FormActivate();
    void RadioButton1Click();
    void RadioButton2Click();
    void Edit1Click();
    void openfolderbuttonClick();
    void ComboBox1Change();
    void jpeg_qualityChange();
    void ani_delay1Select();
    // false: the key is dropped.
    static bool ani_delayKeyPress(QChar key);
    void ico_cMouseDown();
    void KivButton1Click();
    void KivButton2Click();
    void RunConversion();

    QString SetupIniPath() const;

    // The folder browse dialog and the colour dialog; replaceable so that
    // automated runs answer them. The folder dialog returns the chosen path
    // or an empty text when cancelled; the colour dialog an invalid colour.
    static std::function<QString(QWidget* parent, const QString& start)> BrowseForFolder;
    static std::function<QColor(QWidget* parent, const QColor& start)> ChooseColour;

    // Figures of the last run, for whoever watches it from outside.
    struct RunFigures {
        int written = 0;
        int failed = 0;
        int skipped = 0;
        bool started = false;   // the picture loop was reached
        bool stopped = false;   // the user stopped it
        bool completed = false; // it ran to its end (stopped or not)
        QString lastError;
        QString outputFile; // the last output file name
        // pictures past the end of the readable data, which repeat the last
        // frame read, and that frame's time
        int repeated = 0;
        std::int64_t repeatedFrom = -1;
    };
    const RunFigures& LastRun() const { return lastRun_; }

    // Esc and the window's close request: during a run they stop it, as the
    // close button does; the window closes when the run has ended.
    void reject() override;

protected:
    void showEvent(QShowEvent*) override;
    void changeEvent(QEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateDestinationControls();
    void CreateFormatControls();
    void CreateProgressControls();
    void CreateOptionGroups();
    void CreateJpegSetup();
    void CreateBmpSetup();
    void CreateTgaSetup();
    void CreateGifSetup();
    void CreateTifSetup();
    void CreateIcoSetup();
    void PaintIconSwatch();

    // The steps of RunConversion around the engine's run: the destination
    // checked, the settings read once, the engine run with this window as
    // its host (WindowHost), the end reported.
    class WindowHost;
    bool DestinationReady(QString& folder);
    framory::ConversionSettings SettingsFromWindows(const QString& folder) const;
    framory::FormatOptions OptionsFromControls() const;
    void KeepFigures(const framory::ConversionResult& result);
    void ReportRun(const framory::ConversionResult& result);
    void ReportFailures();

    bool runExecuting_ = false;
    RunFigures lastRun_;
    // The window that had the keyboard before the current one: none when the
    // user comes back from another program.
    QPointer<QWindow> lastFocusWindow_;
};

extern TRUN_FORM* RUN_FORM;

class TForm1;

namespace framory {

// Gives the main window's output mode and Run button to the conversion
// window (RUN_FORM, whichever is current when they are used).
void AttachRunButton(TForm1& form);

// The formats of numbered pictures, one row each in the order of the format
// list: what the list shows, the file suffix and the option group the window
// shows for it. The list, the option groups, the settings file's format
// number and the runs all read this one table (SerialFormats.cpp); how the
// options set a picture's save parameters is the engine's
// (app/engine/FormatOptions.h).
struct SerialFormat {
    const char* listText; // entry of the format list
    const char* key;      // file name suffix, without the dot
    // the window's option group for the format; none for a format whose
    // pictures always take a palette of at most 256 colours
    QGroupBox* TRUN_FORM::*options;
};

// Every format, in list order.
std::span<const SerialFormat> SerialFormats();

// The format at a list position; anything out of range gives the first.
const SerialFormat& SerialFormatAt(int index);

} // namespace framory

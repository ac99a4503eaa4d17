#pragma once
// The main window's controls, by the names of the window design, and the
// function that makes them in their places. The window's areas are handed
// this set and use the controls of their own area; the handlers are bound by
// the window (app/preview/MainWindow.cpp).
#include "app/shell/KivButton.h"
#include "app/shell/WindowLook.h"

#include <QImage>
#include <QTimer>
#include <QVector>
#include <QWidget>

#include <functional>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFileDialog;
class QFrame;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSpinBox;
class QToolButton;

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

namespace framory {

struct MainControls {
    TSkinImage* MAIN_IMAGE = nullptr;
    // ---- the video file
    TKivButton* OPEN_BUTTON = nullptr;
    QLineEdit* path = nullptr;
    // ---- the player
    QFrame* Panel3 = nullptr;
    TDisplay* display = nullptr;
    TKivButton* PLAY_BUTTON = nullptr;
    TKivButton* PAUSE_BUTTON = nullptr;
    TKivButton* STOP_BUTTON = nullptr;
    TKivButton* PREV_BUTTON = nullptr;
    TKivButton* NEXT_BUTTON = nullptr;
    TKivButton* CAP_BUTTON = nullptr;
    // ---- the timeline
    TPaintBox* PaintBox1 = nullptr;
    TSkinImage* Image1 = nullptr;     // timeline background (hidden source)
    TSkinImage* Image2 = nullptr;     // one column of the timeline's fill (hidden source)
    TSkinImage* work_image = nullptr; // bar between the range markers
    QWidget* Panel1 = nullptr;        // start marker
    TSkinImage* Image3 = nullptr;
    QWidget* Panel2 = nullptr; // end marker
    TSkinImage* Image4 = nullptr;
    // ---- the range: Set Start, Set End and the time fields
    QToolButton* SpeedButton1 = nullptr;
    QLineEdit* SH_EDIT = nullptr;
    QLineEdit* SM_EDIT = nullptr;
    QLineEdit* SS_EDIT = nullptr;
    QToolButton* SpeedButton2 = nullptr;
    QLineEdit* EH_EDIT = nullptr;
    QLineEdit* EM_EDIT = nullptr;
    QLineEdit* ES_EDIT = nullptr;
    // ---- the information panel
    QLabel* Label1 = nullptr;
    QLabel* duration_info = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* frame_info = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* size_info = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* fps_info = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* aspect_info = nullptr;
    QLabel* Label10 = nullptr;
    QLabel* work_info = nullptr;
    // ---- the output size
    QLabel* Label44 = nullptr;
    QComboBox* ComboBox2 = nullptr; // size presets
    QLabel* Label14 = nullptr;
    QSpinBox* pic_width = nullptr;
    QLabel* Label15 = nullptr;
    QSpinBox* pic_height = nullptr;
    QCheckBox* CheckBox5 = nullptr; // constrain proportion
    QLabel* Label18 = nullptr;
    QComboBox* ComboBox1 = nullptr; // resize filter
    // ---- images per second, the picture count and the output mode
    QDoubleSpinBox* IPS = nullptr;
    QLabel* Label6 = nullptr;
    QLabel* total_info = nullptr;
    QRadioButton* RadioButton1 = nullptr; // numbered pictures
    QRadioButton* RadioButton2 = nullptr; // one animated GIF
    // ---- the effect
    QFrame* Bevel1 = nullptr;
    TSkinImage* effects_Image = nullptr;
    QLabel* Label11 = nullptr;        // the chosen effect's name
    TKivButton* KivButton1 = nullptr; // opens the effects window
    // ---- the window's buttons
    TKivButton* RUN_BUTTON = nullptr;
    TKivButton* HELP_BUTTON = nullptr;
    TKivButton* ABOUT_BUTTON = nullptr;
    TKivButton* HOME_BUTTON = nullptr;
    TKivButton* EMAIL_BUTTON = nullptr;
    TKivButton* MIN_BUTTON = nullptr;
    TKivButton* EXIT_BUTTON = nullptr;
    // ---- hidden sources
    TSkinImage* main_button3 = nullptr; // grid of 75 x 29 answer-button faces
    TSkinImage* Image5 = nullptr;       // scratch picture
    QVector<QImage> ImageList1;         // effect icons, 32 x 32
    QFileDialog* OpenDialog1 = nullptr;
    // the clock shown while playing
    QTimer Timer1;
};

// Makes the controls on the window, in stacking order, bottom first, over
// the skin (MAIN_IMAGE, made before): the hidden source pictures and the Open
// dialog last.
void CreateMainControls(QWidget* window, MainControls& c);

} // namespace framory

#pragma once
// The conversion window: destination, file format and its options, progress
// and the Run button. This holds the window, its controls and its skin; the
// handlers come with the conversion work.
#include "app/shell/KivButton.h"
#include "app/shell/WindowLook.h"

#include <QDialog>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QRadioButton;

class TRUN_FORM : public QDialog {
public:
    TRUN_FORM();
    ~TRUN_FORM() override;

    TSkinImage* Image1;
    TKivButton* KivButton2;  // close
    QLabel* Label1;
    QRadioButton* RadioButton1;
    QRadioButton* RadioButton2;
    QLineEdit* Edit1;
    TKivButton* openfolderbutton;
    TSkinImage* MAIN_BUTTON5;  // the folder button's strip (hidden)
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
    TKivButton* KivButton1;  // Run / stop

    bool Converting = false;
    bool CancelRequested = false;

    void FormCreate();
};

extern TRUN_FORM* RUN_FORM;

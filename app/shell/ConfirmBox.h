#pragma once
// The program's own message and question box. Callers write sure_mode and
// sure_message, place the box over their window, show it modally and read
// the answer flags afterwards.
#include "app/shell/KivButton.h"
#include "app/shell/KivImage.h"
#include "app/shell/WindowLook.h"

#include <QDialog>
#include <QImage>
#include <QString>

#include <cstdint>

class QLabel;

// 0: Ok and Cancel; 1: Ok only; 2: Ok, Yes all, No and Cancel.
extern std::int32_t sure_mode;
// Carriage returns (character 13) break lines; leading spaces are kept.
extern QString sure_message;
extern bool sure_ok;
extern bool sure_yes_all;
extern bool sure_cancel;

class Tsure_Form : public QDialog {
public:
    Tsure_Form();
    ~Tsure_Form() override;

    TSkinImage* Image1;
    QLabel* Label1;
    TKivImage* OK_button;
    TKivImage* YESALL_button;
    TKivImage* NO_button;
    TKivImage* cancel_button;
    TKivButton* KivButton2;

    // Label1's tool tip: shown only while Label1ShowHint is on.
    bool Label1ShowHint = false;
    QString Label1Hint;
    void ApplyLabel1Hint();

    void FormCreate();
    void FormActivate();
    void KivButton2Click();
    void Image1MouseDown();

    // Face columns of the answer-button grid (the main window's button art).
    enum Face { Normal = 0, Hover = 75, Pressed = 150, Disabled = 225 };
    void PaintFace(TKivImage* button, Face face);

    // Sizes Label1 to the message, wrapping a line too wide for the box, and
    // makes the box taller (its buttons lower) when the whole text needs it.
    void FitMessage();

protected:
    void showEvent(QShowEvent*) override;
    void keyPressEvent(QKeyEvent*) override;

private:
    int SourceRow(const TKivImage* button) const;
    void Answer(TKivImage* button);
    // The grid of 75 x 29 answer-button faces.
    QImage faces_;
};

extern Tsure_Form* sure_Form;

namespace framory {

// Asks one question: centres the box over `caller`, sets the mode and the
// message, shows it modally and returns when it closes (read the flags).
void AskSure(QWidget* caller, std::int32_t mode, const QString& message);

// The same for a message that starts with a file name: a name longer than 40
// characters is cut to its first 40 plus "...", and the full name becomes the
// message's tool tip while the box is open.
void AskSureAboutFile(QWidget* caller, std::int32_t mode, const QString& fileName, const QString& rest);

} // namespace framory

#pragma once
// The program's own message and question box. A caller asks with
// framory::Ask (the box centred over its window, shown modally) and gets the
// answer back.
#include "app/shell/KivButton.h"
#include "app/shell/KivImage.h"
#include "app/shell/WindowLook.h"

#include <QDialog>
#include <QImage>
#include <QString>

#include <cstdint>
#include <functional>

class QLabel;

namespace framory {

// The answers the box offers.
enum class BoxButtons {
    OkCancel,
    Ok,
    OkYesAllNoCancel,
};

// What the user answered; Closed: the box was shut by its close button (or
// Escape) with no answer.
enum class BoxAnswer { Ok, YesAll, No, Cancel, Closed };

} // namespace framory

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

    // Shows the message with the buttons, centred over `caller`, modally,
    // and returns the answer.
    framory::BoxAnswer Ask(QWidget* caller, framory::BoxButtons buttons, const QString& message);
    // The message of the current (or last) question: carriage returns
    // (character 13) break lines; leading spaces are kept.
    const QString& Message() const { return message_; }
    framory::BoxButtons Buttons() const { return framory::BoxButtons(mode_); }

    // When set, answers every question in place of the user, without
    // showing the box (for programs and tests that drive the windows).
    static std::function<framory::BoxAnswer(framory::BoxButtons, const QString& message)> AnswerHook;

protected:
    void showEvent(QShowEvent*) override;
    void keyPressEvent(QKeyEvent*) override;

private:
    int SourceRow(const TKivImage* button) const;
    void Answer(TKivImage* button);
    // The grid of 75 x 29 answer-button faces.
    QImage faces_;
    // The question's buttons (0: Ok and Cancel; 1: Ok only; 2: Ok, Yes all,
    // No and Cancel), its message, and the answer its buttons give.
    std::int32_t mode_ = 0;
    QString message_;
    framory::BoxAnswer answer_ = framory::BoxAnswer::Closed;
};

extern Tsure_Form* sure_Form;

namespace framory {

// Asks one question: centres the box over `caller`, shows the message with
// the buttons modally and returns the answer when it closes.
BoxAnswer Ask(QWidget* caller, BoxButtons buttons, const QString& message);

// The same for a message that starts with a file name: a name longer than 40
// characters is cut to its first 40 plus "...", and the full name becomes the
// message's tool tip while the box is open.
BoxAnswer AskAboutFile(QWidget* caller, BoxButtons buttons, const QString& fileName, const QString& rest);

} // namespace framory

#pragma once
// Answers the program's own modal windows in place of a user: the question
// box through its answer hook, and the other modal windows (file dialogs,
// the conversion window, message boxes) as they appear, pressing their
// buttons through the same events a mouse sends.
// Used by the headless conversion driver and by the window tests.
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>

class QFileDialog;
class TRUN_FORM;

namespace framory {

enum class SureAnswer { Ok, YesAll, No, Cancel, Close };

class DialogAnswerer : public QObject {
public:
    DialogAnswerer();
    ~DialogAnswerer() override;

    // Chooses the answer for one question of the confirmation box (mode 0:
    // Ok and Cancel, 1: Ok, 2: Ok, Yes all, No and Cancel).
    std::function<SureAnswer(int mode, const QString& message)> OnSure;
    // Fills a file dialog; return false to cancel it.
    std::function<bool(QFileDialog* dialog)> OnFileDialog;
    // Sets the conversion window up once per showing; Run is pressed after
    // it returns true.
    std::function<bool(TRUN_FORM* form)> OnConversionWindow;
    // Called right before and after Run is pressed.
    std::function<void()> BeforeRun;
    std::function<void()> AfterRun;

    // Every box and message seen, as "mode|text" (message boxes: "msg|text").
    QStringList Seen;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Answers the window that is modal now, if it is one of those above.
    void Tick();
    bool conversionHandled_ = false;
};

// A left click on a widget as the mouse gives it: press, then release.
void ClickWidget(QWidget* w);

} // namespace framory

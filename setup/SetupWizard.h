// The setup wizard: one fixed window with seven pages shown one at a time.
#pragma once

#include "platform/system/ShellFolders.h"
#include "setup/Payload.h"

#include <QWidget>

#include <functional>
#include <memory>

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;

namespace framory::setup {

inline constexpr char kSetupTitle[] = "Setup-FRAMORY";

class TForm1 : public QWidget {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // Pages.
    QFrame *Panel1, *Panel1_5, *Panel2, *Panel3, *Panel4, *Panel5, *Panel6;
    // Buttons, by page: welcome 1, 2; agreement 17, 13, 16; destination 5, 6, 3, 4;
    // tasks 10, 7, 8; ready 12, 9, 11; installing 14; finish 15.
    QPushButton *Button1, *Button2, *Button3, *Button4, *Button5, *Button6, *Button7, *Button8, *Button9, *Button10,
        *Button11, *Button12, *Button13, *Button14, *Button15, *Button16, *Button17;
    QRadioButton *RadioButton1, *RadioButton2;
    QCheckBox *CheckBox1, *CheckBox2, *CheckBox3;
    QLineEdit* Edit1;
    QPlainTextEdit* Memo1;
    QLabel *Label20, *Label25, *Label26, *Label30;
    QProgressBar* ProgressBar1;
    QListWidget *ListBox1, *ListBox2;

    QString InstallDir;

    // What the installer works with; tests point these at a sandbox.
    system::ShellFolders Folders;
    std::unique_ptr<PayloadSource> Payload;
    // The system's FFmpeg and SDL libraries, which LibAV links to when they
    // are all there; empty: always the payload's copies.
    QString SystemLibraries;
    std::function<bool()> isAdministrator;
    std::function<void(const QString& program, const QString& folder)> launchProgram;
    // Ends the program with its exit code: 0 once the installation is
    // complete, 1 when Setup ends without having installed.
    std::function<void(int code)> endProgram;
    std::function<QString(const QString& start)> chooseFolder;

    bool ProgramEnded = false;
    bool Installed = false; // every payload file and the uninstall list were written

    QFrame* visiblePage() const;

    void FormCreate();
    void Button1Click();
    void Button2Click();
    void RadioButton1Click();
    void RadioButton2Click();
    void Button17Click();
    void Button13Click();
    void Button5Click();
    void Button6Click();
    void Button3Click();
    void Button4Click();
    void Button10Click();
    void Button7Click();
    void Button8Click();
    void Button12Click();
    void Button9Click();
    void Button11Click();
    void Button15Click();

    // The question asked before leaving Setup; true for Yes.
    bool ExitConfirmation();
    void ApplyDefaultDestination();

protected:
    void closeEvent(QCloseEvent* event) override; // FormCloseQuery

private:
    void ShowPage(QFrame* page);
    void EndProgram();
    void PlainMessage(const QString& text);
    void ErrorReport(const QString& text);

    bool installing_ = false;
    bool endAfterInstall_ = false;
};

} // namespace framory::setup

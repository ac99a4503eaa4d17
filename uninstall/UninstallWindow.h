// The uninstaller's window and its two runs: the first, started as
// "Uninstall" from the installation folder, hands over to a copy of itself
// in a private temporary folder, which removes the listed files.
#pragma once

#include "platform/system/ShellFolders.h"
#include "uninstall/Removal.h"

#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <functional>

class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;

namespace framory::uninstall {

inline constexpr char kUninstallTitle[] = "Framory Uninstall";
// The first run's private temporary folders are named so.
inline constexpr char kTempPrefix[] = "framory-uninstall-";

struct UninstallEnvironment {
    QString executable; // the running program's path
    QString procRoot = QStringLiteral("/proc");
    system::ShellFolders folders;
    // Whose places a list owned by a user may name; by default this user's
    // own folders, the system-wide ones for root, the account's otherwise.
    FoldersOfUser foldersOf;
    // The account of a user id, whose home holds that user's folders.
    AccountOf accountOf = &system::UserAccount::ofUid;
    // Runs between the check of the installation and the deletes (tests
    // change the folders there).
    std::function<void()> afterCheck = [] {};
    std::function<bool(const QString& program, const QString& folder)> startProgram; // false: not started
    std::function<void(const QUrl& url)> openUrl;
    // Ends the program with its exit code: 0 when it did its job (the first
    // run handed over, the copy removed everything), 1 otherwise.
    std::function<void(int code)> endProgram;

    // The real program's surroundings.
    static UninstallEnvironment fromSystem();
};

class TForm1 : public QWidget {
    Q_OBJECT
public:
    explicit TForm1(UninstallEnvironment env, QWidget* parent = nullptr);

    QLabel* Label30;
    QProgressBar* ProgressBar1;
    QPushButton* CancelButton; // has no action
    QListWidget* ListBox1;
    QTimer Timer1;

    bool Cancelled = false;
    bool ProgramRunning = false;
    bool EndRequested = false;
    QString TempFolder;         // the private folder the first run copied into
    QStringList RefusedLines;   // list lines outside the installer's places
    QStringList ForeignLines;   // launchers left alone in folders not their owner's
    QStringList RemainingLines; // listed files that were not removed
    // What the program tells its caller when it ends.
    int ExitCode = 1;

    // Decides the run and does its first part. False when the program is to
    // end without showing the window.
    bool FormCreate();
    void Timer1Timer();

protected:
    void showEvent(QShowEvent* event) override;   // FormShow
    void closeEvent(QCloseEvent* event) override; // FormClose

private:
    bool FirstRun();
    bool CopyRun();
    void RequestEnd(int code = 1);
    QString PartialRemovalText() const;
    // True (after telling the user) when this user may not remove the
    // installation: it needs administrator rights.
    bool NeedsAdministrator(RemovalPlan& plan, const QStringList& lines);
    void PlainMessage(const QString& text, int icon);
    FoldersOfUser foldersOf() const;

    UninstallEnvironment env_;
    bool firstRun_ = false;
    QByteArray listBytes_;
};

} // namespace framory::uninstall

// Writing the installation: payload files, desktop launcher, menu group and
// the uninstall list. The wizard window drives it and shows its progress.
#pragma once

#include "platform/system/ShellFolders.h"
#include "setup/Payload.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace framory::setup {

inline constexpr char kUninstallMarker[] = "Quib Photo Editor Uninstall";
inline constexpr char kGroupName[] = "Framory";
// The publisher's home page, the target of the menu's web entry.
inline constexpr char kHomePage[] = "https://framory.example.org/";

// The file names of the twelve payload resources, relative to the
// installation folder; the n-th belongs to resource "A<n>" of type "<n>A".
QStringList payloadFileNames();

// What the installation shows while it works.
struct InstallHooks {
    std::function<void()> processEvents = [] {};
    // Payload file n (1-based) has been written to `path`.
    std::function<void(int n, const QString& path)> fileWritten = [](int, const QString&) {};
    // A plain message box with the application title.
    std::function<void(const QString& text)> message = [](const QString&) {};
    std::function<void()> beep = [] {};
};

struct InstallOutcome {
    bool payloadFailed = false;   // the program ends after the list is saved
    bool listSaved = false;
    QString listError;            // why the list could not be saved
    QStringList uninstallList;    // the lines written, marker first
};

class Installation {
public:
    Installation(PayloadSource& payload, system::ShellFolders folders, InstallHooks hooks = {});

    // Writes the payload, the launchers and the list into `installDir`, which
    // exists, holds LibAV and ends in '/'.
    InstallOutcome run(const QString& installDir, bool desktopIcon);

    // Writes payload resource n to `path` under a temporary name in the same
    // folder and renames it into place, so a running copy of the old file is
    // never truncated and no half-written file is ever left.
    bool writePayloadFile(int n, const QString& path, QString* error);

    // The desktop launcher `name`.desktop; its line is listed even when it
    // could not be written.
    void CreateDesktopShortcut(const QString& name, const QString& target, QStringList& list);

    // The menu group with its four entries; their lines are listed only when
    // all four were written.
    void testClick(const QString& installDir, QStringList& list);

    static bool saveUninstallList(const QStringList& lines, const QString& path, QString* error);

private:
    PayloadSource& payload_;
    system::ShellFolders folders_;
    InstallHooks hooks_;
};

} // namespace framory::setup

// Writing the installation: payload files, desktop launcher, menu group and
// the uninstall list. The wizard window drives it and shows its progress.
#pragma once

#include "platform/system/MenuGroup.h"
#include "platform/system/ShellFolders.h"
#include "setup/Payload.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace framory::setup {

inline constexpr char kUninstallMarker[] = "Quib Photo Editor Uninstall";
inline constexpr char kGroupName[] = "Framory";
// The publisher's home page, the target of the menu's web entry (a build
// setting shared by the three programs).
inline constexpr char kHomePage[] = FRAMORY_HOME_PAGE;

// The file names of the payload resources, relative to the installation
// folder; the n-th belongs to resource "A<n>" of type "<n>A". The last is
// the program's icon, which every menu entry and the launcher show.
QStringList payloadFileNames();

// The menu group's file names, shared with the uninstaller.
using system::kDirectoryFile;
using system::kMenuEntries;
using system::kMenuFile;
using system::MenuEntry;

// The video types the program opens from a file manager.
inline constexpr char kVideoTypes[] =
    "video/mp4;video/mpeg;video/x-msvideo;video/quicktime;video/x-ms-wmv;video/x-ms-asf;video/x-matroska;"
    "video/webm;video/3gpp;video/3gpp2;video/x-flv;video/ogg;video/mp2t;video/dv;video/x-ms-vob;"
    "application/vnd.rn-realmedia;video/vnd.rn-realvideo;";
// The class of the program's windows (its application name).
inline constexpr char kWindowClass[] = "Framory";

// The text of the merged menu file and of the group's directory file.
QByteArray menuFileText();
QByteArray directoryFileText(const QString& icon);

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
    bool payloadFailed = false; // the program ends after the list is saved
    bool listSaved = false;
    QString listError;         // why the list could not be saved
    QStringList uninstallList; // the lines written, marker first
};

class Installation {
public:
    Installation(PayloadSource& payload, system::ShellFolders folders, InstallHooks hooks = {});

    // Writes the payload, the launchers, the log and the list into
    // `installDir`, which exists, holds LibAV and ends in '/'. The folder is
    // opened once, without following links, and every file goes in relative
    // to it. `madeFolders` are the folders the caller made for it (the
    // installation folder and LibAV when they were missing); the log names
    // them with those the installation makes, so the uninstaller can remove
    // them when they are empty and keep every folder that was there before.
    InstallOutcome run(const QString& installDir, bool desktopIcon, const QStringList& madeFolders = {});

    // Writes payload resource n as `name` (below the open installation
    // folder `folder`) under a temporary name in the same folder and renames
    // it into place, so a running copy of the old file is never truncated,
    // no half-written file is ever left and no planted link is followed.
    bool writePayloadFile(int n, int folder, const QString& name, QString* error);

    // The desktop launcher `name`.desktop; its line is listed only when it
    // was written.
    void CreateDesktopShortcut(const QString& name, const QString& target, QStringList& list);

    // The menu group with its four entries; their lines are listed only when
    // all four were written.
    void testClick(const QString& installDir, QStringList& list);

    // The folder of the system's own copies of the LibAV libraries (empty:
    // always write the payload's copies). When it holds every one of them
    // under the same file name, that is the same major version, LibAV gets
    // links to them instead of the copies, so the system's security updates
    // reach the installation; otherwise the copies are the fallback. The
    // uninstall list names LibAV's files either way, and the log says which
    // was done.
    void useSystemLibraries(const QString& folder) { systemLibraries_ = folder; }

    // Saves the log "Setup.log" in the open installation folder.
    bool saveLog(int folder, QString* error) const;

    // Saves the list as "Uninstall.txt" in the open installation folder.
    static bool saveUninstallList(const QStringList& lines, int folder, QString* error);

private:
    PayloadSource& payload_;
    system::ShellFolders folders_;
    InstallHooks hooks_;
    QStringList madeFolders_; // outermost first
    QString systemLibraries_;
    bool linkedLibraries_ = false; // LibAV links to systemLibraries_
};

} // namespace framory::setup

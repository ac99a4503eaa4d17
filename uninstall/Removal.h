// Removing what the installer listed. The list is read from a file anyone
// with write access to the installation folder could have changed, so every
// line is checked against the few places the installer writes to before
// anything is deleted.
#pragma once

#include "platform/system/ShellFolders.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace framory::uninstall {

inline constexpr char kUninstallMarker[] = "Quib Photo Editor Uninstall";
inline constexpr char kGroupName[] = "Framory";
// The product page opened after a completed removal.
inline constexpr char kProductPage[] = "https://framory.example.org/";

// The first run is the program started as "Uninstall" (case-sensitive);
// every other name is the temporary copy's run.
bool isFirstRun(const QString& executablePath);

// Reads the uninstall list (CR LF or LF lines). False when the file cannot
// be read, is empty or does not start with the marker line.
bool loadUninstallList(const QString& path, QStringList* lines, QByteArray* bytes = nullptr);

// The places a list line may name.
struct AllowedPlaces {
    QString installDir;       // empty when the list's own line does not prove it
    QString desktopFolder;    // only its "Framory.desktop"
    QString groupFolder;      // files directly inside the menu group
};

// The installation folder is the folder of the list's own line (its last),
// and only when that file really is this list: an absolute, clean path
// ending in "/Uninstall.txt" that holds the same bytes. A list cannot so
// name a folder it does not lie in.
AllowedPlaces allowedPlaces(const QStringList& lines, const QByteArray& listBytes,
                            const system::ShellFolders& folders);

enum class Outcome { Removed, Skipped, Refused };

// Deletes the file a line names when it lies in an allowed place, walking
// down from that place without following symbolic links. A file that cannot
// be deleted is skipped; a line outside every allowed place is refused and
// nothing is touched.
Outcome removeListedFile(const AllowedPlaces& places, const QString& line);

// Removes the menu group folder: its entries, then the folder. False only
// when the applications folder exists but cannot be opened.
bool removeGroup(const QString& programsFolder);

} // namespace framory::uninstall

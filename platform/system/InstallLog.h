// The installation's own log, "Setup.log" in the installation folder: what
// the installer did beyond the files of the uninstall list. The uninstaller
// reads the folders it made, to remove those that are empty afterwards.
#pragma once

namespace framory::system {

inline constexpr char kInstallLogFile[] = "Setup.log";
// One line per folder the installer made, outermost first, followed by the
// folder's path.
inline constexpr char kFolderMadeLine[] = "Folder made: ";

} // namespace framory::system

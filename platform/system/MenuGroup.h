// The installer's menu group: an XDG submenu "Framory" made of vendor-prefixed
// entries in the applications folder, its directory file and a merged menu
// file that gathers the entries under it. Removing the group removes exactly
// these files.
#pragma once

namespace framory::system {

struct MenuEntry {
    const char* file; // in the applications folder
    const char* name; // the name menus show; it says what it belongs to
};

// In the order the uninstall list names them.
inline constexpr MenuEntry kMenuEntries[] = {
    {"framory-framory.desktop", "Framory"},
    {"framory-help.desktop", "Framory HELP"},
    {"framory-uninstall.desktop", "Uninstall Framory"},
    {"framory-web.desktop", "Framory on the Web"},
};
inline constexpr char kMenuGroupName[] = "Framory";
inline constexpr char kDirectoryFile[] = "Framory.directory"; // in the desktop-directories folder
inline constexpr char kMenuFile[] = "Framory.menu";           // in the applications-merged folder

} // namespace framory::system

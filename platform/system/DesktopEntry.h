// Freedesktop desktop entries: the shortcuts of menus and the desktop.
#pragma once

#include <QString>

namespace framory::system {

// Writes one desktop entry file `linkFile` that starts `target` (a program,
// a document opened through xdg-open, or a web address for a link entry).
// The working folder is the folder part of the target. Fails without writing
// when `linkFile` does not end in ".desktop" (any case); `error` then holds
// "EXT name only is 'DESKTOP'!". `executable` marks launchers for desktops
// that only start entries with the execute bit.
bool CreateShortcut(const QString& target, const QString& arguments, const QString& linkFile,
                    const QString& description, QString* error = nullptr, bool executable = false);

// Builds the entry's text (exposed for tests of quoting).
QString desktopEntryText(const QString& name, const QString& target, const QString& arguments,
                         const QString& description);

// Quotes one Exec argument and escapes it for the key file format.
QString execArgument(const QString& arg);

} // namespace framory::system

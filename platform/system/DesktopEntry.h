// Freedesktop desktop entries: the shortcuts of menus and the desktop.
#pragma once

#include "platform/system/ShellFolders.h"

#include <QString>

#include <optional>

namespace framory::system {

// What an entry carries beyond its target.
struct EntryDetails {
    QString name;            // the visible name; empty: the link file's base name
    QString icon;            // Icon= (an icon file's path)
    QString wmClass;         // StartupWMClass= of a program's windows
    QString mimeTypes;       // MimeType= ("video/mp4;video/mpeg;")
    bool takesFile = false;  // the program opens the file given as %f
    QString document;        // a file the program always starts with (the help file)
    bool executable = false; // desktops only start launchers with the execute bit
    // Written as this user (a root install's launcher on the real user's
    // desktop); empty: as this process.
    std::optional<UserAccount> owner;
};

// Writes one desktop entry file `linkFile` that starts `target`: a program
// directly, a document or a web address through xdg-open. The working folder
// is the folder part of a file target. Fails without writing when `linkFile`
// does not end in ".desktop" (any case); `error` then holds
// "EXT name only is 'DESKTOP'!". The file is created new and renamed into
// place inside its folder, so a link planted under its name is replaced,
// never written through.
bool CreateShortcut(const QString& target,
                    const QString& arguments,
                    const QString& linkFile,
                    const QString& description,
                    QString* error = nullptr,
                    const EntryDetails& details = {});

// Builds the entry's text (exposed for tests of quoting).
QString desktopEntryText(const QString& name,
                         const QString& target,
                         const QString& arguments,
                         const QString& description,
                         const EntryDetails& details = {});

// Quotes one Exec argument and escapes it for the key file format.
QString execArgument(const QString& arg);

// Escapes a value of the key file format.
QString escapeValue(const QString& v);

} // namespace framory::system

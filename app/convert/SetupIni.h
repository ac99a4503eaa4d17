#pragma once
// Setup.ini: plain INI text ([Section], Key=Value). Reading is tolerant: lines
// that are not a section or a key are passed over, so a damaged file gives
// the defaults for whatever it does not hold. Writing replaces the file whole
// through a temporary file, so a crash mid-write leaves the old one intact.
#include <QList>
#include <QPair>
#include <QString>

namespace framory {

// The value of `key` in `section` (names compared without regard to case),
// or `fallback` when the file, the section or the key is missing.
QString ReadIniValue(const QString& path, const QString& section, const QString& key, const QString& fallback);

// Sets the keys in `section`, keeping every other line of the file (of
// `basePath` instead when given: the file a new one starts from). Returns
// false (the old file untouched) when the new file cannot be written.
bool WriteIniValues(const QString& path,
                    const QString& section,
                    const QList<QPair<QString, QString>>& values,
                    const QString& basePath = QString());

// Settings belong to each user: $XDG_CONFIG_HOME/Framory/Setup.ini (by
// default ~/.config). The copy in the program folder only gives the
// defaults of a user who has none, so two users never share a destination
// and a root installation's read-only copy is never written.
QString UserSetupIniPath();

// The file to read the settings from: the user's when it exists, else
// `programCopy` (the program folder's Setup.ini).
QString SetupIniReadPath(const QString& programCopy);

// Writes the keys into the user's file, creating its folder; a user's first
// file starts from the program folder's copy. False with `error` (the path
// and the reason) when it cannot be written.
bool WriteUserSetupValues(const QString& programCopy,
                          const QString& section,
                          const QList<QPair<QString, QString>>& values,
                          QString* error);

// True the first time it is asked in this run: a failed save is reported
// once, not after every conversion.
bool FirstSetupSaveFailure();

} // namespace framory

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

// Sets the keys in `section`, keeping every other line of the file. Returns
// false (the old file untouched) when the new file cannot be written.
bool WriteIniValues(const QString& path, const QString& section, const QList<QPair<QString, QString>>& values);

} // namespace framory

// A temporary folder no other user can plant files in.
#pragma once

#include <QString>

namespace framory::system {

// The user's temporary folder: $TMPDIR, else /tmp; no trailing slash.
QString userTempRoot();

// Makes a fresh folder readable only by this user (mkdtemp) under
// userTempRoot(), named `prefix` + six random characters. Empty on failure.
QString makePrivateTempFolder(const QString& prefix);

} // namespace framory::system

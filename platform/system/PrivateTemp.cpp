/*
 * Joins the temporary root, the prefix and a placeholder into a template from which mkdtemp makes
 * the folder.
 */
#include "platform/system/PrivateTemp.h"

#include "platform/system/ShellFolders.h"

#include <QFile>

#include <cstdlib>
#include <stdlib.h>

namespace framory::system {

QString userTempRoot()
{
    const QByteArray env = qgetenv("TMPDIR");
    if (!env.isEmpty())
        return withoutTrailingSlash(QFile::decodeName(env));
    return QStringLiteral("/tmp");
}

QString makePrivateTempFolder(const QString& prefix)
{
    QByteArray templ = QFile::encodeName(userTempRoot() + "/" + prefix + "XXXXXX");
    // mkdtemp overwrites the six X in place, so this buffer becomes the result.
    if (!mkdtemp(templ.data()))
        return {};
    return QFile::decodeName(templ);
}

} // namespace framory::system

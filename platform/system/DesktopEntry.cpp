#include "platform/system/DesktopEntry.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QUrl>

namespace framory::system {

namespace {

// Escapes a value of the key file format (backslash, control characters,
// a leading space that would otherwise be trimmed).
QString escapeValue(const QString& v)
{
    QString out;
    for (int i = 0; i < v.size(); ++i) {
        const QChar c = v[i];
        if (c == '\\') out += "\\\\";
        else if (c == '\n') out += "\\n";
        else if (c == '\t') out += "\\t";
        else if (c == '\r') out += "\\r";
        else if (c == ' ' && i == 0) out += "\\s";
        else out += c;
    }
    return out;
}

bool isWebAddress(const QString& target)
{
    const QUrl url(target);
    const QString scheme = url.scheme().toLower();
    return scheme == "http" || scheme == "https" || scheme == "mailto" || scheme == "ftp";
}

} // namespace

QString execArgument(const QString& arg)
{
    // Inside double quotes the Exec grammar escapes ", `, $ and \ with a
    // backslash; a literal percent sign is doubled. The result is then a
    // value of the key file, whose own escaping doubles the backslashes.
    QString q = "\"";
    for (const QChar c : arg) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') q += '\\';
        if (c == '%') q += '%';
        q += c;
    }
    q += '"';
    return escapeValue(q);
}

QString desktopEntryText(const QString& name, const QString& target, const QString& arguments,
                         const QString& description)
{
    QString t = "[Desktop Entry]\nVersion=1.4\n";
    if (isWebAddress(target)) {
        t += "Type=Link\n";
        t += "Name=" + escapeValue(name) + "\n";
        if (!description.isEmpty()) t += "Comment=" + escapeValue(description) + "\n";
        t += "URL=" + escapeValue(target) + "\n";
        return t;
    }
    const QFileInfo info(target);
    QString exec;
    if (info.isExecutable() && !info.isDir())
        exec = execArgument(target);
    else
        exec = "xdg-open " + execArgument(target);
    if (!arguments.isEmpty()) exec += " " + escapeValue(arguments);
    t += "Type=Application\n";
    t += "Name=" + escapeValue(name) + "\n";
    if (!description.isEmpty()) t += "Comment=" + escapeValue(description) + "\n";
    t += "Exec=" + exec + "\n";
    t += "Path=" + escapeValue(info.absolutePath()) + "\n";
    t += "Terminal=false\n";
    if (info.isExecutable()) t += "Categories=AudioVideo;Video;\n";
    else t += "Categories=Utility;\n";
    return t;
}

bool CreateShortcut(const QString& target, const QString& arguments, const QString& linkFile,
                    const QString& description, QString* error, bool executable)
{
    if (!linkFile.endsWith(".desktop", Qt::CaseInsensitive)) {
        if (error) *error = QStringLiteral("EXT name only is 'DESKTOP'!");
        return false;
    }
    const QFileInfo link(linkFile);
    QString name = link.fileName();
    name.chop(8);
    // Written whole under a temporary name and renamed, so a menu never reads
    // half an entry.
    QSaveFile f(linkFile);
    if (!f.open(QIODevice::WriteOnly)) {
        if (error) *error = f.errorString();
        return false;
    }
    f.write(desktopEntryText(name, target, arguments, description).toUtf8());
    if (!f.commit()) {
        if (error) *error = f.errorString();
        return false;
    }
    QFile::Permissions perms = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
    if (executable) perms |= QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;
    QFile::setPermissions(linkFile, perms);
    return true;
}

} // namespace framory::system

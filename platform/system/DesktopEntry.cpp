#include "platform/system/DesktopEntry.h"

#include "platform/system/SafeFiles.h"

#include <QFileInfo>
#include <QUrl>

namespace framory::system {

namespace {

bool isWebAddress(const QString& target)
{
    const QUrl url(target);
    const QString scheme = url.scheme().toLower();
    return scheme == "http" || scheme == "https" || scheme == "mailto" || scheme == "ftp";
}

} // namespace

QString escapeValue(const QString& v)
{
    // Backslash, control characters and a leading space, which the key file
    // format would otherwise trim.
    QString out;
    for (int i = 0; i < v.size(); ++i) {
        const QChar c = v[i];
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\t')
            out += "\\t";
        else if (c == '\r')
            out += "\\r";
        else if (c == ' ' && i == 0)
            out += "\\s";
        else
            out += c;
    }
    return out;
}

QString execArgument(const QString& arg)
{
    // Inside double quotes the Exec grammar escapes ", `, $ and \ with a
    // backslash; a literal percent sign is doubled. The result is then a
    // value of the key file, whose own escaping doubles the backslashes.
    QString q = "\"";
    for (const QChar c : arg) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            q += '\\';
        if (c == '%')
            q += '%';
        q += c;
    }
    q += '"';
    return escapeValue(q);
}

QString desktopEntryText(const QString& name,
                         const QString& target,
                         const QString& arguments,
                         const QString& description,
                         const EntryDetails& details)
{
    // Always an application entry: menus built on GLib list no link entries,
    // so a web address is opened through xdg-open like a document.
    QString t = "[Desktop Entry]\nVersion=1.4\nType=Application\n";
    t += "Name=" + escapeValue(details.name.isEmpty() ? name : details.name) + "\n";
    if (!description.isEmpty())
        t += "Comment=" + escapeValue(description) + "\n";
    QString exec;
    QString folder;
    if (isWebAddress(target)) {
        exec = "xdg-open " + execArgument(target);
    } else {
        const QFileInfo info(target);
        folder = info.absolutePath();
        if (info.isExecutable() && !info.isDir())
            exec = execArgument(target);
        else
            exec = "xdg-open " + execArgument(target);
    }
    if (!arguments.isEmpty())
        exec += " " + escapeValue(arguments);
    if (!details.document.isEmpty())
        exec += " " + execArgument(details.document);
    if (details.takesFile)
        exec += " %f";
    t += "Exec=" + exec + "\n";
    if (!folder.isEmpty())
        t += "Path=" + escapeValue(folder) + "\n";
    if (!details.icon.isEmpty())
        t += "Icon=" + escapeValue(details.icon) + "\n";
    t += "Terminal=false\n";
    if (!details.wmClass.isEmpty())
        t += "StartupWMClass=" + escapeValue(details.wmClass) + "\n";
    if (!details.mimeTypes.isEmpty())
        t += "MimeType=" + details.mimeTypes + "\n";
    return t;
}

bool CreateShortcut(const QString& target,
                    const QString& arguments,
                    const QString& linkFile,
                    const QString& description,
                    QString* error,
                    const EntryDetails& details)
{
    if (!linkFile.endsWith(".desktop", Qt::CaseInsensitive)) {
        if (error)
            *error = QStringLiteral("EXT name only is 'DESKTOP'!");
        return false;
    }
    const QFileInfo link(linkFile);
    QString name = link.fileName();
    name.chop(8);
    const QByteArray text = desktopEntryText(name, target, arguments, description, details).toUtf8();
    const mode_t mode = details.executable ? 0755 : 0644;
    if (details.owner)
        return writeFileAsUser(details.owner->uid, details.owner->gid, link.absolutePath(), link.fileName(), mode, text,
                               error);
    return writeFileAt(link.absolutePath(), link.fileName(), mode, text, error);
}

} // namespace framory::system

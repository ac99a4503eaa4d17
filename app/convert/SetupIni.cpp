/*
 * Reads and edits INI text line by line, and decides which of two files holds a user's settings.
 * Reading and writing share the same line parsers, so both agree on what counts as a section or a
 * key. A write loads all lines, changes or inserts only the keys given, and replaces the file in
 * one step. Until the user's own file exists, reads fall back to the program's copy, and the first
 * write takes its lines from there.
 */
#include "app/convert/SetupIni.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringList>

namespace framory {

namespace {

QStringList ReadLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Line ends are reduced to a bare line feed, CRLF first, since replacing lone carriage returns
    // first would turn each CRLF into two line breaks.
    QString text = QString::fromUtf8(file.readAll());
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = text.split(QLatin1Char('\n'));
    // A final line break leaves one empty piece after the split. Dropping it keeps repeated writes
    // from adding a blank line each time.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// The section name of a "[Name]" line, or a null string for other lines.
QString SectionOf(const QString& line)
{
    const QString t = line.trimmed();
    if (t.size() >= 2 && t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']')))
        return t.mid(1, t.size() - 2).trimmed();
    return {};
}

bool KeyOf(const QString& line, QString* key, QString* value)
{
    const QString t = line.trimmed();
    if (t.isEmpty() || t.startsWith(QLatin1Char(';')) || t.startsWith(QLatin1Char('#')))
        return false;
    const qsizetype eq = t.indexOf(QLatin1Char('='));
    // Rejects a line without an equals sign (-1) and one with no name before it (0). The split is
    // at the first sign, so "a=b=c" gives key "a" and value "b=c".
    if (eq <= 0)
        return false;
    *key = t.left(eq).trimmed();
    if (value)
        *value = t.mid(eq + 1).trimmed();
    return !key->isEmpty();
}

} // namespace

QString ReadIniValue(const QString& path, const QString& section, const QString& key, const QString& fallback)
{
    bool inSection = false;
    for (const QString& line : ReadLines(path)) {
        const QString s = SectionOf(line);
        // A null string means "not a header", which differs from an empty section name.
        if (!s.isNull()) {
            inSection = s.compare(section, Qt::CaseInsensitive) == 0;
            continue;
        }
        QString k, v;
        // The first match wins, and a section may be split over several headers of the same name.
        // A key present with nothing after its equals sign returns that empty value, not the
        // fallback.
        if (inSection && KeyOf(line, &k, &v) && k.compare(key, Qt::CaseInsensitive) == 0)
            return v;
    }
    return fallback;
}

bool WriteIniValues(const QString& path,
                    const QString& section,
                    const QList<QPair<QString, QString>>& values,
                    const QString& basePath)
{
    QStringList lines = ReadLines(basePath.isEmpty() ? path : basePath);
    QList<bool> done(values.size(), false);
    qsizetype sectionEnd = -1; // index after the last line of the section
    bool inSection = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString s = SectionOf(lines[i]);
        if (!s.isNull()) {
            inSection = s.compare(section, Qt::CaseInsensitive) == 0;
            if (inSection)
                sectionEnd = i + 1;
            continue;
        }
        if (!inSection)
            continue;
        QString k;
        if (KeyOf(lines[i], &k, nullptr)) {
            // Each line holding the key is rewritten, duplicates too, so the first match that
            // ReadIniValue returns is the new value.
            for (qsizetype j = 0; j < values.size(); ++j)
                if (k.compare(values[j].first, Qt::CaseInsensitive) == 0) {
                    lines[i] = values[j].first + QLatin1Char('=') + values[j].second;
                    done[j] = true;
                }
            sectionEnd = i + 1;
        } else if (!lines[i].trimmed().isEmpty()) {
            // Comments and unreadable lines move the end of the section along but blank lines do
            // not, so new keys land before the gap that precedes the next header.
            sectionEnd = i + 1;
        }
    }
    if (sectionEnd < 0) {
        lines << QLatin1Char('[') + section + QLatin1Char(']');
        sectionEnd = lines.size();
    }
    // With a header at 0, a key at 1 and a blank line at 2, sectionEnd is 2: two new keys go in at
    // 2 and 3 in the order given, and the blank line moves to 4.
    for (qsizetype j = 0; j < values.size(); ++j)
        if (!done[j])
            lines.insert(sectionEnd++, values[j].first + QLatin1Char('=') + values[j].second);

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
    if (file.write(bytes) != bytes.size())
        return false;
    // The target is replaced only here; the earlier returns drop the temporary file.
    return file.commit();
}

QString UserSetupIniPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Framory/Setup.ini");
}

QString SetupIniReadPath(const QString& programCopy)
{
    const QString user = UserSetupIniPath();
    return QFileInfo::exists(user) ? user : programCopy;
}

bool WriteUserSetupValues(const QString& programCopy,
                          const QString& section,
                          const QList<QPair<QString, QString>>& values,
                          QString* error)
{
    const QString path = UserSetupIniPath();
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) {
        if (error)
            *error = QStringLiteral("%1: the folder cannot be made").arg(folder);
        return false;
    }
    const QString base = QFileInfo::exists(path) ? QString() : programCopy;
    if (!WriteIniValues(path, section, values, base)) {
        // The temporary file is created in this folder, so a folder without write permission is
        // reported as the reason.
        if (error)
            *error = QFileInfo(folder).isWritable() ? path : path + QStringLiteral(" (permission denied)");
        return false;
    }
    return true;
}

bool FirstSetupSaveFailure()
{
    // Asking uses up the one true answer for the whole process, so call this only when a failure
    // is about to be reported.
    static bool reported = false;
    const bool first = !reported;
    reported = true;
    return first;
}

} // namespace framory

// Shared pieces of the installer and uninstaller tests: an in-memory payload
// and file helpers for the sandbox.
#pragma once

#include "platform/system/ShellFolders.h"
#include "setup/Payload.h"

#include <QByteArray>
#include <QFile>
#include <QMap>
#include <QString>

// Resource "A<n>" of type "<n>A" holds `prefix` + n; resource `failAt`
// cannot be read.
class FakePayload : public framory::setup::PayloadSource {
public:
    explicit FakePayload(QByteArray prefix = "payload-", int failAt = 0) : prefix_(prefix), failAt_(failAt) {}
    bool writeResource(const QString& name, const QString& type, QIODevice& out, QString* error) override
    {
        const int n = name.mid(1).toInt();
        if (n == failAt_ || type.compare(QStringLiteral("%1A").arg(n), Qt::CaseInsensitive) != 0) {
            if (error)
                *error = "missing " + name;
            return false;
        }
        return out.write(content(n)) >= 0;
    }
    QByteArray content(int n) const { return prefix_ + QByteArray::number(n); }

private:
    QByteArray prefix_;
    int failAt_;
};

inline QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void writeFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(data);
}

// A user's folders laid out inside the sandbox `root`: a home, the shared
// applications and desktop-directories folders, and the merged menus.
inline framory::system::ShellFolders sandboxFolders(const QString& root)
{
    framory::system::ShellFolders folders;
    folders.documents = root + "/home/Documents";
    folders.desktop = root + "/home/Desktop";
    folders.programs = root + "/share/applications";
    folders.directories = root + "/share/desktop-directories";
    folders.menus = root + "/config/menus/applications-merged";
    return folders;
}

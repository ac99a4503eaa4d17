#include "setup/Installation.h"

#include "platform/system/DesktopEntry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>
#include <QThread>

#include <cstdio>

namespace framory::setup {

QStringList payloadFileNames()
{
    return {
        "Framory HELP.CHM",
        "Framory",
        "Uninstall",
        "Setup.ini",
        "LibAV/libmyutil.so",
        "LibAV/libSDL2-2.0.so.0",
        "LibAV/libavcodec.so.59",
        "LibAV/libavdevice.so.59",
        "LibAV/libavfilter.so.8",
        "LibAV/libavformat.so.59",
        "LibAV/libavutil.so.57",
        "LibAV/libswscale.so.6",
    };
}

Installation::Installation(PayloadSource& payload, system::ShellFolders folders, InstallHooks hooks)
    : payload_(payload), folders_(std::move(folders)), hooks_(std::move(hooks))
{
}

bool Installation::writePayloadFile(int n, const QString& path, QString* error)
{
    const QFileInfo target(path);
    QTemporaryFile tmp(target.absolutePath() + "/." + target.fileName() + ".XXXXXX");
    if (!tmp.open()) {
        if (error) *error = path + ": " + tmp.errorString();
        return false;
    }
    if (!payload_.writeResource(QStringLiteral("A%1").arg(n), QStringLiteral("%1A").arg(n), tmp, error))
        return false;
    if (!tmp.flush()) {
        if (error) *error = path + ": " + tmp.errorString();
        return false;
    }
    // Programs and libraries are executable; the help file and settings not.
    const bool binary = !path.endsWith(".CHM", Qt::CaseInsensitive) && !path.endsWith(".ini", Qt::CaseInsensitive);
    QFile::Permissions perms = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
    if (binary) perms |= QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;
    tmp.setPermissions(perms);
    if (std::rename(QFile::encodeName(tmp.fileName()).constData(), QFile::encodeName(path).constData()) != 0) {
        if (error) *error = path + ": " + QString::fromLocal8Bit(strerror(errno));
        return false;
    }
    tmp.setAutoRemove(false);
    return true;
}

void Installation::CreateDesktopShortcut(const QString& name, const QString& target, QStringList& list)
{
    const QString link = folders_.desktop + "/" + name + ".desktop";
    QDir().mkpath(folders_.desktop);
    if (!system::CreateShortcut(target, QString(), link, QString(), nullptr, true))
        hooks_.beep();
    list << link;
}

void Installation::testClick(const QString& installDir, QStringList& list)
{
    if (folders_.programs.isEmpty()) {
        hooks_.message(QStringLiteral("Error! Can not create Start Menu Folder!"));
        return;
    }
    const QString group = folders_.programs + "/" + kGroupName + "/";
    if (!QDir().mkpath(group)) {
        hooks_.message(QStringLiteral("Error! Can not create Start Menu Folder!"));
        return;
    }
    const struct {
        QString target;
        QString link;
    } entries[] = {
        {kHomePage, "Framory on the Web.desktop"},
        {installDir + "Uninstall", "Uninstall.desktop"},
        {installDir + "Framory HELP.CHM", "Framory HELP.desktop"},
        {installDir + "Framory", "Framory.desktop"},
    };
    for (const auto& e : entries)
        if (!system::CreateShortcut(e.target, QString(), group + e.link, QString()))
            return;
    list << group + "Framory.desktop" << group + "Framory HELP.desktop" << group + "Uninstall.desktop"
         << group + "Framory on the Web.desktop";
}

bool Installation::saveUninstallList(const QStringList& lines, const QString& path, QString* error)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) {
        if (error) *error = path + ": " + f.errorString();
        return false;
    }
    for (const QString& line : lines)
        f.write(line.toLocal8Bit() + "\r\n");
    if (!f.commit()) {
        if (error) *error = path + ": " + f.errorString();
        return false;
    }
    return true;
}

InstallOutcome Installation::run(const QString& installDir, bool desktopIcon)
{
    InstallOutcome outcome;
    QStringList& list = outcome.uninstallList;
    list << kUninstallMarker;
    const QStringList names = payloadFileNames();
    for (int n = 1; n <= names.size(); ++n) {
        hooks_.processEvents();
        const QString path = installDir + names[n - 1];
        QString error;
        if (!writePayloadFile(n, path, &error)) {
            outcome.payloadFailed = true;
            hooks_.message(QStringLiteral("Setup be damaged! Please check your system privileges,if you don't "
                                          "convinced that,you can setup to recommended directory."));
            break;
        }
        list << path;
        hooks_.fileWritten(n, path);
    }
    if (desktopIcon) CreateDesktopShortcut("Framory", installDir + "Framory", list);
    testClick(installDir, list);
    list << installDir + "Uninstall.txt";
    outcome.listSaved = saveUninstallList(list, installDir + "Uninstall.txt", &outcome.listError);
    return outcome;
}

} // namespace framory::setup

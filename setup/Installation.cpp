/*
 * Carries out an installation and records what it wrote, so that it can be undone later. run()
 * opens the installation folder once and passes the descriptor to the payload, log and list
 * writers, while the launcher and menu steps work by path. These steps share the growing list of
 * lines and madeFolders_, so the log is saved after the steps that make folders and the list comes
 * last. A payload failure ends the copying but not the later steps, so the files already written
 * still reach the list.
 */
#include "setup/Installation.h"

#include "app/video/LibAVFiles.h"
#include "platform/system/DesktopEntry.h"
#include "platform/system/InstallLog.h"
#include "platform/system/SafeFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace framory::setup {

// The position in this list is the resource number: the help file is 1, libmyutil.so is 5 and the
// libraries start at 6. Inserting a name shifts the number of every file after it, so the payload
// must be numbered to match.
QStringList payloadFileNames()
{
    QStringList names{"Framory HELP.CHM", "Framory", "Uninstall", "Setup.ini", "LibAV/libmyutil.so"};
    for (const char* library : {FRAMORY_LIBAV_FILES})
        names << QStringLiteral("LibAV/") + QLatin1String(library);
    names << "Framory.png";
    return names;
}

QByteArray menuFileText()
{
    QByteArray t =
        "<!DOCTYPE Menu PUBLIC \"-//freedesktop//DTD Menu 1.0//EN\"\n"
        " \"http://www.freedesktop.org/standards/menu-spec/menu-1.0.dtd\">\n"
        "<Menu>\n"
        "  <Name>Applications</Name>\n"
        "  <Menu>\n"
        "    <Name>Framory</Name>\n"
        "    <Directory>";
    t += kDirectoryFile;
    t += "</Directory>\n    <Include>\n";
    // The menu picks its entries by file name, so these must be the names testClick() writes into
    // the programs folder; both take them from kMenuEntries.
    for (const MenuEntry& e : kMenuEntries)
        t += QByteArray("      <Filename>") + e.file + "</Filename>\n";
    t += "    </Include>\n  </Menu>\n</Menu>\n";
    return t;
}

QByteArray directoryFileText(const QString& icon)
{
    return ("[Desktop Entry]\nVersion=1.0\nType=Directory\nName=" + QString::fromLatin1(kGroupName) +
            "\nIcon=" + system::escapeValue(icon) + "\n")
        .toUtf8();
}

// The payload is held by reference and must outlive this object. The documents folder is left
// unresolved, as nothing here writes to it.
Installation::Installation(PayloadSource& payload, system::ShellFolders folders, InstallHooks hooks)
    : payload_(payload), folders_(std::move(folders)), hooks_(std::move(hooks))
{
    // The list names every place as it really is, with no link on the way,
    // so the uninstaller can walk to it without following one.
    for (QString* place : {&folders_.desktop, &folders_.programs, &folders_.directories, &folders_.menus})
        *place = system::resolvedPath(*place);
}

namespace {

bool isSystemLibrary(const QString& name)
{
    // Uses the same list and the same "LibAV/" prefix as payloadFileNames(), so a name must match
    // in full to be replaced by a link.
    for (const char* library : {FRAMORY_LIBAV_FILES})
        if (name == QStringLiteral("LibAV/") + QLatin1String(library))
            return true;
    return false;
}

// Whether `folder` holds every LibAV library under its own file name.
bool holdsEveryLibrary(const QString& folder)
{
    // Without this check an empty setting would make the loop look for the libraries in "/".
    if (folder.isEmpty())
        return false;
    // One missing library rejects the whole folder, so a run links all the listed libraries or
    // none of them.
    for (const char* library : {FRAMORY_LIBAV_FILES})
        if (!QFileInfo(folder + "/" + QLatin1String(library)).isFile())
            return false;
    return true;
}

// Places a link `name` -> `target` in the open folder: made under a
// temporary name and renamed over whatever stood there.
bool linkIn(int folder, const QString& name, const QString& target, QString* error)
{
    // symlinkat fails when the name exists, so a temporary link left by an interrupted run is
    // removed first. The rename then replaces the old file or link in a single step.
    const QByteArray tmp = QFile::encodeName("." + name + ".link");
    ::unlinkat(folder, tmp.constData(), 0);
    if (::symlinkat(QFile::encodeName(target).constData(), folder, tmp.constData()) != 0 ||
        ::renameat(folder, tmp.constData(), folder, QFile::encodeName(name).constData()) != 0) {
        // The message is built before the cleanup below, because unlinkat can overwrite errno.
        if (error)
            *error = name + ": " + QString::fromLocal8Bit(std::strerror(errno));
        ::unlinkat(folder, tmp.constData(), 0);
        return false;
    }
    return true;
}

} // namespace

bool Installation::writePayloadFile(int n, int folder, const QString& name, QString* error)
{
    // Programs and libraries are executable; the help file, the settings and
    // the icon not.
    const bool binary = !name.endsWith(".CHM", Qt::CaseInsensitive) && !name.endsWith(".ini", Qt::CaseInsensitive) &&
                        !name.endsWith(".png", Qt::CaseInsensitive);
    // "LibAV/libmyutil.so" is split at the slash: LibAV is opened and libmyutil.so is written
    // inside it. Without a slash the index is -1, so mid(slash + 1) yields the whole name.
    const qsizetype slash = name.lastIndexOf('/');
    // Declared outside the block because folder may take over its raw descriptor, which has to
    // stay open until the file is written.
    system::Fd sub;
    if (slash > 0) {
        sub = system::openFolderBelow(folder, name.left(slash));
        if (!sub.ok()) {
            if (error)
                *error = name + ": " + QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
        folder = sub.get();
    }
    // A linked library skips its payload resource altogether; the numbering of the others is
    // unaffected.
    if (linkedLibraries_ && isSystemLibrary(name))
        return linkIn(folder, name.mid(slash + 1), systemLibraries_ + "/" + name.mid(slash + 1), error);
    return system::writeFileIn(
        folder, name.mid(slash + 1), binary ? 0755 : 0644,
        [&](QIODevice& out, QString* why) {
            // For n = 3 this asks for resource "A3" of type "3A".
            return payload_.writeResource(QStringLiteral("A%1").arg(n), QStringLiteral("%1A").arg(n), out, why);
        },
        error);
}

void Installation::CreateDesktopShortcut(const QString& name, const QString& target, QStringList& list)
{
    const QString link = folders_.desktop + "/" + name + ".desktop";
    system::EntryDetails details;
    details.icon = QFileInfo(target).absolutePath() + "/Framory.png";
    details.wmClass = kWindowClass;
    details.mimeTypes = kVideoTypes;
    details.takesFile = true;
    details.executable = true;
    details.owner = folders_.desktopOwner;
    // Noted before anything is made; the same list is checked again at the end to find the folders
    // this step created.
    const QStringList missing = system::missingFolders(folders_.desktop);
    // With another owner the folder is not made here, since it would then belong to this process's
    // user instead of that account.
    if (!details.owner)
        QDir().mkpath(folders_.desktop);
    // Only a launcher really written is listed: the uninstaller, perhaps
    // running as root, must never be told to remove a file that is not ours.
    if (system::CreateShortcut(target, QString(), link, QString(), nullptr, details))
        list << link;
    else
        hooks_.beep();
    // Runs whether or not the launcher was written, so a folder made before a failure is still
    // logged.
    madeFolders_ << system::existingFolders(missing);
}

void Installation::testClick(const QString& installDir, QStringList& list)
{
    const QString programs = folders_.programs;
    // The places can share missing parents, such as ~/.local/share above both the applications and
    // desktop-directories folders, so each folder is kept once.
    QStringList missing;
    for (const QString& place : {programs, folders_.directories, folders_.menus})
        if (!place.isEmpty())
            for (const QString& f : system::missingFolders(place))
                if (!missing.contains(f))
                    missing << f;
    // The empty checks come first and stop the chain, so no folder is made unless all three places
    // are set.
    const bool made = !programs.isEmpty() && !folders_.directories.isEmpty() && !folders_.menus.isEmpty() &&
                      QDir().mkpath(programs) && QDir().mkpath(folders_.directories) && QDir().mkpath(folders_.menus);
    // Recorded before the failure return, because mkpath may have made some of the folders before
    // one failed.
    madeFolders_ << system::existingFolders(missing);
    if (!made) {
        hooks_.message(QStringLiteral("Error! Can not create Start Menu Folder!"));
        return;
    }
    const QString icon = installDir + "Framory.png";
    // The order in which the entries are written; the list names them in
    // kMenuEntries' order.
    const struct {
        QString target;
        const MenuEntry& entry;
        bool program;
        QString document;
    } entries[] = {
        {QString::fromUtf8(kHomePage), kMenuEntries[3], false, {}},
        {installDir + "Uninstall", kMenuEntries[2], false, {}},
        // The program shows its help file in its own help window: no CHM
        // viewer is needed.
        {installDir + "Framory", kMenuEntries[1], false, installDir + "Framory HELP.CHM"},
        {installDir + "Framory", kMenuEntries[0], true, {}},
    };
    for (const auto& e : entries) {
        system::EntryDetails details;
        details.name = e.entry.name;
        details.icon = icon;
        details.document = e.document;
        // Only the main entry is registered for the video types. The help entry starts the same
        // program, but with the help file as its document.
        if (e.program) {
            details.wmClass = kWindowClass;
            details.mimeTypes = kVideoTypes;
            details.takesFile = true;
        }
        if (!system::CreateShortcut(e.target, QString(), programs + "/" + e.entry.file, QString(), nullptr, details))
            return;
    }
    // The group itself: its name and icon, and the menu that gathers the
    // entries under it.
    if (!system::writeFileAt(folders_.directories, kDirectoryFile, 0644, directoryFileText(icon), nullptr) ||
        !system::writeFileAt(folders_.menus, kMenuFile, 0644, menuFileText(), nullptr))
        return;
    // Reached only once the entries and both group files are written. The group's directory and
    // menu files get no line of their own here.
    for (const MenuEntry& e : kMenuEntries)
        list << programs + "/" + e.file;
}

bool Installation::saveLog(int folder, QString* error) const
{
    // Depends on madeFolders_ being complete, so this must run after the desktop and menu steps.
    // Paths are written in the file system's encoding, one to a line behind the marker text.
    QByteArray text;
    for (const QString& made : madeFolders_)
        text += system::kFolderMadeLine + QFile::encodeName(made) + "\n";
    text += linkedLibraries_ ? "LibAV: links to the system's libraries in " + QFile::encodeName(systemLibraries_) + "\n"
                             : QByteArray("LibAV: the copies of the libraries Setup carries\n");
    return system::writeFileIn(folder, QString::fromLatin1(system::kInstallLogFile), 0644, text, error);
}

bool Installation::saveUninstallList(const QStringList& lines, int folder, QString* error)
{
    // Unlike the log, the list uses the local 8-bit encoding and ends its lines with CR LF, so
    // whatever reads it has to strip both characters.
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += line.toLocal8Bit() + "\r\n";
    return system::writeFileIn(folder, QStringLiteral("Uninstall.txt"), 0644, bytes, error);
}

InstallOutcome Installation::run(const QString& installDir, bool desktopIcon, const QStringList& madeFolders)
{
    // Starts from the caller's folders afresh, so a second run does not inherit those of the
    // first.
    madeFolders_ = madeFolders;
    // Decided once, before the first file, so that writePayloadFile() and the log agree for the
    // whole run.
    linkedLibraries_ = holdsEveryLibrary(systemLibraries_);
    InstallOutcome outcome;
    QStringList& list = outcome.uninstallList;
    list << kUninstallMarker;
    // Held from the first file to the list: the folder may belong to someone
    // who could swap it for a link while root writes.
    const system::Fd folder = system::openFolderFromRoot(system::withoutTrailingSlash(installDir));
    // Copied at once, since later calls can change errno. It is meaningful only when the folder
    // failed to open, and is used only then.
    const QString folderError = QString::fromLocal8Bit(std::strerror(errno));
    const QStringList names = payloadFileNames();
    for (int n = 1; n <= names.size(); ++n) {
        hooks_.processEvents();
        const QString path = installDir + names[n - 1];
        QString error = folderError;
        // If the folder did not open, the test stops before an invalid descriptor is used, and the
        // first pass reports the failure and leaves the loop.
        if (!folder.ok() || !writePayloadFile(n, folder.get(), names[n - 1], &error)) {
            outcome.payloadFailed = true;
            hooks_.message(
                QStringLiteral("Setup be damaged! Please check your system privileges,if you don't "
                               "convinced that,you can setup to recommended directory."));
            break;
        }
        list << path;
        hooks_.fileWritten(n, path);
    }
    if (desktopIcon)
        CreateDesktopShortcut("Framory", installDir + "Framory", list);
    testClick(installDir, list);
    // The log gets a line only if it was really written; failing to write it does not fail the
    // installation.
    if (folder.ok() && saveLog(folder.get(), nullptr))
        list << installDir + system::kInstallLogFile;
    // The list names itself, and this line must be added before saving because the file is written
    // from these lines.
    list << installDir + "Uninstall.txt";
    if (!folder.ok()) {
        outcome.listError = installDir + "Uninstall.txt: " + folderError;
        return outcome;
    }
    outcome.listSaved = saveUninstallList(list, folder.get(), &outcome.listError);
    if (!outcome.listSaved)
        outcome.listError = installDir + outcome.listError;
    return outcome;
}

} // namespace framory::setup

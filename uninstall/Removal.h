// Removing what the installer listed. The list is read from a file anyone
// with write access to the installation folder could have changed, and root
// may run the removal in folders a normal user can change while it runs. So
// every line is checked against the few places the installer writes to, and
// every place is opened once from "/" without following links and held open
// from the check to the deletes, which happen relative to it: nothing is
// looked up by path again in between.
#pragma once

#include "platform/system/SafeFiles.h"
#include "platform/system/ShellFolders.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <optional>

#include <sys/stat.h>

namespace framory::uninstall {

inline constexpr char kUninstallMarker[] = "Quib Photo Editor Uninstall";
// The product page opened after a completed removal (the publisher's home
// page, a build setting shared by the three programs).
inline constexpr char kProductPage[] = FRAMORY_HOME_PAGE;

// The first run is the program started as "Uninstall" (case-sensitive);
// every other name is the temporary copy's run.
bool isFirstRun(const QString& executablePath);

// Reads the uninstall list (CR LF or LF lines). False when the file cannot
// be read, is empty or does not start with the marker line.
bool loadUninstallList(const QString& path, QStringList* lines, QByteArray* bytes = nullptr);

// The places of a user: the current user's as given, another account's as
// root sees them.
using FoldersOfUser = std::function<system::ShellFolders(uid_t uid)>;

// The default: this process's folders for its own user, the system-wide
// places for root, the account's per-user places for anyone else.
FoldersOfUser foldersOfUserFromSystem(const system::ShellFolders& own);

// The account of a user id (its home decides which folders are the user's).
using AccountOf = std::function<std::optional<system::UserAccount>(uid_t uid)>;

class RemovalPlan {
public:
    // Refused: the line names no place the installer writes to. Foreign: it
    // names a launcher or menu entry in a user's folder that root leaves
    // alone, because the file and the folder do not both belong to one user
    // or the folder lies outside that user's home.
    enum class Outcome { Removed, Remains, Refused, Foreign };

    // The installation folder is the folder of the list's own line (its
    // last), and only when the file there really is this list: it is read
    // through the held folder and must hold the same bytes. The list's owner
    // decides whose menu and desktop places the other lines may name.
    RemovalPlan(const QStringList& lines,
                const QByteArray& listBytes,
                const FoldersOfUser& foldersOf,
                AccountOf accountOf = &system::UserAccount::ofUid);
    ~RemovalPlan();

    bool listProven() const { return installFolder_.ok(); }
    QString installDir() const { return installDir_; }
    uid_t listOwner() const { return owner_; }
    const system::ShellFolders& places() const { return places_; }

    // The lines (of `lines`) whose file exists but which this user may not
    // remove (no write access to its folder): the installation needs
    // administrator rights.
    QStringList linesWithoutRights(const QStringList& lines);

    // Removes the menu group: its merged menu file, its directory file and
    // its entries. False only when the applications folder exists but
    // cannot be opened; then nothing is removed.
    bool removeGroup();

    // Removes the file a line names when it lies in an allowed place.
    // Removed also when it was already gone; Refused for a line outside
    // every allowed place (nothing touched).
    Outcome removeLine(const QString& line);

    // Removes, innermost first, the folders the installation's log says the
    // installer made, each only when it is empty and is one of the
    // installer's places, a folder above one or a folder inside the
    // installation; root removes a folder of a
    // user's installation only when that user owns it. Every other folder
    // stays. The log is read with the list, before its own line goes.
    void removeMadeFolders();
    const QStringList& madeFolders() const { return madeFolders_; }

private:
    struct Target {
        int folder = -1;
        int error = 0; // why the folder could not be opened
        QString folderPath;
        QString name;
        bool usersPlace = false; // a folder a user's own settings name
    };
    bool locate(const QString& line, Target* target);
    void readLog();
    bool mayRemove(int folder, const QString& name) const;
    // Whether root may remove `file` from the user's folder `folder`: one
    // user owns both, the list's owner when that is not root, and the
    // folder lies inside that user's home. Always true for a normal user,
    // whom the system itself keeps to what is theirs.
    bool usersOwnFile(int folder, const QString& folderPath, const struct stat& file) const;

    QString installDir_;
    system::Fd installFolder_;
    uid_t owner_ = 0;
    system::ShellFolders places_;
    AccountOf accountOf_;
    QStringList madeFolders_;
    struct Held {
        system::Fd fd;
        int error = 0; // errno of a failed opening
    };
    const Held& heldEntry(const QString& path);
    std::map<QString, Held> held_; // folders by path, each opened once
};

} // namespace framory::uninstall

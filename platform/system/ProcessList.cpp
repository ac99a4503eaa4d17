#include "platform/system/ProcessList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <cerrno>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace framory::system {

bool programRunsFrom(const QString& folder, const QString& part, const QString& procRoot)
{
    // The kernel names executables by their real path.
    const QString dir = withoutTrailingSlash(resolvedPath(QDir::cleanPath(folder)));
    const QDir proc(procRoot);
    for (const QString& entry : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System)) {
        bool numeric = false;
        entry.toLongLong(&numeric);
        if (!numeric)
            continue;
        QString exe = QFileInfo(proc.filePath(entry + "/exe")).symLinkTarget();
        if (exe.isEmpty())
            continue;
        // A replaced or removed executable still names its old place.
        if (exe.endsWith(" (deleted)"))
            exe.chop(10);
        const QFileInfo info(exe);
        if (info.path() == dir && info.fileName().contains(part, Qt::CaseSensitive))
            return true;
    }
    return false;
}

bool startDetachedAs(const QString& program,
                     const QString& folder,
                     const std::optional<UserAccount>& user,
                     const QStringList& arguments)
{
    if (!user || user->uid == ::geteuid())
        return QProcess::startDetached(program, arguments, folder);
    // Everything is made before the fork; the children only make system
    // calls. The middle child ends at once so the program is nobody's child.
    const QByteArray path = QFile::encodeName(program);
    const QByteArray dir = QFile::encodeName(folder);
    const QByteArray home = "HOME=" + QFile::encodeName(user->home);
    const QByteArray name = user->name.toLocal8Bit();
    const QByteArray userVar = "USER=" + name, logname = "LOGNAME=" + name;
    QList<QByteArray> env;
    for (const QString& e : QProcess::systemEnvironment()) {
        const QByteArray b = e.toLocal8Bit();
        // Root's own places and the sudo markers stay behind.
        if (b.startsWith("HOME=") || b.startsWith("USER=") || b.startsWith("LOGNAME=") || b.startsWith("MAIL=") ||
            b.startsWith("XDG_") || b.startsWith("SUDO_") || b.startsWith("PKEXEC_"))
            continue;
        env << b;
    }
    env << home << userVar << logname;
    std::vector<char*> envp;
    for (QByteArray& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    QList<QByteArray> args{path};
    for (const QString& a : arguments)
        args << a.toLocal8Bit();
    std::vector<char*> argv;
    for (QByteArray& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const uid_t uid = user->uid;
    const gid_t gid = user->gid;

    const pid_t pid = ::fork();
    if (pid < 0)
        return false;
    if (pid == 0) {
        if (::setsid() < 0) {
        }
        const pid_t grandchild = ::fork();
        if (grandchild != 0)
            ::_exit(grandchild < 0 ? 1 : 0);
        if (::setgroups(1, &gid) != 0 || ::setresgid(gid, gid, gid) != 0 || ::setresuid(uid, uid, uid) != 0)
            ::_exit(126);
        if (::chdir(dir.constData()) != 0)
            ::_exit(126);
        // A bare name is looked up in PATH, as the user's shell would.
        if (path.contains('/'))
            ::execve(path.constData(), argv.data(), envp.data());
        else
            ::execvpe(path.constData(), argv.data(), envp.data());
        ::_exit(127);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace framory::system

/*
 * Reads pages and a few facts out of a compiled help file through chmlib. Open looks at the file's
 * first bytes, opens a chmlib handle, wraps it in an object and parses the #SYSTEM record, so the
 * contents file, first page and title are settled before a caller gets the archive. Contains and
 * Read look a path up afresh on each call, and the parsing step uses both itself. The object owns
 * the handle and closes it when destroyed.
 */
#include "app/shell/ChmArchive.h"

#include "platform/system/NamedFile.h"

#include <QFile>

#include <chm_lib.h>

#include <cstring>

namespace framory {

namespace {

QByteArray ArchivePath(const QString& path)
{
    // "index.html" becomes "/index.html"; an empty path becomes "/".
    QByteArray p = path.toUtf8();
    if (!p.startsWith('/'))
        p.prepend('/');
    return p;
}

// Pages the archive's records name come without the leading slash.
QString AsPath(QString name)
{
    // An empty name stays empty, because ReadSystemRecord takes empty to mean that no name was
    // given.
    if (!name.isEmpty() && !name.startsWith(QLatin1Char('/')))
        name.prepend(QLatin1Char('/'));
    return name;
}

} // namespace

std::unique_ptr<ChmArchive> ChmArchive::Open(const QString& fileName, QString* error)
{
    if (!LooksLikeHelpFile(fileName)) {
        if (error)
            *error =
                QFile::exists(fileName) ? QStringLiteral("not a compiled help file") : QStringLiteral("no such file");
        return nullptr;
    }
    chmFile* handle = chm_open(QFile::encodeName(fileName).constData());
    if (!handle) {
        if (error)
            *error = QStringLiteral("the file cannot be read");
        return nullptr;
    }
    // The constructor is private, so std::make_unique cannot call it. From here the handle is
    // closed on whatever way out is taken.
    std::unique_ptr<ChmArchive> archive(new ChmArchive(handle));
    archive->ReadSystemRecord();
    return archive;
}

ChmArchive::ChmArchive(chmFile* handle) : handle_(handle) {}

ChmArchive::~ChmArchive() { chm_close(handle_); }

bool ChmArchive::LooksLikeHelpFile(const QString& fileName)
{
    // Never waits on a named pipe and takes nothing from one: only a regular
    // file's first bytes are looked at.
    const std::optional<std::string> start = ReadRegularFileStart(QFile::encodeName(fileName).toStdString(), 4);
    return start && *start == "ITSF";
}

bool ChmArchive::Contains(const QString& path) const
{
    chmUnitInfo info;
    return chm_resolve_object(handle_, ArchivePath(path).constData(), &info) == CHM_RESOLVE_SUCCESS;
}

std::optional<QByteArray> ChmArchive::Read(const QString& path) const
{
    chmUnitInfo info;
    if (chm_resolve_object(handle_, ArchivePath(path).constData(), &info) != CHM_RESOLVE_SUCCESS)
        return std::nullopt;
    // our help files are small; anything claiming more is damaged
    constexpr LONGUINT64 kLimit = 64 * 1024 * 1024;
    // The length comes from the file itself, so it is checked before a buffer of that size is
    // allocated.
    if (info.length > kLimit)
        return std::nullopt;
    QByteArray data(qsizetype(info.length), Qt::Uninitialized);
    const LONGINT64 got =
        chm_retrieve_object(handle_, &info, reinterpret_cast<unsigned char*>(data.data()), 0, LONGINT64(info.length));
    // The buffer starts uninitialized; a short read fails as a whole so that no unfilled tail gets
    // out.
    if (got != LONGINT64(info.length))
        return std::nullopt;
    return data;
}

QStringList ChmArchive::Files() const
{
    QStringList files;
    // Without captures the lambda converts to the C callback chmlib expects; the list travels
    // through the context pointer.
    const CHM_ENUMERATOR collect = [](chmFile*, chmUnitInfo* info, void* context) -> int {
        const QString path = QString::fromUtf8(info->path);
        if (!path.endsWith(QLatin1Char('/')) && !path.startsWith(QLatin1String("/#")) &&
            !path.startsWith(QLatin1String("/$")))
            static_cast<QStringList*>(context)->append(path);
        return CHM_ENUMERATOR_CONTINUE;
    };
    chm_enumerate(handle_, CHM_ENUMERATE_NORMAL | CHM_ENUMERATE_FILES, collect, &files);
    return files;
}

void ChmArchive::ReadSystemRecord()
{
    // #SYSTEM: a 4-byte version, then records of a 16-bit code, a 16-bit
    // length and that many bytes (a text ending in a zero for the codes here).
    if (const auto system = Read(QStringLiteral("/#SYSTEM"))) {
        const QByteArray& s = *system;
        qsizetype at = 4;
        // A record needs its four header bytes. One whose length runs past the end stops the loop,
        // and what was read before it is kept.
        while (at + 4 <= s.size()) {
            // Low byte first: bytes 0x0A, 0x01 give 266.
            const auto u16 = [&](qsizetype i) { return int(quint8(s[i])) | int(quint8(s[i + 1])) << 8; };
            const int code = u16(at);
            const int length = u16(at + 2);
            at += 4;
            if (at + length > s.size())
                break;
            // The text ends at its zero or at the record's length, so a missing zero does not run
            // into the next record.
            const QString text = QString::fromUtf8(s.constData() + at, qstrnlen(s.constData() + at, length));
            if (code == 0)
                contents_ = AsPath(text);
            else if (code == 2)
                defaultTopic_ = AsPath(text);
            else if (code == 3)
                title_ = text;
            // Steps by the recorded length, not the text's: a record at 4 with length 10 puts the
            // next at 18.
            at += length;
        }
    }
    // files made without those records: the usual names
    if (contents_.isEmpty() || !Contains(contents_)) {
        // Cleared first, so a name the archive does not hold cannot survive when no .hhc file is
        // found either.
        contents_.clear();
        for (const QString& f : Files())
            if (f.endsWith(QLatin1String(".hhc"), Qt::CaseInsensitive)) {
                contents_ = f;
                break;
            }
    }
    if (defaultTopic_.isEmpty() || !Contains(defaultTopic_))
        defaultTopic_ = Contains(QStringLiteral("/index.html")) ? QStringLiteral("/index.html") : QString();
}

} // namespace framory

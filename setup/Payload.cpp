/*
 * Writes and reads blobs carried behind an executable. The packer copies the executable, then the
 * blobs, and puts the index and a fixed-size trailer last, because only then are all offsets
 * known. The reader goes the other way: trailer, index, then the one blob asked for. The index is
 * parsed once per object and its outcome, good or bad, is kept for later calls, while blob bytes
 * are read afresh from the file on each request.
 */
#include "setup/Payload.h"

#include <QDataStream>
#include <QFile>
#include <QSaveFile>

namespace framory::setup {

namespace {

// The 17th byte is the terminating zero of the literal; only the first 16 are written and
// compared.
constexpr char kMagic[17] = "FramoryPayload01";
constexpr qint64 kTrailerSize = 8 + 8 + 16;
// Bounds the buffer that a damaged length field can make the reader allocate.
constexpr quint32 kMaxText = 4096;

// Copies exactly size bytes in pieces of up to 1 MiB, so 2.5 MiB takes at least three reads. A
// source that ends early gives false, with the earlier pieces already written; size 0 succeeds
// without reading.
bool copyRange(QIODevice& from, qint64 size, QIODevice& to)
{
    QByteArray buf(1 << 20, Qt::Uninitialized);
    while (size > 0) {
        const qint64 n = from.read(buf.data(), std::min<qint64>(size, buf.size()));
        if (n <= 0)
            return false;
        if (to.write(buf.constData(), n) != n)
            return false;
        size -= n;
    }
    return true;
}

} // namespace

AppendedPayload::AppendedPayload(QString file) : file_(std::move(file)) {}

const QVector<AppendedPayload::Entry>& AppendedPayload::entries()
{
    QString ignored;
    load(&ignored);
    return entries_;
}

// A failed parse is remembered like a good one: later calls return the stored result and message
// without opening the file again.
bool AppendedPayload::load(QString* error)
{
    if (loaded_) {
        if (!valid_ && error)
            *error = loadError_;
        return valid_;
    }
    loaded_ = true;
    auto fail = [&](const QString& why) {
        loadError_ = why;
        entries_.clear();
        if (error)
            *error = why;
        return false;
    };
    QFile f(file_);
    if (!f.open(QIODevice::ReadOnly))
        return fail(f.fileName() + ": " + f.errorString());
    const qint64 fileSize = f.size();
    // The trailer is found from the end of the file: in a file of 1000 bytes it starts at 968.
    if (fileSize < kTrailerSize || !f.seek(fileSize - kTrailerSize))
        return fail("no payload");
    QDataStream in(&f);
    in.setByteOrder(QDataStream::LittleEndian);
    quint64 indexOffset = 0, count = 0;
    in >> indexOffset >> count;
    char magic[16];
    if (in.readRawData(magic, 16) != 16 || memcmp(magic, kMagic, 16) != 0)
        return fail("no payload");
    const quint64 indexEnd = quint64(fileSize - kTrailerSize);
    if (indexOffset > indexEnd || count > 10000 || !f.seek(qint64(indexOffset)))
        return fail("damaged payload index");
    auto readText = [&](QString& s) {
        quint32 len = 0;
        in >> len;
        if (len > kMaxText)
            return false;
        QByteArray b(int(len), Qt::Uninitialized);
        if (in.readRawData(b.data(), int(len)) != int(len))
            return false;
        s = QString::fromUtf8(b);
        return true;
    };
    // If a length cannot be read it becomes 0 and readText still succeeds; the stream status
    // tested below catches that.
    for (quint64 i = 0; i < count; ++i) {
        Entry e;
        quint64 off = 0, size = 0;
        if (!readText(e.name) || !readText(e.type))
            return fail("damaged payload index");
        in >> off >> size;
        // Blobs must lie wholly before the index. Subtracting instead of adding off and size
        // avoids overflow: with the index at 500 and off at 400, size may be at most 100.
        if (in.status() != QDataStream::Ok || off > indexOffset || size > indexOffset - off)
            return fail("damaged payload index");
        e.offset = qint64(off);
        e.size = qint64(size);
        entries_.push_back(e);
    }
    valid_ = true;
    return true;
}

bool AppendedPayload::writeResource(const QString& name, const QString& type, QIODevice& out, QString* error)
{
    if (!load(error))
        return false;
    // The first match wins, so a later entry with the same name and type is never reached.
    for (const Entry& e : entries_) {
        if (e.name.compare(name, Qt::CaseInsensitive) != 0 || e.type.compare(type, Qt::CaseInsensitive) != 0)
            continue;
        QFile f(file_);
        if (!f.open(QIODevice::ReadOnly) || !f.seek(e.offset)) {
            if (error)
                *error = f.fileName() + ": " + f.errorString();
            return false;
        }
        if (!copyRange(f, e.size, out)) {
            if (error)
                *error = QStringLiteral("cannot copy resource %1: %2").arg(name, out.errorString());
            return false;
        }
        return true;
    }
    if (error)
        *error = QStringLiteral("resource %1 of type %2 not found").arg(name, type);
    return false;
}

bool packPayload(const QString& executable, const QVector<PackItem>& items, const QString& output, QString* error)
{
    auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    QFile exe(executable);
    if (!exe.open(QIODevice::ReadOnly))
        return fail(executable + ": " + exe.errorString());
    // The output name is not touched before commit, so every early return leaves an existing file
    // there as it was.
    QSaveFile out(output);
    if (!out.open(QIODevice::WriteOnly))
        return fail(output + ": " + out.errorString());
    if (!copyRange(exe, exe.size(), out))
        return fail("cannot copy " + executable);

    QByteArray index;
    QDataStream idx(&index, QIODevice::WriteOnly);
    idx.setByteOrder(QDataStream::LittleEndian);
    for (const PackItem& item : items) {
        QFile in(item.file);
        if (!in.open(QIODevice::ReadOnly))
            return fail(item.file + ": " + in.errorString());
        // The executable is already in the output, so this position counts from the start of the
        // file, as the reader expects.
        const qint64 offset = out.pos();
        if (!copyRange(in, in.size(), out))
            return fail("cannot copy " + item.file);
        const QByteArray n = item.name.toUtf8(), t = item.type.toUtf8();
        idx << quint32(n.size());
        idx.writeRawData(n.constData(), n.size());
        idx << quint32(t.size());
        idx.writeRawData(t.constData(), t.size());
        idx << quint64(offset) << quint64(in.size());
    }
    const qint64 indexOffset = out.pos();
    QByteArray trailer;
    QDataStream tr(&trailer, QIODevice::WriteOnly);
    tr.setByteOrder(QDataStream::LittleEndian);
    tr << quint64(indexOffset) << quint64(items.size());
    tr.writeRawData(kMagic, 16);
    if (out.write(index) != index.size() || out.write(trailer) != trailer.size())
        return fail(output + ": " + out.errorString());
    if (!out.commit())
        return fail(output + ": " + out.errorString());
    QFile::setPermissions(output, QFile::permissions(executable) | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther |
                                      QFile::ReadOwner | QFile::WriteOwner);
    return true;
}

} // namespace framory::setup

// The payload the installer carries: named, typed blobs appended to its own
// executable behind an index, read back through /proc/self/exe.
//
// Layout at the end of the file:
//   blob bytes ... | index | trailer
//   index:   per entry: u32 name length, name (UTF-8), u32 type length, type,
//            u64 offset from file start, u64 size
//   trailer: u64 index offset, u64 entry count, 16 bytes "FramoryPayload01"
// All numbers little-endian.
#pragma once

#include <QIODevice>
#include <QString>
#include <QVector>

namespace framory::setup {

// Where the installer's resources come from; tests give their own.
class PayloadSource {
public:
    virtual ~PayloadSource() = default;
    // Copies the resource of this name and type (compared without regard to
    // case) into `out`. False with `error` set when missing or unreadable.
    virtual bool writeResource(const QString& name, const QString& type, QIODevice& out, QString* error) = 0;
};

class AppendedPayload : public PayloadSource {
public:
    struct Entry {
        QString name;
        QString type;
        qint64 offset = 0;
        qint64 size = 0;
    };

    explicit AppendedPayload(QString file = QStringLiteral("/proc/self/exe"));
    bool writeResource(const QString& name, const QString& type, QIODevice& out, QString* error) override;
    // The index as read; empty when the file carries no payload.
    const QVector<Entry>& entries();

private:
    bool load(QString* error);
    QString file_;
    bool loaded_ = false;
    bool valid_ = false;
    QString loadError_;
    QVector<Entry> entries_;
};

struct PackItem {
    QString name;
    QString type;
    QString file;
};

// Writes `executable` followed by the items' bytes and the index to `output`
// (through a temporary name, made executable). False with `error` on failure.
bool packPayload(const QString& executable, const QVector<PackItem>& items, const QString& output, QString* error);

} // namespace framory::setup

#pragma once
// A compiled HTML help file (.chm), read with chmlib: its pages, style
// sheets and pictures by path, and the facts its #SYSTEM record gives (the
// contents file, the first page, the title).
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

struct chmFile;

namespace framory {

class ChmArchive {
public:
    // Opens the file; on failure returns nothing and says why in error.
    static std::unique_ptr<ChmArchive> Open(const QString& fileName, QString* error = nullptr);
    ~ChmArchive();
    ChmArchive(const ChmArchive&) = delete;
    ChmArchive& operator=(const ChmArchive&) = delete;

    // Paths are absolute inside the archive ("/index.html"); a path without
    // the leading slash is taken as one. Letter case does not matter.
    bool Contains(const QString& path) const;
    std::optional<QByteArray> Read(const QString& path) const;
    // Every file of the archive, its own bookkeeping ("#...", "$...") left out.
    QStringList Files() const;

    QString ContentsFile() const { return contents_; }
    QString DefaultTopic() const { return defaultTopic_; }
    QString Title() const { return title_; }

    // True when the file is a regular file that starts as a compiled help
    // file does; a pipe or a device is never waited on nor read.
    static bool LooksLikeHelpFile(const QString& fileName);

private:
    explicit ChmArchive(chmFile* handle);
    void ReadSystemRecord();
    chmFile* handle_;
    QString contents_;
    QString defaultTopic_;
    QString title_;
};

} // namespace framory

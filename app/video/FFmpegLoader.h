// The FFmpeg library loader: one process-wide object that loads the video
// libraries from a folder at run time, binds their exports by name into
// process-wide function pointers (see FFmpegFunctions.h) and unloads them.
// The program never links FFmpeg, so a missing or broken library set is a
// clear message at the first opening of a video instead of a refused start.
#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <mutex>

namespace framory {

// Row numbers of the library table.
enum TLibraryIndex : int {
    liAVCodec = 0,
    liAVDevice = 1,
    liAVFilter = 2,
    liAVFormat = 3,
    liAVUtil = 4,
    liSwScale = 5,
    liMyUtil = 6,
    liSDL = 7,
};
constexpr int LibraryCount = 8;

// A set of libraries: bit i stands for row i.
using TLibrarySet = std::uint8_t;
constexpr TLibrarySet LibraryBit(int index) { return static_cast<TLibrarySet>(1u << index); }
// What the probe needs: avcodec, avformat, avutil, swscale and myutil.
constexpr TLibrarySet ProbeLibrarySet = 0x79;

class TFFmpegLoader;

// One fixed row of the table.
struct TLibraryItem {
    int Index;
    const char* BaseName;
    int Version; // -1: the module file name has no version suffix
    // Looks up every export of the row; on the first missing one fills
    // error and returns false (the pointers bound so far stay until unbind).
    bool (*Bind)(const QString& moduleFileName, void* handle, QString& error);
    void (*Unbind)();
};

// The run-time state of one row.
struct TLibraryStatus {
    int Index = 0;
    QString ExplicitPath; // when set, replaces the built module file name
    void* Handle = nullptr;
    bool Bound = false;
};

class TFFmpegLoader {
public:
    TFFmpegLoader();
    ~TFFmpegLoader();
    TFFmpegLoader(const TFFmpegLoader&) = delete;
    TFFmpegLoader& operator=(const TFFmpegLoader&) = delete;

    // "lib<base>.so.<major>" ("lib<base>.so" for a row without a version),
    // or the explicit path when one is set.
    QString LibraryFileName(int index) const;

    bool LoadLibraryByIndex(int index);
    void UnloadLibraryByIndex(int index);
    bool IsLibraryLoaded(int index) const;

    // All or nothing: the first failure unloads every library of the set.
    bool LoadLibraries(TLibrarySet set);
    void UnloadLibraries(TLibrarySet set);
    bool LibrariesLoaded(TLibrarySet set) const;

    void SetLibraryFolder(const QString& folder) { m_libraryFolder = folder; }
    const QString& LibraryFolder() const { return m_libraryFolder; }
    const QString& LastError() const { return m_lastError; }
    bool AutoLogSink() const { return m_autoLogSink; }

    // Replaces a row's module file name with a full path (empty: none).
    void SetExplicitPath(int index, const QString& path);

    static const TLibraryItem& Item(int index);
    // The exports a row binds, in lookup order.
    static QStringList ExportNames(int index);

private:
    std::array<TLibraryStatus, LibraryCount> m_status;
    QString m_libraryFolder;
    QString m_lastError;
    bool m_autoLogSink = true;
};

// The one loader of the process, created on first use.
TFFmpegLoader& FFmpegLoader();

// Held around every decoder open and close, so that probes on different
// threads never open or close decoders at the same time.
std::mutex& DecoderLock();

} // namespace framory

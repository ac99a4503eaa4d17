/*
 * Opens the FFmpeg, SDL and myutil libraries at run time and fills the function pointers used to
 * call them. LoadLibraryByIndex opens a library, then looks up each name listed for it; the
 * library counts as loaded only when both steps succeed, and a failed lookup closes it again.
 * Unloading nulls the pointers before it closes the handle. One index selects the status entry,
 * the kItems row and the export table, so all three must keep the same order. Handles and bound
 * flags live in the single loader that FFmpegLoader() returns.
 */
#include "app/video/FFmpegLoader.h"

#include "app/video/FFmpegFunctions.h"
#include "app/video/FFmpegLogger.h"
#include "app/video/UnicodeProtocol.h"

#include <QFileInfo>

extern "C" {
#include <libavdevice/version_major.h>
#include <libavfilter/version_major.h>
}

#include <cassert>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <memory>
#include <vector>

namespace framory {

namespace ff {
// Here too the :: is needed: the header has already declared ff::name, and an unqualified name
// would pick up that pointer instead of the function.
#define FRAMORY_DEFINE_EXPORT(name) decltype(&::name) name = nullptr;
#define FRAMORY_DEFINE_OWN_EXPORT(name) decltype(&sig::name) name = nullptr;
FRAMORY_AVCODEC_EXPORTS(FRAMORY_DEFINE_EXPORT)
FRAMORY_AVFORMAT_EXPORTS(FRAMORY_DEFINE_EXPORT)
FRAMORY_AVUTIL_EXPORTS(FRAMORY_DEFINE_EXPORT)
FRAMORY_SWSCALE_EXPORTS(FRAMORY_DEFINE_EXPORT)
FRAMORY_AVDEVICE_EXPORTS(FRAMORY_DEFINE_OWN_EXPORT)
FRAMORY_AVFILTER_EXPORTS(FRAMORY_DEFINE_EXPORT)
FRAMORY_MYUTIL_EXPORTS(FRAMORY_DEFINE_OWN_EXPORT)
FRAMORY_SDL_EXPORTS(FRAMORY_DEFINE_OWN_EXPORT)
#undef FRAMORY_DEFINE_EXPORT
#undef FRAMORY_DEFINE_OWN_EXPORT
} // namespace ff

namespace {

// Ties an exported name to the pointer it fills. The slot is untyped so that pointers of different
// function types fit in one table; it is written and cleared as raw bytes.
struct ExportSlot {
    const char* name;
    void* slot; // address of the function pointer
    std::size_t size;
};

#define FRAMORY_EXPORT_SLOT(name) {#name, &ff::name, sizeof(ff::name)},
const std::vector<ExportSlot> kAVCodec = {FRAMORY_AVCODEC_EXPORTS(FRAMORY_EXPORT_SLOT)};
const std::vector<ExportSlot> kAVDevice = {FRAMORY_AVDEVICE_EXPORTS(FRAMORY_EXPORT_SLOT)};
const std::vector<ExportSlot> kAVFilter = {FRAMORY_AVFILTER_EXPORTS(FRAMORY_EXPORT_SLOT)};
const std::vector<ExportSlot> kAVFormat = {FRAMORY_AVFORMAT_EXPORTS(FRAMORY_EXPORT_SLOT)};
const std::vector<ExportSlot> kAVUtil = {FRAMORY_AVUTIL_EXPORTS(FRAMORY_EXPORT_SLOT)};
const std::vector<ExportSlot> kSwScale = {FRAMORY_SWSCALE_EXPORTS(FRAMORY_EXPORT_SLOT)};
const std::vector<ExportSlot> kMyUtil = {FRAMORY_MYUTIL_EXPORTS(FRAMORY_EXPORT_SLOT)};
const std::vector<ExportSlot> kSDL = {FRAMORY_SDL_EXPORTS(FRAMORY_EXPORT_SLOT)};
#undef FRAMORY_EXPORT_SLOT

const std::vector<ExportSlot>& ExportsOf(int index)
{
    // Must follow the order of the library indices, as kItems does; a swapped entry would look up
    // one library's names in another.
    static const std::vector<ExportSlot>* tables[LibraryCount] = {&kAVCodec, &kAVDevice, &kAVFilter, &kAVFormat,
                                                                  &kAVUtil,  &kSwScale,  &kMyUtil,   &kSDL};
    return *tables[index];
}

void ClearExports(int index)
{
    for (const ExportSlot& e : ExportsOf(index))
        std::memset(e.slot, 0, e.size);
}

// Stops at the first name that is not found and leaves the pointers before it set; the caller
// clears them by unloading the library.
bool BindExports(int index, const QString& moduleFileName, void* handle, QString& error)
{
    for (const ExportSlot& e : ExportsOf(index)) {
        // Discards an older error, so that the text read after a failed lookup belongs to this
        // one.
        dlerror();
        void* address = dlsym(handle, e.name);
        if (!address) {
            const char* why = dlerror();
            error = QString::asprintf("Load function %s@%s error: %s", e.name, moduleFileName.toLocal8Bit().constData(),
                                      why ? why : "symbol not found");
            return false;
        }
        static_assert(sizeof(void*) == sizeof(void (*)()));
        // Copying the bytes avoids a cast from an object pointer to a function pointer; the
        // assertion above makes sure that both have the same size.
        std::memcpy(e.slot, &address, e.size);
    }
    return true;
}

// Fixes the index at compile time, so that kItems can hold a plain function pointer without an
// index argument. The number must equal the row's position: BindRow<4> fills the avutil pointers.
template <int I>
bool BindRow(const QString& moduleFileName, void* handle, QString& error)
{
    return BindExports(I, moduleFileName, handle, error);
}
template <int I>
void UnbindRow()
{
    ClearExports(I);
}

// Module names follow the major versions of the headers the program was built
// against, so a library of another generation is never picked up.
const TLibraryItem kItems[LibraryCount] = {
    {liAVCodec, "avcodec", LIBAVCODEC_VERSION_MAJOR, &BindRow<0>, &UnbindRow<0>},
    {liAVDevice, "avdevice", LIBAVDEVICE_VERSION_MAJOR, &BindRow<1>, &UnbindRow<1>},
    {liAVFilter, "avfilter", LIBAVFILTER_VERSION_MAJOR, &BindRow<2>, &UnbindRow<2>},
    {liAVFormat, "avformat", LIBAVFORMAT_VERSION_MAJOR, &BindRow<3>, &UnbindRow<3>},
    {liAVUtil, "avutil", LIBAVUTIL_VERSION_MAJOR, &BindRow<4>, &UnbindRow<4>},
    {liSwScale, "swscale", LIBSWSCALE_VERSION_MAJOR, &BindRow<5>, &UnbindRow<5>},
    {liMyUtil, "myutil", -1, &BindRow<6>, &UnbindRow<6>},
    {liSDL, "SDL2-2.0", 0, &BindRow<7>, &UnbindRow<7>},
};

// Puts folder in front of LD_LIBRARY_PATH unless it is one of its entries.
// The dynamic linker reads that variable once at process start, so this
// reaches only the child processes the program starts; the libraries of
// this process are found through their full paths and $ORIGIN run paths.
void AddToLibraryPath(const QString& folder)
{
    QString clean = folder;
    // Trailing slashes are dropped so that /opt/ff/ and /opt/ff compare equal; the size check
    // keeps the root folder "/" intact.
    while (clean.size() > 1 && clean.endsWith('/'))
        clean.chop(1);
    const QString old = QString::fromLocal8Bit(qgetenv("LD_LIBRARY_PATH"));
    const QStringList entries = old.split(':', Qt::SkipEmptyParts);
    for (QString entry : entries) {
        while (entry.size() > 1 && entry.endsWith('/'))
            entry.chop(1);
        if (entry == clean)
            return;
    }
    // Folder /opt/ff before an old value of /usr/lib gives /opt/ff:/usr/lib. An empty old value
    // adds no colon, since an empty entry would stand for the current directory.
    const QString updated = old.isEmpty() ? clean : clean + ':' + old;
    setenv("LD_LIBRARY_PATH", updated.toLocal8Bit().constData(), 1);
}

// Loads fileName from folder when it is there, else by the system's search.
void* LoadModule(const QString& folder, const QString& fileName, QString& systemError)
{
    void* handle = nullptr;
    dlerror();
    if (!folder.isEmpty()) {
        QString full = folder;
        if (!full.endsWith('/'))
            full += '/';
        full += fileName;
        QFileInfo info(full);
        if (info.exists() && !info.isDir()) {
            AddToLibraryPath(folder);
            // RTLD_NOW makes unresolved symbols fail here and not at some later call; RTLD_LOCAL
            // keeps the library's symbols from resolving references in libraries loaded
            // afterwards.
            handle = dlopen(full.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
            if (!handle) {
                const char* why = dlerror();
                systemError = QString::fromLocal8Bit(why ? why : "unknown error");
            }
            // Returned even when null: a file that is present but does not load is reported as an
            // error, not replaced by a system copy.
            return handle;
        }
    }
    handle = dlopen(fileName.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        systemError = QString::fromLocal8Bit(why ? why : "unknown error");
    }
    return handle;
}

} // namespace

TFFmpegLoader::TFFmpegLoader()
{
    for (int i = 0; i < LibraryCount; ++i)
        m_status[i].Index = i;
}

// Libraries still loaded at the end of the run are left to the system: their
// own exit handlers may still run after us.
TFFmpegLoader::~TFFmpegLoader() = default;

const TLibraryItem& TFFmpegLoader::Item(int index)
{
    assert(index >= 0 && index < LibraryCount);
    return kItems[index];
}

QStringList TFFmpegLoader::ExportNames(int index)
{
    QStringList names;
    for (const ExportSlot& e : ExportsOf(index))
        names << QString::fromLatin1(e.name);
    return names;
}

// An explicit path wins over the built name. Otherwise myutil with version -1 gives libmyutil.so,
// and SDL2-2.0 with version 0 gives libSDL2-2.0.so.0.
QString TFFmpegLoader::LibraryFileName(int index) const
{
    assert(index >= 0 && index < LibraryCount);
    if (!m_status[index].ExplicitPath.isEmpty())
        return m_status[index].ExplicitPath;
    const TLibraryItem& item = kItems[index];
    QString name = QStringLiteral("lib") + QString::fromLatin1(item.BaseName) + QStringLiteral(".so");
    if (item.Version >= 0)
        name += '.' + QString::number(item.Version);
    return name;
}

// Only stores the path; a library that is already open stays as it is until it is unloaded and
// loaded again.
void TFFmpegLoader::SetExplicitPath(int index, const QString& path)
{
    assert(index >= 0 && index < LibraryCount);
    m_status[index].ExplicitPath = path;
}

// Opening and binding are tracked separately, so a repeated call skips whatever is already done.
// Failure leaves the library closed and the reason in m_lastError.
bool TFFmpegLoader::LoadLibraryByIndex(int index)
{
    assert(index >= 0 && index < LibraryCount);
    TLibraryStatus& status = m_status[index];
    const QString name = LibraryFileName(index);

    if (!status.Handle) {
        // A folder in the name itself comes before m_libraryFolder. Without a slash lastIndexOf
        // gives -1, so mid(slash + 1) below takes the whole name.
        const qsizetype slash = name.lastIndexOf('/');
        QString folder = slash >= 0 ? name.left(slash + 1) : QString();
        if (folder.isEmpty() && !m_libraryFolder.isEmpty()) {
            folder = m_libraryFolder;
            if (!folder.endsWith('/'))
                folder += '/';
        }
        const QString fileName = name.mid(slash + 1);
        QString systemError;
        void* handle = LoadModule(folder, fileName, systemError);
        if (!handle) {
            m_lastError = QString("Load library %1 error: %2").arg(folder + fileName, systemError);
            return false;
        }
        status.Handle = handle;
    }

    if (!status.Bound) {
        QString error;
        if (kItems[index].Bind(name, status.Handle, error)) {
            status.Bound = true;
            // Runs once per successful bind, since a call that finds the row already bound does
            // not get here.
            if (index == liAVDevice && ff::avdevice_register_all)
                ff::avdevice_register_all();
        } else {
            m_lastError = error;
        }
    }

    if (!status.Bound) {
        // Clears the pointers set before the failing name and closes the handle, so the next
        // attempt starts afresh.
        UnloadLibraryByIndex(index);
        return false;
    }

    // Must come after binding, when the avutil pointers are set. An existing logger is reused; one
    // created here lives until the program exits. This step and the protocol registration below
    // run again on each successful call, even if the library was loaded before.
    if (index == liAVUtil && m_autoLogSink) {
        static std::unique_ptr<TFFLogger> logger;
        if (!TFFLogger::Instance())
            logger = std::make_unique<TFFLogger>();
        TFFLogger::Instance()->Install();
    }
    if (index == liAVFormat)
        RegisterUnicodeProtocol();
    return true;
}

// May be called for a library that was never opened: its pointers are simply nulled again and
// nothing is closed.
void TFFmpegLoader::UnloadLibraryByIndex(int index)
{
    assert(index >= 0 && index < LibraryCount);
    TLibraryStatus& status = m_status[index];
    if (status.Bound) {
        kItems[index].Unbind();
        status.Bound = false;
    } else {
        // A bind that stopped half way leaves some pointers set.
        kItems[index].Unbind();
    }
    if (status.Handle) {
        // Comes after the pointers are nulled, so none is left pointing into code that may be
        // unmapped.
        dlclose(status.Handle);
        status.Handle = nullptr;
    }
}

bool TFFmpegLoader::IsLibraryLoaded(int index) const
{
    assert(index >= 0 && index < LibraryCount);
    return m_status[index].Handle && m_status[index].Bound;
}

// Loads in index order and is all or nothing: a failure unloads the whole set, including members
// that were loaded before this call.
bool TFFmpegLoader::LoadLibraries(TLibrarySet set)
{
    assert(set != 0 && "FFmpegLoader: empty library set");
    for (int i = 0; i < LibraryCount; ++i) {
        if (!(set & LibraryBit(i)))
            continue;
        if (!LoadLibraryByIndex(i)) {
            UnloadLibraries(set);
            return false;
        }
    }
    return true;
}

void TFFmpegLoader::UnloadLibraries(TLibrarySet set)
{
    assert(set != 0 && "FFmpegLoader: empty library set");
    for (int i = 0; i < LibraryCount; ++i)
        if (set & LibraryBit(i))
            UnloadLibraryByIndex(i);
}

// True only if each library in the set is both open and bound.
bool TFFmpegLoader::LibrariesLoaded(TLibrarySet set) const
{
    assert(set != 0 && "FFmpegLoader: empty library set");
    for (int i = 0; i < LibraryCount; ++i)
        if ((set & LibraryBit(i)) && !IsLibraryLoaded(i))
            return false;
    return true;
}

// The loader is created on the first call and shared by the whole process, as the function
// pointers are.
TFFmpegLoader& FFmpegLoader()
{
    static TFFmpegLoader loader;
    return loader;
}

// The loader's own methods do not take this lock; code that needs it must hold it itself.
std::mutex& DecoderLock()
{
    static std::mutex lock;
    return lock;
}

} // namespace framory

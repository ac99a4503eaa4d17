/*
 * These tests load the FFmpeg shared libraries at run time and check which files are mapped, which
 * functions are bound and what is left after a failure. TAVProbe::LoadAVLib asks the one loader
 * behind FFmpegLoader() for the libraries the probe needs, and the loader fills the function
 * pointers in namespace ff. Loader, pointers and environment belong to the whole process, so tests
 * that expect unloaded libraries must start with none left from an earlier test. A failed load has
 * to leave nothing behind: no library, no bound pointer, only the error text.
 */
#include "VideoTestSupport.h"
#include "tests/support/UnloadedLibraryLeaks.h"

#include "app/video/FFmpegFunctions.h"
#include "app/video/UnicodeProtocol.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>
#include <fstream>

using namespace framory;
using namespace framory::test;

namespace {

// The file a bound function really lives in.
std::string ModuleOf(const void* function)
{
    // dladdr finds the mapped object that contains the address. On failure the empty result
    // matches no expected path, so the comparison fails instead of passing by chance.
    Dl_info info{};
    if (!dladdr(function, &info) || !info.dli_fname)
        return {};
    // Links are resolved here, so the expected path must be that of the real file, not of a link
    // to it.
    return QFileInfo(QString::fromUtf8(info.dli_fname)).canonicalFilePath().toStdString();
}

// Looks for the name as part of a mapped path, so "libavutil.so.57" also finds a file called
// "libavutil.so.57.28.100". Paths inside the LibAV folder do not count.
bool SystemCopyMapped(const std::string& soname)
{
    std::ifstream maps("/proc/self/maps");
    std::string line;
    // The kernel lists mapped files by their resolved path, so the folder has to be resolved too
    // before the two can be compared.
    const std::string libav = QDir(LibAVFolder()).canonicalPath().toStdString();
    while (std::getline(maps, line))
        if (line.find("/" + soname) != std::string::npos && line.find(libav) == std::string::npos)
            return true;
    return false;
}

} // namespace

TEST(Loader, EveryRowNamesAFileOfTheLibAVFolder)
{
    for (int i = 0; i < LibraryCount; ++i) {
        const QString name = FFmpegLoader().LibraryFileName(i);
        EXPECT_TRUE(QFileInfo(LibAVFolder() + '/' + name).isFile()) << name.toStdString();
    }
    // The expected number comes from the headers this test is built with; file name and headers
    // must change together, because the bound functions are called with the types of those
    // headers.
    EXPECT_EQ(FFmpegLoader().LibraryFileName(liAVCodec).toStdString(),
              "libavcodec.so." + std::to_string(LIBAVCODEC_VERSION_MAJOR));
    EXPECT_EQ(FFmpegLoader().LibraryFileName(liMyUtil), "libmyutil.so");
}

TEST(Loader, ProbeSetComesFromLibAVAndOnlyFromThere)
{
    TAVProbe probe;
    EXPECT_FALSE(probe.AVLibLoaded());
    ASSERT_TRUE(probe.LoadAVLib(LibAVFolder())) << probe.LastError().toStdString();
    EXPECT_TRUE(probe.AVLibLoaded());
    for (int i : {liAVCodec, liAVFormat, liAVUtil, liSwScale, liMyUtil})
        EXPECT_TRUE(FFmpegLoader().IsLibraryLoaded(i)) << i;
    // The probe asks for five libraries only; these three must stay out after its load.
    for (int i : {liAVDevice, liAVFilter, liSDL})
        EXPECT_FALSE(FFmpegLoader().IsLibraryLoaded(i)) << i;

    // The copies resolve one another through their run path: no system copy
    // of any FFmpeg library is pulled into the process beside them.
    const std::string libav = QDir(LibAVFolder()).canonicalPath().toStdString();
    // The bound pointer itself is examined, which shows where a call would really go and not just
    // which file was requested.
    EXPECT_EQ(ModuleOf(reinterpret_cast<void*>(ff::avcodec_open2)), libav + "/libavcodec.so.59");
    EXPECT_EQ(ModuleOf(reinterpret_cast<void*>(ff::av_log)), libav + "/libavutil.so.57");
    EXPECT_EQ(ModuleOf(reinterpret_cast<void*>(ff::sws_scale)), libav + "/libswscale.so.6");
    for (const char* so : {"libavcodec.so.59", "libavformat.so.59", "libavutil.so.57", "libswscale.so.6"})
        EXPECT_FALSE(SystemCopyMapped(so)) << so;
}

TEST(Loader, SecondLoadLoadsAndRegistersNothingNew)
{
    TAVProbe probe;
    ASSERT_TRUE(probe.LoadAVLib(LibAVFolder()));
    // An unchanged address after the second call shows that the binding was kept.
    const auto openBefore = ff::avcodec_open2;
    EXPECT_TRUE(UnicodeProtocolRegistered());
    ASSERT_TRUE(probe.LoadAVLib(LibAVFolder()));
    EXPECT_EQ(ff::avcodec_open2, openBefore);
    EXPECT_EQ(UnicodeProtocolRegistrations(), 1);
}

TEST(Loader, LibraryFolderGoesInFrontOfTheSearchPathOnce)
{
    setenv("LD_LIBRARY_PATH", "/opt/other", 1);
    TAVProbe probe;
    ASSERT_TRUE(probe.LoadAVLib(LibAVFolder()));
    // The same folder spelled with a trailing slash must not be added a second time.
    ASSERT_TRUE(probe.LoadAVLib(LibAVFolder() + '/'));
    EXPECT_EQ(std::string(getenv("LD_LIBRARY_PATH")), LibAVFolder().toStdString() + ":/opt/other");
}

TEST(Loader, MissingLibraryUnloadsTheWholeSet)
{
    // An explicit path to a file that does not exist, under a name no system
    // folder holds either, so nothing can stand in for it.
    const QString missing = QStringLiteral("/nonexistent/framory/libswscale-missing.so.6");
    // The explicit path applies to this one library; the others still come from the folder passed
    // to LoadAVLib.
    FFmpegLoader().SetExplicitPath(liSwScale, missing);
    TAVProbe probe;
    {
        // The block limits the guard to the load that is expected to unload libraries again.
        framory::testsupport::IgnoreLeaksOfUnloadedLibraries unloadedOnPurpose;
        EXPECT_FALSE(probe.LoadAVLib(LibAVFolder()));
    }
    EXPECT_FALSE(probe.AVLibLoaded());
    const std::string error = probe.LastError().toStdString();
    // rfind from position 0 can match only at the start, so this is a "begins with" test. The text
    // after the prefix comes from the system's dynamic loader.
    EXPECT_EQ(error.rfind("Load library " + missing.toStdString() + " error: ", 0), 0u) << error;
    EXPECT_NE(error.find("cannot open shared object file"), std::string::npos) << error;
    EXPECT_EQ(FFmpegLoader().LastError(), probe.LastError());
    for (int i = 0; i < LibraryCount; ++i)
        EXPECT_FALSE(FFmpegLoader().IsLibraryLoaded(i)) << i;
    // A pointer kept after the unload would lead into memory that is no longer mapped.
    EXPECT_EQ(ff::avcodec_open2, nullptr);
    EXPECT_THROW(probe.LoadFile(CorpusFile("still.png")), EAVProbeError);
}

TEST(Loader, LibraryWithoutOneExportIsNotLoaded)
{
    // The fake folder holds the real avcodec and an avformat without
    // avformat_find_stream_info.
    const QString folder = QStringLiteral(FRAMORY_FAKE_LIBAV_DIR);
    ASSERT_TRUE(QFileInfo(folder + "/libavformat.so.59").isFile());
    // QFile::link fails when the target name exists, so a link left by an earlier run goes first.
    // The result is ignored because there may be none.
    QFile::remove(folder + "/libavcodec.so.59");
    ASSERT_TRUE(QFile::link(LibAVFolder() + "/libavcodec.so.59", folder + "/libavcodec.so.59"));
    // The missing function has to be on the loader's list, otherwise its absence would not stop
    // the load.
    ASSERT_TRUE(FFmpegLoader().ExportNames(liAVFormat).contains("avformat_find_stream_info"));

    TAVProbe probe;
    {
        framory::testsupport::IgnoreLeaksOfUnloadedLibraries unloadedOnPurpose;
        EXPECT_FALSE(probe.LoadAVLib(folder));
    }
    const std::string error = probe.LastError().toStdString();
    EXPECT_EQ(error.rfind("Load function avformat_find_stream_info@libavformat.so.59 error: ", 0), 0u) << error;
    EXPECT_NE(error.find("undefined symbol: avformat_find_stream_info"), std::string::npos) << error;
    EXPECT_FALSE(FFmpegLoader().IsLibraryLoaded(liAVFormat));
    EXPECT_FALSE(FFmpegLoader().IsLibraryLoaded(liAVCodec)); // loaded first, then unloaded with the set
    EXPECT_EQ(ff::avformat_open_input, nullptr);
    EXPECT_EQ(ff::avcodec_open2, nullptr);

    // The real set still loads afterwards.
    EXPECT_TRUE(probe.LoadAVLib(LibAVFolder())) << probe.LastError().toStdString();
}

TEST(Loader, OpeningWithoutLibrariesNamesTheFirstMissingOne)
{
    TAVProbe probe;
    // The exception is caught by hand because its message is checked, not just its type.
    try {
        probe.LoadFile(CorpusFile("still.png"));
        FAIL() << "no exception";
    } catch (const EAVProbeError& e) {
        EXPECT_STREQ(e.what(), "LibAVCodec not loaded.");
    }
    // avcodec alone: the check moves on to avformat.
    ASSERT_TRUE(FFmpegLoader().LoadLibraryByIndex(liAVCodec)) << FFmpegLoader().LastError().toStdString();
    try {
        probe.LoadFile(CorpusFile("still.png"));
        FAIL() << "no exception";
    } catch (const EAVProbeError& e) {
        EXPECT_STREQ(e.what(), "LibAVFormat not loaded.");
    }
}

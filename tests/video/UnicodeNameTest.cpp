// Runs in the C locale, whose character set is ASCII, so the corpus
// file with accented and Japanese letters in its name cannot be expressed in
// it and must reach the demuxer through a "unicode:" address.
#include "VideoTestSupport.h"

#include "app/video/UnicodeProtocol.h"

#include <clocale>
#include <langinfo.h>

using namespace framory;
using namespace framory::test;

class UnicodeName : public LoadedProbe {
protected:
    void SetUp() override
    {
        std::setlocale(LC_ALL, "C");
        LoadedProbe::SetUp();
    }
};

TEST_F(UnicodeName, NameOutsideTheCharsetOpensThroughTheUnicodeAddress)
{
    ASSERT_STREQ(nl_langinfo(CODESET), "ANSI_X3.4-1968");
    const QString path = CorpusFile(QString::fromUtf8("vidéo_日本語.avi"));
    EXPECT_EQ(TCustomAVProbe::DemuxerFileName(path), "unicode:utf8:" + path.toStdString());

    ASSERT_TRUE(probe.LoadFile(path)) << probe.LastError().toStdString();
    TVideoStreamInfo info;
    ASSERT_TRUE(probe.GetVideoStreamInfo(info));
    EXPECT_EQ(info.Width, 96);
    EXPECT_EQ(info.Height, 64);
    int frames = 0;
    while (probe.ReadFrame(-1), probe.FrameReady())
        ++frames;
    EXPECT_EQ(frames, 25);
    // Seeking goes through the same I/O.
    ASSERT_TRUE(probe.Seek(-1, 0));
    probe.ReadFrame(-1);
    EXPECT_TRUE(probe.FrameReady());
    EXPECT_EQ(probe.FrameTime(), 0);

    // A missing file of such a name reports itself with the letters the
    // locale cannot show replaced.
    const QString missing = CorpusFile(QString::fromUtf8("nié.avi"));
    EXPECT_FALSE(probe.LoadFile(missing));
    EXPECT_EQ(probe.LastError(), CorpusFile("ni?.avi") + ": no such file or directory");
}

TEST(UnicodeAddress, ProtocolAndPlainNamesPassAsTheyAre)
{
    std::setlocale(LC_ALL, "C");
    const struct {
        const char* name;
        const char* passed;
    } cases[] = {
        {"http://example.org/clip.avi", "http://example.org/clip.avi"},
        {"/tmp/plain name.avi", "/tmp/plain name.avi"},
        {"unicode:utf8:/tmp/x.avi", "unicode:utf8:/tmp/x.avi"},
        {"/tmp/a:b.avi", "/tmp/a:b.avi"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TCustomAVProbe::DemuxerFileName(QString::fromUtf8(c.name)), c.passed) << c.name;
    EXPECT_EQ(UnicodePathOf("unicode:utf8:/tmp/a:b.avi"), "/tmp/a:b.avi");
}

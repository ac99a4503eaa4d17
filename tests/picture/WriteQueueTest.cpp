#include "PictureTestSupport.h"

#include "platform/picture/PictureWriteQueue.h"

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <tuple>

using namespace framory;
using namespace picture_test;

namespace {

PictureComponent componentWith(const Bitmap& picture, int bits, int samples, int quality)
{
    PictureComponent c;
    c.setBitmap(picture);
    c.params().bitsPerSample = bits;
    c.params().samplesPerPixel = samples;
    c.params().jpegQuality = quality;
    c.params().hasExif = true;
    c.params().exifMake = "Kiv";
    return c;
}

} // namespace

TEST(PictureWriteQueue, WritesTheFilesASaveOnTheCallingThreadWritesInQueueOrder)
{
    // Several formats (one slow quantised picture ahead of quick ones), more
    // pictures than the queue holds, and the component changed right after
    // each submit: with one worker or several, every file must be the one a
    // direct save of the picture as submitted, in the same series, gives (so
    // palettes are shared the same whichever worker is faster), the outcomes
    // come back in queue order, and no file takes its name before an earlier
    // one.
    struct Case {
        std::string name;
        Bitmap picture;
        int bits, samples, quality;
    };
    const std::vector<Case> cases = {
        {"a.png", gradientPicture(800, 600, 2), 8, 1, 80}, {"b.bmp", bandPicture(37, 21), 8, 3, 80},
        {"c.jpg", gradientPicture(161, 97, 1), 8, 3, 80},  {"d.jpg", gradientPicture(64, 48, 3), 8, 3, 35},
        {"e.gif", gradientPicture(50, 40, 4), 8, 1, 80},   {"f.bmp", bandPicture(9, 7), 8, 3, 80},
    };
    for (const std::size_t workers : {std::size_t{1}, std::size_t{3}}) {
        const std::string dir = freshDir("write_queue_same_" + std::to_string(workers));
        std::vector<PictureWriteQueue::Written> outcomes;
        {
            PictureWriteQueue queue(workers + 1, workers);
            for (const Case& c : cases) {
                PictureComponent component = componentWith(c.picture, c.bits, c.samples, c.quality);
                queue.submit(component, dir + "/queued-" + c.name);
                component.params().jpegQuality = 5; // later changes do not reach the queued picture
                component.bitmap().fillBlack();
                auto some = queue.takeFinished();
                outcomes.insert(outcomes.end(), some.begin(), some.end());
            }
            auto rest = queue.waitAll();
            outcomes.insert(outcomes.end(), rest.begin(), rest.end());
            EXPECT_EQ(queue.pending(), 0u);
        }
        ASSERT_EQ(outcomes.size(), cases.size());
        SeriesPalette directSeries;
        struct timespec previous {};
        for (std::size_t i = 0; i < cases.size(); ++i) {
            const Case& c = cases[i];
            const std::string queued = dir + "/queued-" + c.name;
            EXPECT_EQ(outcomes[i].path, queued);
            EXPECT_TRUE(outcomes[i].result.ok) << outcomes[i].result.error;
            // a rename sets the file's change time
            struct stat st {};
            ASSERT_EQ(::stat(queued.c_str(), &st), 0);
            EXPECT_GE(std::tie(st.st_ctim.tv_sec, st.st_ctim.tv_nsec), std::tie(previous.tv_sec, previous.tv_nsec))
                << c.name << " named before the picture ahead of it, " << workers << " workers";
            previous = st.st_ctim;
            const std::string direct = dir + "/direct-" + c.name;
            ASSERT_TRUE(componentWith(c.picture, c.bits, c.samples, c.quality)
                            .save(direct, {}, SeriesPlace{&directSeries, i})
                            .ok);
            EXPECT_EQ(fileBytes(queued), fileBytes(direct)) << c.name << ", " << workers << " workers";
        }
    }
}

TEST(PictureWriteQueue, FailureTakesItsPlaceAndQueuedPicturesOutliveTheQueue)
{
    const std::string dir = freshDir("write_queue_failure");
    const PictureComponent picture = componentWith(bandPicture(), 8, 3, 80);
    std::vector<PictureWriteQueue::Written> outcomes;
    {
        PictureWriteQueue queue(4, 2);
        queue.submit(picture, dir + "/first.bmp");
        queue.submit(picture, dir + "/no such folder/second.bmp");
        queue.submit(picture, dir + "/third.bmp");
        outcomes = queue.waitAll();
        // Queued and never waited for: the queue's end still writes it.
        queue.submit(picture, dir + "/last.bmp");
    }
    ASSERT_EQ(outcomes.size(), 3u);
    EXPECT_TRUE(outcomes[0].result.ok);
    EXPECT_FALSE(outcomes[1].result.ok);
    EXPECT_FALSE(outcomes[1].result.error.empty());
    EXPECT_TRUE(outcomes[2].result.ok);
    EXPECT_TRUE(std::filesystem::exists(dir + "/third.bmp"));
    EXPECT_TRUE(std::filesystem::exists(dir + "/last.bmp"));
    EXPECT_FALSE(std::filesystem::exists(dir + "/no such folder"));
}

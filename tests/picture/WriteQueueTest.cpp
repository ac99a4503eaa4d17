#include "PictureTestSupport.h"

#include "platform/picture/PictureWriteQueue.h"

#include <filesystem>

using namespace framory;
using namespace picture_test;

namespace {

PictureComponent componentWith(const Bitmap& picture, int bits, int samples, int quality) {
    PictureComponent c;
    c.setBitmap(picture);
    c.params().bitsPerSample = bits;
    c.params().samplesPerPixel = samples;
    c.params().jpegQuality = quality;
    c.params().hasExif = true;
    c.params().exifMake = "Kiv";
    return c;
}

}  // namespace

TEST(PictureWriteQueue, WritesTheFilesASaveOnTheCallingThreadWrites) {
    // Several formats (one quantised on the worker), more pictures than the
    // queue holds, and the component changed right after each submit: every
    // file must be the one a direct save of the picture as submitted gives,
    // and the outcomes come back in queue order.
    const std::string dir = freshDir("write_queue_same");
    struct Case {
        std::string name;
        Bitmap picture;
        int bits, samples, quality;
    };
    const std::vector<Case> cases = {
        {"a.jpg", gradientPicture(161, 97, 1), 8, 3, 80},
        {"b.png", gradientPicture(120, 90, 2), 8, 1, 80},
        {"c.bmp", bandPicture(37, 21), 8, 3, 80},
        {"d.jpg", gradientPicture(64, 48, 3), 8, 3, 35},
        {"e.gif", gradientPicture(50, 40, 4), 8, 1, 80},
    };
    std::vector<PictureWriteQueue::Written> outcomes;
    {
        PictureWriteQueue queue(1);
        for (const Case& c : cases) {
            PictureComponent component = componentWith(c.picture, c.bits, c.samples, c.quality);
            queue.submit(component, dir + "/queued-" + c.name);
            component.params().jpegQuality = 5;  // later changes do not reach the queued picture
            component.bitmap().fillBlack();
            auto some = queue.takeFinished();
            outcomes.insert(outcomes.end(), some.begin(), some.end());
        }
        auto rest = queue.waitAll();
        outcomes.insert(outcomes.end(), rest.begin(), rest.end());
        EXPECT_EQ(queue.pending(), 0u);
    }
    ASSERT_EQ(outcomes.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(outcomes[i].path, dir + "/queued-" + c.name);
        EXPECT_TRUE(outcomes[i].result.ok) << outcomes[i].result.error;
        const std::string direct = dir + "/direct-" + c.name;
        ASSERT_TRUE(componentWith(c.picture, c.bits, c.samples, c.quality).save(direct).ok);
        EXPECT_EQ(fileBytes(dir + "/queued-" + c.name), fileBytes(direct)) << c.name;
    }
}

TEST(PictureWriteQueue, FailureTakesItsPlaceAndQueuedPicturesOutliveTheQueue) {
    const std::string dir = freshDir("write_queue_failure");
    const PictureComponent picture = componentWith(bandPicture(), 8, 3, 80);
    std::vector<PictureWriteQueue::Written> outcomes;
    {
        PictureWriteQueue queue(4);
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

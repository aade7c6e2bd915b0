#include "platform/gallery/thumbnail_loader.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/core/file_test_support.h"
#include "platform/render/image_test_support.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

TEST(ThumbnailLoaderTest, PicturesAreDecodedSmallOnAWorkerThread) {
    testing::TempFolder temp;
    const fs::path big = temp.path() / "big.jpg", small = temp.path() / "small.jpg",
                   broken = temp.path() / "broken.png";
    auto write = [](const fs::path& file, const std::vector<uint8_t>& bytes) {
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    };
    write(big, image_test::EncodeJpeg(1200, 600));
    write(small, image_test::EncodeJpeg(40, 30));
    // The broken file sits between the good ones, which shows that a failure yields a result of
    // its own and the worker carries on.
    write(broken, image_test::PngClaimingSize(30000, 30000));

    ThumbnailLoader loader(256);
    loader.Request({big, broken, small});
    loader.WaitIdle();
    const std::vector<ThumbnailLoader::Result> results = loader.TakeFinished();
    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(results[0].file, big);
    EXPECT_TRUE(results[0].ok);
    // 1200 x 600 is scaled by 256 / 1200, which makes the height 128.
    EXPECT_EQ(results[0].image.width, 256);
    EXPECT_EQ(results[0].image.height, 128);
    EXPECT_FALSE(results[1].ok);
    EXPECT_NE(results[1].error.find("30000"), std::string::npos) << results[1].error;
    EXPECT_TRUE(results[2].ok);
    // Already within 256, so it is not enlarged.
    EXPECT_EQ(results[2].image.width, 40);
    for (const ThumbnailLoader::Result& r : results)
        EXPECT_NE(r.decoded_on, std::this_thread::get_id());
    // The first TakeFinished emptied the list, so no result is handed out twice.
    EXPECT_TRUE(loader.TakeFinished().empty());
}

TEST(ThumbnailLoaderTest, PngsComeSmallWithoutBeingDecodedWholeAndOnesOverTheBudgetNotAtAll) {
    testing::TempFolder temp;
    const fs::path big = temp.path() / "big.png", huge = temp.path() / "huge.png";
    auto write = [](const fs::path& file, const std::vector<uint8_t>& bytes) {
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    };
    write(big, [] {
        std::vector<uint8_t> grey(size_t{2560} * 1600 * 4, 128);
        return ImageCodec::EncodePng(2560, 1600, 4, grey.data(), nullptr);
    }());
    write(huge, image_test::PngClaimingSize(16384, 16384));

    ImageCodec::ResetStats();
    ThumbnailLoader loader(256);
    loader.Request({big, huge});
    loader.WaitIdle();
    const std::vector<ThumbnailLoader::Result> results = loader.TakeFinished();
    ASSERT_EQ(results.size(), 2u);
    ASSERT_TRUE(results[0].ok) << results[0].error;
    EXPECT_EQ(results[0].image.width, 256);
    EXPECT_EQ(results[0].image.height, 160);
    EXPECT_FALSE(results[1].ok);
    EXPECT_NE(results[1].error.find("megapixels"), std::string::npos) << results[1].error;
    // One decode, in squares of 10.
    EXPECT_EQ(ImageCodec::Stats().decodes, 1);
    EXPECT_EQ(ImageCodec::Stats().largest_buffer, 256 * 160);
}

}  // namespace
}  // namespace engine

#include "platform/render/png_encoder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

#include "platform/core/file_test_support.h"
#include "platform/core/files.h"
#include "platform/data/testing.h"
#include "platform/render/encode_workers.h"
#include "platform/render/image_codec.h"
#include "platform/render/png_encode_operation.h"
#include "platform/render/texture_2d.h"

namespace engine {
namespace {

std::vector<uint8_t> Pattern(int w, int h, int channels) {
    std::vector<uint8_t> pixels(static_cast<size_t>(w) * h * channels);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<uint8_t>(i * 31 + (i >> 7));
    return pixels;
}

// The picture decoded to RGBA equals the pixels given.
void ExpectHolds(std::span<const uint8_t> png, int w, int h, int channels,
                 const std::vector<uint8_t>& pixels) {
    ImageCodec::Image image;
    std::string error;
    ASSERT_TRUE(ImageCodec::Decode(png, &image, &error)) << error;
    ASSERT_EQ(image.width, w);
    ASSERT_EQ(image.height, h);
    int wrong = 0;
    for (size_t p = 0; p < static_cast<size_t>(w) * h; ++p)
        for (int k = 0; k < channels; ++k)
            wrong += image.rgba[p * 4 + k] != pixels[p * channels + k];
    EXPECT_EQ(wrong, 0);
}

class PngEncoderTest : public ::testing::Test {
  protected:
    PngEncoder& encoder() { return te_.engine().GetService<PngEncoder>(); }
    testing::TempFolder folder_;
    TestEngine te_;
};

TEST_F(PngEncoderTest, AnEncodeIsDoneAtTheStartOfALaterFrameWithThePngAndThePixels) {
    const std::vector<uint8_t> pixels = Pattern(300, 200, 4);
    auto op = encoder().EncodeAsync(300, 200, 4, pixels);
    EXPECT_FALSE(op->IsDone());
    encoder().WaitForEncodes();
    EXPECT_FALSE(op->IsDone()) << "only a frame's start finishes an operation";
    te_.Step();
    ASSERT_TRUE(op->IsDone());
    ASSERT_TRUE(op->ok()) << op->error();
    ExpectHolds(op->png(), 300, 200, 4, pixels);
    EXPECT_EQ(op->pixels(), pixels);
    EXPECT_EQ(encoder().running(), 0);
}

TEST_F(PngEncoderTest, WithAFileThePngIsWrittenWholeOrTheEarlierFileStays) {
    const std::vector<uint8_t> pixels = Pattern(64, 48, 3);
    const auto file = folder_.path() / "shot.png";
    auto op = encoder().EncodeAsync(64, 48, 3, pixels, file);
    encoder().WaitForEncodes();
    te_.Step();
    ASSERT_TRUE(op->ok()) << op->error();
    EXPECT_TRUE(op->png().empty());
    const auto bytes = ReadFileBytes(file);
    ASSERT_TRUE(bytes);
    ExpectHolds({reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size()}, 64, 48, 3,
                pixels);

    // A disk that takes no more: the write fails, the file holds the earlier picture.
    {
        testing::FileSizeLimit disk_full(16);
        auto failed = encoder().EncodeAsync(64, 48, 3, Pattern(64, 48, 3), file);
        encoder().WaitForEncodes();
        te_.Step();
        ASSERT_TRUE(failed->IsDone());
        EXPECT_FALSE(failed->ok());
        EXPECT_FALSE(failed->error().empty());
    }
    EXPECT_EQ(ReadFileBytes(file), bytes);
}

// A lent texture is back whole before its operation is done, the file and the pixels handed
// back hold what it had, and one destroyed while lent takes its pixels with it harmlessly.
TEST_F(PngEncoderTest, ALentTexturesPixelsComeBackAndAreWhatWasSaved) {
    const std::vector<uint8_t> pixels = Pattern(96, 64, 4);
    auto* texture =
        NewAsset<Texture2D>(96, 64, TextureFormat::RGBA32, false, false, std::vector(pixels));
    auto* doomed =
        NewAsset<Texture2D>(96, 64, TextureFormat::RGBA32, false, false, Pattern(96, 64, 4));
    const auto file = folder_.path() / "lent.png";
    auto op = encoder().EncodeLentAsync(*texture, file);
    auto gone = encoder().EncodeLentAsync(*doomed, folder_.path() / "gone.png");
    Destroy(doomed);
    encoder().WaitForEncodes();
    te_.Step();
    ASSERT_TRUE(op->ok()) << op->error();
    ASSERT_TRUE(gone->ok()) << gone->error();
    EXPECT_EQ(texture->RawPixels(), pixels);
    EXPECT_EQ(op->pixels(), pixels);
    const auto bytes = ReadFileBytes(file);
    ASSERT_TRUE(bytes);
    ExpectHolds({reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size()}, 96, 64, 4,
                pixels);
    Destroy(texture);
}

TEST_F(PngEncoderTest, NothingToEncodeFailsAsAnOperationToo) {
    auto* unreadable = NewAsset<Texture2D>(8, 8, TextureFormat::RGBA32, false, false);
    unreadable->Apply(false, true);
    const std::shared_ptr<PngEncodeOperation> ops[] = {
        encoder().EncodeAsync(0, 10, 4, {}),
        encoder().EncodeAsync(4, 4, 2, std::vector<uint8_t>(32)),
        encoder().EncodeAsync(4, 4, 4, std::vector<uint8_t>(10)),
        encoder().EncodeAsync(*unreadable),
    };
    te_.Step();
    for (const auto& op : ops) {
        EXPECT_TRUE(op->IsDone());
        EXPECT_FALSE(op->ok());
        EXPECT_FALSE(op->error().empty());
    }
    EXPECT_NE(ops[3]->error().find("not readable"), std::string::npos);
}

TEST(PngEncoderEngineTest, AnEngineEndingMidEncodeWaitsForItsWorkers) {
    auto te = std::make_unique<TestEngine>();
    testing::TempFolder folder;
    auto op = te->engine().GetService<PngEncoder>().EncodeAsync(
        1500, 1000, 4, Pattern(1500, 1000, 4), folder.path() / "late.png");
    te.reset();
    EXPECT_FALSE(op->IsDone());
    EXPECT_TRUE(IsExistingFile(folder.path() / "late.png"));
}

TEST(EncodeWorkersTest, PartsRunOnceEachAlsoFromAJobOnTheOnlyWorker) {
    EncodeWorkers workers(1);
    std::vector<std::atomic<int>> runs(40);
    std::atomic<bool> done{false};
    // The only worker is busy with this job: the job's own thread takes every part.
    workers.Post([&] {
        workers.ParallelFor(40, [&](int i) { ++runs[static_cast<size_t>(i)]; });
        done = true;
    });
    while (!done)
        std::this_thread::yield();
    for (const auto& r : runs)
        EXPECT_EQ(r, 1);

    std::atomic<int> ran{0};
    EXPECT_THROW(workers.ParallelFor(8,
                                     [&](int i) {
                                         ++ran;
                                         if (i == 3)
                                             throw std::runtime_error("part 3");
                                     }),
                 std::runtime_error);
    EXPECT_EQ(ran, 8);
}

}  // namespace
}  // namespace engine

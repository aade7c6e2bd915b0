#include "platform/render/gpu_resource_cache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/render/gl_context.h"
#include "platform/render/texture_2d.h"

namespace engine {
namespace {

// Pixels no two rows or levels of which are alike.
std::vector<uint8_t> NoisePixels(size_t bytes, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<uint8_t> pixels(bytes);
    for (uint8_t& p : pixels)
        p = static_cast<uint8_t>(random());
    return pixels;
}

// A level of a GL texture as the device holds it, in the texture's own format.
std::vector<uint8_t> Level(GLuint id, int level, const Texture2D& t) {
    glBindTexture(GL_TEXTURE_2D, id);
    GLint w = 0, h = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &h);
    std::vector<uint8_t> out(static_cast<size_t>(w) * h * t.channels());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, level, t.channels() == 4 ? GL_RGBA : GL_RGB, GL_UNSIGNED_BYTE,
                  out.data());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    return out;
}

class GpuResourceCacheTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string why;
        if (!GlContext::SharedOffscreen(64, 64, &why))
            GTEST_SKIP() << "no offscreen OpenGL context: " << why;
        cache_ = std::make_unique<GpuResourceCache>(stats_);
        white_ = cache_->TextureFor(*Texture2D::WhiteTexture());
    }
    void TearDown() override { cache_.reset(); }

    // Frames drawing the texture until its content `version` is what the device draws.
    int FramesUntilShown(Texture2D& t, uint64_t version) {
        for (int frame = 1; frame <= 1000; ++frame) {
            cache_->BeginFrame();
            cache_->TextureFor(t);
            if (cache_->textures[t.InstanceId()].content == version)
                return frame;
        }
        return -1;
    }

    RenderDevice::Stats stats_;
    std::unique_ptr<GpuResourceCache> cache_;
    GLuint white_ = 0;
};

// A large texture goes up over several frames, drawn white until it is complete; then every
// level of it is what an upload at once gives.
TEST_F(GpuResourceCacheTest, BandedUploadDrawsWhatAWholeUploadDraws) {
    struct Case {
        int width, height;
        TextureFormat format;
        bool mips, readable;
    } cases[] = {
        {2048, 1536, TextureFormat::RGBA32, false, true},
        {1500, 1001, TextureFormat::RGB24, true, false},  // rows of an odd length, bands uneven
        {1030, 1030, TextureFormat::RGBA32, true, true},  // just over the size that goes in bands
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        const size_t bytes =
            static_cast<size_t>(c.width) * c.height * (c.format == TextureFormat::RGBA32 ? 4 : 3);
        ASSERT_GT(bytes, GpuResourceCache::kBandedBytes);
        const std::vector<uint8_t> pixels = NoisePixels(bytes, c.width);
        Texture2D banded(c.width, c.height, c.format, c.mips, false, pixels);
        Texture2D whole(c.width, c.height, c.format, c.mips, false, pixels);
        banded.Apply(true, !c.readable);

        cache_->BeginFrame();
        EXPECT_EQ(cache_->TextureFor(banded), white_) << "drawn before its content is up";
        const int frames = 1 + FramesUntilShown(banded, banded.ContentVersion());
        EXPECT_GE(frames, static_cast<int>(bytes / GpuResourceCache::kBandBytes));
        const GLuint shown = cache_->TextureFor(banded);
        EXPECT_NE(shown, white_);
        EXPECT_EQ(banded.DevicePixels().empty(), !c.readable)
            << "a non-readable texture keeps its pixels until they are all up, and no longer";
        const GLuint reference = cache_->TextureFor(whole, true);
        const int levels = c.mips ? banded.MipmapCount() : 1;
        for (int level = 0; level < levels; ++level)
            EXPECT_TRUE(Level(shown, level, banded) == Level(reference, level, whole))
                << "level " << level << " differs";
    }
}

bool IsSpare(const GpuResourceCache& cache, GLuint id) {
    return std::any_of(cache.spares.begin(), cache.spares.end(),
                       [id](const GpuResourceCache::Storage& s) { return s.id == id; });
}

// New content of a texture on show goes up while the previous picture is drawn; content
// changed again mid-upload starts over with the newest. The picture replaced is kept for the
// next upload of its size, and a whole upload asked for mid-way (a copy) takes the newest at
// once.
TEST_F(GpuResourceCacheTest, ChangedContentReplacesThePictureOnceItIsAllUp) {
    const int w = 1600, h = 1200;
    const size_t bytes = static_cast<size_t>(w) * h * 4;
    const std::vector<uint8_t> first = NoisePixels(bytes, 1), second = NoisePixels(bytes, 2),
                               third = NoisePixels(bytes, 3);
    Texture2D t(w, h, TextureFormat::RGBA32, false, false, first);
    const GLuint old = cache_->TextureFor(t, true);
    ASSERT_TRUE(Level(old, 0, t) == first);

    t.RawPixels() = second;
    t.Apply();
    for (int frame = 0; frame < 3; ++frame) {
        cache_->BeginFrame();
        EXPECT_EQ(cache_->TextureFor(t), old);
    }
    EXPECT_TRUE(Level(old, 0, t) == first) << "the picture on show changed mid-upload";

    t.RawPixels() = third;
    t.Apply();
    ASSERT_GT(FramesUntilShown(t, t.ContentVersion()), 0);
    const GLuint shown = cache_->TextureFor(t);
    EXPECT_NE(shown, old);
    EXPECT_TRUE(Level(shown, 0, t) == third);
    EXPECT_TRUE(IsSpare(*cache_, old));

    t.RawPixels() = first;
    t.Apply();
    cache_->BeginFrame();
    EXPECT_EQ(cache_->TextureFor(t), shown);
    EXPECT_EQ(cache_->textures[t.InstanceId()].upload.storage.id, old)
        << "the next upload of the size goes into the picture let go of";
    const GLuint copied = cache_->TextureFor(t, true);
    EXPECT_TRUE(Level(copied, 0, t) == first);
    EXPECT_EQ(cache_->textures[t.InstanceId()].upload.content, 0u) << "the banded one is dropped";
}

// A texture destroyed mid-upload leaves no GL texture behind, old picture or new: they are
// kept a while for another texture of the size, then deleted, and deleted with the cache.
TEST_F(GpuResourceCacheTest, TextureDestroyedMidUploadFreesItsGlTextures) {
    const int w = 2048, h = 1536;
    for (bool cache_goes : {false, true}) {
        SCOPED_TRACE(cache_goes ? "the cache goes" : "frames pass");
        auto t = std::make_unique<Texture2D>(w, h, TextureFormat::RGBA32, true, false,
                                             NoisePixels(static_cast<size_t>(w) * h * 4, 7));
        const uint64_t key = t->InstanceId();
        const GLuint old = cache_->TextureFor(*t, true);
        t->Apply();
        for (int frame = 0; frame < 2; ++frame) {
            cache_->BeginFrame();
            cache_->TextureFor(*t);
        }
        const GLuint pending = cache_->textures[key].upload.storage.id;
        ASSERT_NE(pending, 0u);
        ASSERT_TRUE(glIsTexture(pending));

        t.reset();
        cache_->BeginFrame();
        EXPECT_EQ(cache_->textures.count(key), 0u);
        EXPECT_LE(cache_->spares.size(), GpuResourceCache::kSpareCount);
        if (cache_goes) {
            cache_ = std::make_unique<GpuResourceCache>(stats_);
        } else {
            for (uint64_t frame = 0; frame <= GpuResourceCache::kSpareFrames; ++frame)
                cache_->BeginFrame();
            EXPECT_TRUE(cache_->spares.empty());
        }
        EXPECT_FALSE(glIsTexture(old));
        EXPECT_FALSE(glIsTexture(pending));
    }
}

}  // namespace
}  // namespace engine

#include "platform/render/texture_2d.h"

#include <algorithm>

#include "platform/core/log.h"
#include "platform/render/image_codec.h"
#include "platform/render/render_system.h"

namespace engine {

namespace {

// Logs and corrects instead of failing, since a constructor has no result to return: a width of 0
// becomes 1.
int ClampSide(int side, const char* what) {
    if (side >= 1 && side <= ImageCodec::kMaxSide)
        return side;
    Log::Error(std::string("[Texture] A texture ") + what + " of " + std::to_string(side) +
               " is out of range 1.." + std::to_string(ImageCodec::kMaxSide));
    return std::clamp(side, 1, ImageCodec::kMaxSide);
}

}  // namespace

Texture2D::Texture2D(int width, int height, TextureFormat format, bool mipChain, bool linear)
    : Texture2D(width, height, format, mipChain, linear, {}) {}

Texture2D::Texture2D(int width, int height, TextureFormat format, bool mipChain, bool linear,
                     std::vector<uint8_t> pixels)
    : format_(format), linear_(linear), mip_chain_(mipChain) {
    width_ = ClampSide(width, "width");
    height_ = ClampSide(height, "height");
    mip_count_ = mip_chain_ ? FullMipCount(width_, height_) : 1;
    const size_t size = static_cast<size_t>(width_) * height_ * channels();
    if (pixels.size() == size)
        pixels_ = std::move(pixels);
    else
        pixels_.assign(size, 0);
    SetName("Texture2D");
}

bool Texture2D::CheckReadable(const char* what) const {
    if (readable_)
        return true;
    Log::Error(std::string("[Texture] ") + what + ": texture '" + name() +
               "' is not readable; its pixels live on the graphics device only");
    return false;
}

// Coordinates outside the texture read the nearest edge pixel, whereas SetPixel refuses them.
Color Texture2D::GetPixel(int x, int y) const {
    if (!CheckReadable("GetPixel"))
        return Color::black();
    x = std::clamp(x, 0, width_ - 1);
    y = std::clamp(y, 0, height_ - 1);
    // In a 4-wide texture with 3 channels, pixel (1, 2) starts at byte (2 * 4 + 1) * 3 = 27.
    // Without an alpha channel the pixel reads as opaque.
    const uint8_t* p = &pixels_[(static_cast<size_t>(y) * width_ + x) * channels()];
    return FromColor32({p[0], p[1], p[2], channels() == 4 ? p[3] : uint8_t{255}});
}

std::vector<Color32> Texture2D::GetPixels32() const {
    if (!CheckReadable("GetPixels32"))
        return {};
    const size_t count = static_cast<size_t>(width_) * height_;
    std::vector<Color32> out(count);
    const int c = channels();
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* p = &pixels_[i * c];
        out[i] = {p[0], p[1], p[2], c == 4 ? p[3] : uint8_t{255}};
    }
    return out;
}

std::vector<Color> Texture2D::GetPixels() const {
    // Checked here as well as in GetPixels32, so the error names the method the caller used.
    if (!CheckReadable("GetPixels"))
        return {};
    std::vector<Color32> bytes = GetPixels32();
    std::vector<Color> out(bytes.size());
    std::transform(bytes.begin(), bytes.end(), out.begin(), FromColor32);
    return out;
}

// Returns false without a log entry for a pixel outside the texture. Alpha is dropped when the
// format has no channel for it.
bool Texture2D::SetPixel(int x, int y, Color color) {
    if (!CheckReadable("SetPixel"))
        return false;
    if (x < 0 || y < 0 || x >= width_ || y >= height_)
        return false;
    const Color32 b = ToColor32(color);
    uint8_t* p = &pixels_[(static_cast<size_t>(y) * width_ + x) * channels()];
    p[0] = b.r;
    p[1] = b.g;
    p[2] = b.b;
    if (channels() == 4)
        p[3] = b.a;
    return true;
}

// The count must match exactly; on a mismatch nothing is written.
bool Texture2D::SetPixels32(const std::vector<Color32>& colors) {
    if (!CheckReadable("SetPixels32"))
        return false;
    const size_t count = static_cast<size_t>(width_) * height_;
    if (colors.size() != count) {
        Log::Error("[Texture] SetPixels: " + std::to_string(colors.size()) +
                   " colours given for a texture of " + std::to_string(count) + " pixels");
        return false;
    }
    const int c = channels();
    for (size_t i = 0; i < count; ++i) {
        uint8_t* p = &pixels_[i * c];
        p[0] = colors[i].r;
        p[1] = colors[i].g;
        p[2] = colors[i].b;
        if (c == 4)
            p[3] = colors[i].a;
    }
    return true;
}

bool Texture2D::SetPixels(const std::vector<Color>& colors) {
    if (!CheckReadable("SetPixels"))
        return false;
    std::vector<Color32> bytes(colors.size());
    std::transform(colors.begin(), colors.end(), bytes.begin(), ToColor32);
    return SetPixels32(bytes);
}

// Needed after SetPixel, SetPixels or ReadPixels, as those do not raise the content version.
void Texture2D::Apply(bool updateMipmaps, bool makeNoLongerReadable) {
    if (!CheckReadable("Apply"))
        return;
    ++content_version_;
    // A pending mipmap update is kept: passing false does not cancel one asked for earlier.
    mips_dirty_ = updateMipmaps || mips_dirty_;
    // Only the flag changes here. The bytes must stay until the device has copied them, and
    // DevicePixelsTaken frees them then.
    if (makeNoLongerReadable)
        readable_ = false;
}

// Unlike the constructor, refuses a bad size and leaves the texture as it was. On success the old
// pixels are lost and all bytes are zero.
bool Texture2D::Reinitialize(int width, int height) {
    if (width < 1 || height < 1 || width > ImageCodec::kMaxSide || height > ImageCodec::kMaxSide) {
        Log::Error("[Texture] Reinitialize: size " + std::to_string(width) + " x " +
                   std::to_string(height) + " is out of range");
        return false;
    }
    width_ = width;
    height_ = height;
    mip_count_ = mip_chain_ ? FullMipCount(width_, height_) : 1;
    pixels_.assign(static_cast<size_t>(width_) * height_ * channels(), 0);
    ++content_version_;
    mips_dirty_ = true;
    return true;
}

// Takes its size from the image but keeps the texture's format. It needs no readable texture, and
// can make one readable again, because it replaces all pixels. Decoding goes into a local image,
// so a failure leaves the texture untouched; the reason goes to `error` if given, else to the log.
bool Texture2D::LoadImage(std::span<const uint8_t> bytes, bool markNonReadable,
                          std::string* error) {
    ImageCodec::Image image;
    std::string why;
    if (!ImageCodec::Decode(bytes, &image, &why)) {
        if (error)
            *error = why;
        else
            Log::Warning("[Texture] LoadImage into '" + name() + "' failed: " + why);
        return false;
    }
    width_ = image.width;
    height_ = image.height;
    mip_count_ = mip_chain_ ? FullMipCount(width_, height_) : 1;
    if (format_ == TextureFormat::RGBA32) {
        pixels_ = std::move(image.rgba);
    } else {
        const size_t count = static_cast<size_t>(width_) * height_;
        pixels_.resize(count * 3);
        // The decoded image has 4 bytes per pixel, so its alpha is skipped: pixel 2 goes from
        // bytes 8 to 10 into bytes 6 to 8.
        for (size_t i = 0; i < count; ++i)
            for (int k = 0; k < 3; ++k)
                pixels_[i * 3 + k] = image.rgba[i * 4 + k];
    }
    readable_ = !markNonReadable;
    ++content_version_;
    mips_dirty_ = true;
    return true;
}

std::vector<uint8_t> Texture2D::EncodeToPNG() const {
    if (!CheckReadable("EncodeToPNG"))
        return {};
    std::string error;
    std::vector<uint8_t> png =
        ImageCodec::EncodePng(width_, height_, channels(), pixels_.data(), &error);
    // An empty result is the sign of failure, and callers get it as it is.
    if (png.empty())
        Log::Error("[Texture] EncodeToPNG of '" + name() + "': " + error);
    return png;
}

bool Texture2D::ReadPixels(RectInt source, int destX, int destY, bool recalculateMipmaps) {
    if (!CheckReadable("ReadPixels"))
        return false;
    RenderSystem* system = RenderSystem::Current();
    if (!system) {
        Log::Error("[Texture] ReadPixels: no engine is running");
        return false;
    }
    RenderTexture* from = system->ActiveTarget();
    const RectInt bounds = system->TargetRect(from);
    // Clip the source to the target and the destination to this texture.
    RectInt clipped = source.Intersect(bounds);
    const int shift_x = clipped.x - source.x, shift_y = clipped.y - source.y;
    RectInt dest{destX + shift_x, destY + shift_y, clipped.width, clipped.height};
    const RectInt inside = dest.Intersect({0, 0, width_, height_});
    clipped.x += inside.x - dest.x;
    clipped.y += inside.y - dest.y;
    clipped.width = inside.width;
    clipped.height = inside.height;
    if (!(clipped == source) || inside.x != destX || inside.y != destY)
        Log::Warning(
            "[Texture] ReadPixels: the rectangle reaches outside the image; the rest is "
            "left out");
    if (clipped.empty())
        return false;
    std::vector<uint8_t> rgba;
    if (!system->ReadTarget(from, clipped, &rgba))
        return false;
    const int c = channels();
    for (int row = 0; row < clipped.height; ++row) {
        for (int col = 0; col < clipped.width; ++col) {
            const uint8_t* s = &rgba[(static_cast<size_t>(row) * clipped.width + col) * 4];
            uint8_t* d =
                &pixels_[(static_cast<size_t>(inside.y + row) * width_ + inside.x + col) * c];
            for (int k = 0; k < c; ++k)
                d[k] = s[k];
        }
    }
    if (recalculateMipmaps)
        mips_dirty_ = true;
    return true;
}

Texture2D* Texture2D::WhiteTexture() {
    static Texture2D* white = [] {
        auto* t = new Texture2D(4, 4, TextureFormat::RGBA32, false, false);
        std::fill(t->pixels_.begin(), t->pixels_.end(), uint8_t{255});
        t->SetName("white");
        t->MarkBuiltin();
        return t;
    }();
    return white;
}

// Swapping with an empty vector gives the memory back, which clear() would not do. Readable
// textures keep their bytes.
void Texture2D::DevicePixelsTaken() {
    if (!readable_)
        std::vector<uint8_t>().swap(pixels_);
}

}  // namespace engine

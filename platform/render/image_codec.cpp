/*
 * Decodes PNG and JPEG pictures from memory to RGBA bytes, bottom row first, and passes PNG
 * encoding on to PngWriter. DecodeAtLeast picks the decoder by the first bytes of the data, not by
 * a file name, and each decoder checks the size in the header before it allocates pixels. Failures
 * come back as false with a message; libjpeg's fatal errors get there by longjmp, and exceptions
 * that reach DecodeAtLeast are caught there.
 */
#include "platform/render/image_codec.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <new>

#include <png.h>

#include <jpeglib.h>

#include "platform/render/png_writer.h"

namespace engine::ImageCodec {

namespace {

// Takes 64-bit sides and multiplies them only after each has passed kMaxSide, so huge header
// values never reach the product.
bool WithinLimits(int64_t width, int64_t height, std::string* error) {
    if (width <= 0 || height <= 0) {
        *error = "the picture has no pixels";
        return false;
    }
    if (width > kMaxSide || height > kMaxSide || width * height > kMaxPixels) {
        *error = "the picture is " + std::to_string(width) + " x " + std::to_string(height) +
                 " pixels, above the limit of " + std::to_string(kMaxSide) + " a side";
        return false;
    }
    return true;
}

bool DecodePng(std::span<const uint8_t> bytes, Image* out, std::string* error) {
    png_image image;
    // libpng's simplified reader wants the struct zeroed and the version set before the first
    // call.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
        *error = std::string("damaged PNG: ") + image.message;
        png_image_free(&image);
        return false;
    }
    if (!WithinLimits(image.width, image.height, error)) {
        png_image_free(&image);
        return false;
    }
    // The stride macro reads format, so this has to come first: with four channels, a width of 2
    // gives a stride of 8.
    image.format = PNG_FORMAT_RGBA;
    const auto stride = static_cast<png_int_32>(PNG_IMAGE_ROW_STRIDE(image));
    std::vector<uint8_t> pixels;
    try {
        pixels.resize(static_cast<size_t>(stride) * image.height);
    } catch (const std::bad_alloc&) {
        *error = "not enough memory for the picture";
        png_image_free(&image);
        return false;
    }
    // A negative stride fills the buffer bottom row first.
    if (!png_image_finish_read(&image, nullptr, pixels.data(), -stride, nullptr)) {
        *error = std::string("damaged PNG: ") + image.message;
        png_image_free(&image);
        return false;
    }
    // A successful finish frees libpng's state by itself, so no png_image_free is needed here.
    out->width = static_cast<int>(image.width);
    out->height = static_cast<int>(image.height);
    out->rgba = std::move(pixels);
    return true;
}

struct JpegError {
    // Must stay the first member: OnJpegError casts the jpeg_error_mgr pointer back to a
    // JpegError.
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// Replaces libjpeg's default handler, which ends the process. It must not return, so it keeps the
// message and jumps back into RunJpeg.
void OnJpegError(j_common_ptr info) {
    auto* e = reinterpret_cast<JpegError*>(info->err);
    info->err->format_message(info, e->message);
    std::longjmp(e->jump, 1);
}

// Warnings (damaged data libjpeg can step over) are counted, not printed.
void OnJpegMessage(j_common_ptr info, int level) {
    // Level -1 marks a warning; levels from 0 up are trace messages and are dropped.
    if (level < 0)
        ++info->err->num_warnings;
}

// State that lives across the setjmp point sits in memory this frame does not own.
struct JpegJob {
    jpeg_decompress_struct info;
    JpegError error;
    std::vector<uint8_t> rgb;
    // The longest side wanted at least; 0: the picture's own size.
    int longest_side = 0;
    int width = 0;
    int height = 0;
    int full_width = 0;
    int full_height = 0;
    std::string failure;
};

// longjmp runs no destructors, so locals here are plain numbers and pointers, and what owns memory
// lives in the job. Each way out destroys the decompressor.
bool RunJpeg(JpegJob* job, const uint8_t* data, size_t size) {
    job->info.err = jpeg_std_error(&job->error.manager);
    job->error.manager.error_exit = OnJpegError;
    job->error.manager.emit_message = OnJpegMessage;
    job->error.message[0] = '\0';
    // Set before the first libjpeg call that can fail. A later error comes back here with a
    // nonzero value.
    if (setjmp(job->error.jump)) {
        job->failure = std::string("damaged JPEG: ") + job->error.message;
        jpeg_destroy_decompress(&job->info);
        return false;
    }
    jpeg_create_decompress(&job->info);
    jpeg_mem_src(&job->info, data, static_cast<unsigned long>(size));
    jpeg_read_header(&job->info, TRUE);
    if (!WithinLimits(job->info.image_width, job->info.image_height, &job->failure)) {
        jpeg_destroy_decompress(&job->info);
        return false;
    }
    job->full_width = static_cast<int>(job->info.image_width);
    job->full_height = static_cast<int>(job->info.image_height);
    const int64_t longest = std::max(job->full_width, job->full_height);
    // Finds the smallest n/8 scale whose longest side, rounded up, still reaches the wanted one.
    // For 4000 pixels and 1000 wanted, 1/8 gives 500 and 2/8 gives 1000, so it stops at 2. If 7/8
    // is too small, or longest_side is 0, the picture keeps its full size.
    for (int eighths = 1; job->longest_side > 0 && eighths < 8; ++eighths)
        if ((longest * eighths + 7) / 8 >= job->longest_side) {
            job->info.scale_num = static_cast<unsigned>(eighths);
            job->info.scale_denom = 8;
            break;
        }
    job->info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&job->info);
    job->width = static_cast<int>(job->info.output_width);
    job->height = static_cast<int>(job->info.output_height);
    const size_t row_bytes = static_cast<size_t>(job->width) * 3;
    try {
        job->rgb.resize(row_bytes * static_cast<size_t>(job->height));
    } catch (const std::bad_alloc&) {
        job->failure = "not enough memory for the picture";
        jpeg_destroy_decompress(&job->info);
        return false;
    }
    while (job->info.output_scanline < job->info.output_height) {
        const size_t from_bottom = job->info.output_height - 1 - job->info.output_scanline;
        JSAMPROW row = job->rgb.data() + from_bottom * row_bytes;
        jpeg_read_scanlines(&job->info, &row, 1);
    }
    jpeg_finish_decompress(&job->info);
    const long warnings = job->error.manager.num_warnings;
    jpeg_destroy_decompress(&job->info);
    // A warning means libjpeg stepped over damaged data, so the picture is refused although all
    // its rows were read.
    if (warnings > 0) {
        job->failure = "damaged JPEG: the data is truncated or corrupt";
        return false;
    }
    return true;
}

bool DecodeJpeg(std::span<const uint8_t> bytes, int longest_side, Image* out, int* full_width,
                int* full_height, std::string* error) {
    auto job = std::make_unique<JpegJob>();
    job->longest_side = longest_side;
    if (!RunJpeg(job.get(), bytes.data(), bytes.size())) {
        *error = job->failure;
        return false;
    }
    const size_t count = static_cast<size_t>(job->width) * static_cast<size_t>(job->height);
    try {
        out->rgba.resize(count * 4);
    } catch (const std::bad_alloc&) {
        *error = "not enough memory for the picture";
        return false;
    }
    // JPEG has no alpha; 255 makes each pixel opaque and gives the layout DecodePng produces.
    for (size_t i = 0; i < count; ++i) {
        out->rgba[i * 4 + 0] = job->rgb[i * 3 + 0];
        out->rgba[i * 4 + 1] = job->rgb[i * 3 + 1];
        out->rgba[i * 4 + 2] = job->rgb[i * 3 + 2];
        out->rgba[i * 4 + 3] = 255;
    }
    out->width = job->width;
    out->height = job->height;
    *full_width = job->full_width;
    *full_height = job->full_height;
    return true;
}

}  // namespace

Format Sniff(std::span<const uint8_t> bytes) {
    static constexpr uint8_t kPng[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    // The size test comes first, so short input is never read past its end.
    if (bytes.size() >= sizeof kPng && std::memcmp(bytes.data(), kPng, sizeof kPng) == 0)
        return Format::Png;
    if (bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF)
        return Format::Jpeg;
    return Format::Unknown;
}

bool Decode(std::span<const uint8_t> bytes, Image* out, std::string* error) {
    int width = 0, height = 0;
    return DecodeAtLeast(bytes, 0, out, &width, &height, error);
}

bool DecodeAtLeast(std::span<const uint8_t> bytes, int longest_side, Image* out, int* full_width,
                   int* full_height, std::string* error) {
    std::string local;
    if (!error)
        error = &local;
    try {
        switch (Sniff(bytes)) {
            case Format::Png:
                // PNGs are decoded at full size whatever longest_side asks, so the full size is
                // just the output size.
                if (!DecodePng(bytes, out, error))
                    return false;
                *full_width = out->width;
                *full_height = out->height;
                return true;
            case Format::Jpeg:
                return DecodeJpeg(bytes, longest_side, out, full_width, full_height, error);
            case Format::Unknown:
                break;
        }
        *error = bytes.empty() ? "the file is empty" : "not a PNG or JPEG picture";
    } catch (const std::exception& e) {
        *error = std::string("decoding failed: ") + e.what();
    }
    return false;
}

std::vector<uint8_t> EncodePng(int width, int height, int channels, const uint8_t* pixels,
                               std::string* error) {
    return PngWriter::Encode(width, height, channels, pixels, error);
}

}  // namespace engine::ImageCodec

#include "platform/render/image_codec.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <new>

#include <png.h>

#include <jpeglib.h>

#include "platform/render/encode_workers.h"
#include "platform/render/image_resize.h"
#include "platform/render/png_writer.h"

namespace engine::ImageCodec {

namespace {

std::atomic<int64_t> largest_buffer{0};
std::atomic<int64_t> decodes{0};

void NoteBuffer(int64_t pixels) {
    int64_t seen = largest_buffer.load(std::memory_order_relaxed);
    while (pixels > seen && !largest_buffer.compare_exchange_weak(seen, pixels)) {
    }
}

// Set when the picture of the decode running on this thread was turned down by the limits
// (its file or its size), rather than found damaged.
thread_local bool refused_now = false;

bool WithinLimits(int64_t width, int64_t height, std::string* error) {
    if (width > 0 && height > 0 &&
        (width > kMaxSide || height > kMaxSide || width * height > kMaxPixels))
        refused_now = true;
    if (width <= 0 || height <= 0) {
        *error = "the picture has no pixels";
        return false;
    }
    if (width > kMaxSide || height > kMaxSide) {
        *error = "the picture is " + std::to_string(width) + " x " + std::to_string(height) +
                 " pixels, above the limit of " + std::to_string(kMaxSide) + " a side";
        return false;
    }
    if (width * height > kMaxPixels) {
        *error = "the picture is " + std::to_string(width) + " x " + std::to_string(height) +
                 " pixels, above the limit of " + std::to_string(kMaxPixels / 1'000'000) +
                 " megapixels";
        return false;
    }
    return true;
}

// Files closed by their owner.
struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

FileStamp StampFrom(const struct stat& st) {
    return {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino),
            static_cast<int64_t>(st.st_size),
            static_cast<int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
}

// Opens a picture file: a regular file (not a device, a pipe or a folder; a file of the
// kernel's, which claims no size, counts as empty) of 1 to kMaxFileBytes bytes.
FilePtr OpenPicture(const std::filesystem::path& file, FileStamp* stamp, std::string* error) {
    refused_now = true;
    if (file.empty()) {
        *error = "no file was given";
        return nullptr;
    }
    // Non-blocking, so that a pipe does not hold the open; it is refused just after.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        *error = std::string("the file can't be opened: ") + std::strerror(errno);
        return nullptr;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        *error = "not a regular file";
        return nullptr;
    }
    if (st.st_size <= 0) {
        ::close(fd);
        *error = "the file is empty";
        return nullptr;
    }
    if (static_cast<uintmax_t>(st.st_size) > kMaxFileBytes) {
        ::close(fd);
        *error = "the file has " + std::to_string(st.st_size) + " bytes, above the limit of " +
                 std::to_string(kMaxFileBytes);
        return nullptr;
    }
    FILE* f = ::fdopen(fd, "rb");
    if (!f) {
        ::close(fd);
        *error = std::string("the file can't be opened: ") + std::strerror(errno);
        return nullptr;
    }
    if (stamp)
        *stamp = StampFrom(st);
    refused_now = false;
    return FilePtr(f);
}

// sRGB values to linear light and back.
const float* SrgbToLinear() {
    static const auto table = [] {
        std::array<float, 256> t{};
        for (int i = 0; i < 256; ++i) {
            const float c = static_cast<float>(i) / 255.0f;
            t[static_cast<size_t>(i)] =
                c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
        }
        return t;
    }();
    return table.data();
}

uint8_t LinearToSrgb(float c) {
    c = std::clamp(c, 0.0f, 1.0f);
    const float s = c <= 0.0031308f ? c * 12.92f : 1.055f * std::pow(c, 1.0f / 2.4f) - 0.055f;
    return static_cast<uint8_t>(std::lrint(std::clamp(s, 0.0f, 1.0f) * 255.0f));
}

// Averages a picture over squares of `factor` pixels as its pixels come, alpha-weighted: rows in
// order need one row of squares; rows in any order (an interlaced PNG) need all of them.
class Reducer {
  public:
    Reducer(int width, int height, int factor, bool rows_in_order, bool linear)
        : factor_(factor),
          rows_in_order_(rows_in_order),
          linear_(linear),
          out_width_((width + factor - 1) / factor),
          out_height_((height + factor - 1) / factor) {
        out_.width = out_width_;
        out_.height = out_height_;
        out_.rgba.resize(static_cast<size_t>(out_width_) * out_height_ * 4);
        NoteBuffer(int64_t{out_width_} * out_height_);
        const size_t cells = static_cast<size_t>(out_width_) * (rows_in_order ? 1 : out_height_);
        cells_.resize(cells);
        if (!rows_in_order)
            NoteBuffer(static_cast<int64_t>(cells));
    }

    // `count` RGBA pixels of row y, at x0, x0 + step, ...
    void AddRow(int y, const uint8_t* rgba, int x0, int step, int count) {
        const int oy = y / factor_;
        if (rows_in_order_ && oy != row_) {
            if (row_ >= 0)
                Flush(row_, cells_.data());
            std::fill(cells_.begin(), cells_.end(), Cell{});
            row_ = oy;
        }
        Cell* line = cells_.data() + (rows_in_order_ ? 0 : static_cast<size_t>(oy) * out_width_);
        const float* lin = SrgbToLinear();
        for (int i = 0; i < count; ++i) {
            const uint8_t* p = rgba + static_cast<size_t>(i) * 4;
            Cell& cell = line[(x0 + i * step) / factor_];
            const float a = static_cast<float>(p[3]);
            if (linear_) {
                cell.r += p[0] * a, cell.g += p[1] * a, cell.b += p[2] * a;
            } else {
                cell.r += lin[p[0]] * a, cell.g += lin[p[1]] * a, cell.b += lin[p[2]] * a;
            }
            cell.a += a;
            cell.n += 1.0f;
        }
    }

    Image Finish() {
        if (rows_in_order_) {
            if (row_ >= 0)
                Flush(row_, cells_.data());
        } else {
            for (int oy = 0; oy < out_height_; ++oy)
                Flush(oy, cells_.data() + static_cast<size_t>(oy) * out_width_);
        }
        return std::move(out_);
    }

  private:
    struct Cell {
        float r = 0, g = 0, b = 0, a = 0, n = 0;
    };

    void Flush(int oy, const Cell* line) {
        uint8_t* row =
            out_.rgba.data() + static_cast<size_t>(out_height_ - 1 - oy) * out_width_ * 4;
        for (int x = 0; x < out_width_; ++x) {
            const Cell& c = line[x];
            uint8_t* p = row + static_cast<size_t>(x) * 4;
            if (c.n <= 0.0f || c.a <= 0.0f) {
                p[0] = p[1] = p[2] = p[3] = 0;
                continue;
            }
            if (linear_) {
                p[0] = static_cast<uint8_t>(std::lrint(std::clamp(c.r / c.a, 0.0f, 255.0f)));
                p[1] = static_cast<uint8_t>(std::lrint(std::clamp(c.g / c.a, 0.0f, 255.0f)));
                p[2] = static_cast<uint8_t>(std::lrint(std::clamp(c.b / c.a, 0.0f, 255.0f)));
            } else {
                p[0] = LinearToSrgb(c.r / c.a);
                p[1] = LinearToSrgb(c.g / c.a);
                p[2] = LinearToSrgb(c.b / c.a);
            }
            p[3] = static_cast<uint8_t>(std::lrint(std::clamp(c.a / c.n, 0.0f, 255.0f)));
        }
    }

    const int factor_;
    const bool rows_in_order_;
    const bool linear_;
    const int out_width_;
    const int out_height_;
    std::vector<Cell> cells_;
    int row_ = -1;
    Image out_;
};

// A picture that is brought down is never held above this many pixels (64 MB of RGBA), nor an
// interlaced PNG above this many squares (all of them are held at once).
constexpr int64_t kMaxHeldPixels = int64_t{1} << 24;
constexpr int64_t kMaxHeldSquares = int64_t{1} << 21;

int64_t Reduced(int64_t side, int64_t factor) {
    return (side + factor - 1) / factor;
}

// The factor, or a larger one whose result holds no more than `most` pixels.
int64_t HoldingAtMost(int64_t width, int64_t height, int64_t factor, int64_t most) {
    while (Reduced(width, factor) * Reduced(height, factor) > most)
        ++factor;
    return factor;
}

// The side of the squares that bring a picture down to `longest_side` or a little more (less
// when that would hold more than `most` pixels); 1 when it is wanted at its own size.
int ReductionFactor(int64_t width, int64_t height, int longest_side, int64_t most) {
    const int64_t longest = std::max(width, height);
    if (longest_side <= 0 || longest <= longest_side)
        return 1;
    return static_cast<int>(HoldingAtMost(width, height, longest / longest_side, most));
}

// State that lives across the setjmp point sits in memory this frame does not own.
struct PngJob {
    png_structp png = nullptr;
    png_infop info = nullptr;
    FILE* file = nullptr;
    int longest_side = 0;
    bool linear = false;
    int width = 0;
    int height = 0;
    std::vector<uint8_t> row;
    std::vector<png_bytep> rows;
    std::unique_ptr<Reducer> reducer;
    Image image;
    std::string failure;
};

void OnPngError(png_structp png, png_const_charp message) {
    auto* job = static_cast<PngJob*>(png_get_error_ptr(png));
    job->failure = std::string("damaged PNG: ") + message;
    png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

// Below the setjmp point only plain values and the job's members are touched.
bool ReadPngRows(PngJob* job) {
    png_structp png = job->png;
    png_infop info = job->info;
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_init_io(png, job->file);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    if (!WithinLimits(width, height, &job->failure))
        return false;
    job->width = static_cast<int>(width);
    job->height = static_cast<int>(height);
    const int color = png_get_color_type(png, info);
    const bool transparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    png_set_expand(png);
    if (png_get_bit_depth(png, info) == 16)
        png_set_scale_16(png);
    if (color == PNG_COLOR_TYPE_GRAY || color == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    if (!(color & PNG_COLOR_MASK_ALPHA) && !transparency)
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_alpha_mode(png, PNG_ALPHA_PNG, PNG_DEFAULT_sRGB);
    const bool interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
    int factor = ReductionFactor(width, height, job->longest_side, kMaxHeldPixels);
    if (interlaced && factor > 1)
        factor = static_cast<int>(HoldingAtMost(width, height, factor, kMaxHeldSquares));
    decodes.fetch_add(1);
    if (factor == 1) {
        png_set_interlace_handling(png);
        png_read_update_info(png, info);
        const size_t stride = static_cast<size_t>(width) * 4;
        job->image.width = job->width;
        job->image.height = job->height;
        job->image.rgba.resize(stride * height);
        NoteBuffer(int64_t{job->width} * job->height);
        job->rows.resize(height);
        for (png_uint_32 y = 0; y < height; ++y)
            job->rows[y] = job->image.rgba.data() + (height - 1 - y) * stride;
        png_read_image(png, job->rows.data());
    } else {
        png_read_update_info(png, info);
        job->reducer =
            std::make_unique<Reducer>(job->width, job->height, factor, !interlaced, job->linear);
        job->row.resize(static_cast<size_t>(width) * 4);
        if (!interlaced) {
            for (int y = 0; y < job->height; ++y) {
                png_read_row(png, job->row.data(), nullptr);
                job->reducer->AddRow(y, job->row.data(), 0, 1, job->width);
            }
        } else {
            for (int pass = 0; pass < 7; ++pass) {
                const int cols = static_cast<int>(PNG_PASS_COLS(width, pass));
                const int count = static_cast<int>(PNG_PASS_ROWS(height, pass));
                if (cols == 0 || count == 0)
                    continue;
                for (int r = 0; r < count; ++r) {
                    png_read_row(png, job->row.data(), nullptr);
                    const int y = static_cast<int>(PNG_PASS_START_ROW(pass)) +
                                  (r << PNG_PASS_ROW_SHIFT(pass));
                    job->reducer->AddRow(y, job->row.data(),
                                         static_cast<int>(PNG_PASS_START_COL(pass)),
                                         1 << PNG_PASS_COL_SHIFT(pass), cols);
                }
            }
        }
        job->image = job->reducer->Finish();
    }
    png_read_end(png, nullptr);
    return true;
}

bool DecodePng(FILE* file, int longest_side, bool linear, Image* out, int* full_width,
               int* full_height, std::string* error) {
    auto job = std::make_unique<PngJob>();
    job->file = file;
    job->longest_side = longest_side;
    job->linear = linear;
    job->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, job.get(), OnPngError, OnPngWarning);
    if (job->png)
        job->info = png_create_info_struct(job->png);
    if (!job->png || !job->info) {
        png_destroy_read_struct(&job->png, &job->info, nullptr);
        *error = "not enough memory for the picture";
        return false;
    }
    bool ok = false;
    try {
        ok = ReadPngRows(job.get());
    } catch (const std::bad_alloc&) {
        job->failure = "not enough memory for the picture";
    }
    png_destroy_read_struct(&job->png, &job->info, nullptr);
    if (!ok) {
        *error = job->failure.empty() ? "damaged PNG" : job->failure;
        return false;
    }
    *out = std::move(job->image);
    *full_width = job->width;
    *full_height = job->height;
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

void StartJpegErrors(jpeg_decompress_struct* info, JpegError* error) {
    info->err = jpeg_std_error(&error->manager);
    error->manager.error_exit = OnJpegError;
    error->manager.emit_message = OnJpegMessage;
    error->message[0] = '\0';
}

// Reads output rows into bottom-up RGBA rows until `last`.
void ReadJpegRows(jpeg_decompress_struct* info, JDIMENSION last, uint8_t* rgba) {
    const size_t row_bytes = static_cast<size_t>(info->output_width) * 4;
    while (info->output_scanline < last) {
        const size_t from_bottom = info->output_height - 1 - info->output_scanline;
        JSAMPROW row = rgba + from_bottom * row_bytes;
        jpeg_read_scanlines(info, &row, 1);
    }
}

// A large JPEG in memory is decoded in bands of output rows: each band after the first is
// offered to an encode worker, which skips the rows above it (libjpeg-turbo's skip decodes only
// their entropy data) and decodes its own; the calling thread decodes from the top, taking every
// band no worker has taken and skipping the others. The rows come out as one pass gives them,
// and with no worker free it is one pass. Only a baseline JPEG: a progressive one reads all its
// scans before its first row.
constexpr int kJpegBands = 4;
constexpr int64_t kBandedJpegPixels = int64_t{1} << 21;

struct JpegBands {
    std::span<const uint8_t> bytes;
    unsigned eighths = 8;
    JDIMENSION width = 0, height = 0;
    uint8_t* rgba = nullptr;
    JDIMENSION starts[kJpegBands + 1] = {};
    std::mutex mutex;
    std::condition_variable ended;
    bool taken[kJpegBands] = {};
    int running = 0;
    std::string failure;

    // Whether the band is the caller's to decode (it was not taken before).
    bool Take(int band, bool worker) {
        std::lock_guard lock(mutex);
        if (taken[band])
            return false;
        taken[band] = true;
        running += worker ? 1 : 0;
        return true;
    }
    void WorkerEnded(const std::string& why) {
        std::lock_guard lock(mutex);
        if (failure.empty())
            failure = why;
        if (--running == 0)
            ended.notify_all();
    }
    // Takes every band left, so that no worker starts one, and waits for the running ones.
    void Close() {
        std::unique_lock lock(mutex);
        for (bool& t : taken)
            t = true;
        ended.wait(lock, [this] { return running == 0; });
    }
};

struct JpegBandJob {
    jpeg_decompress_struct info;
    JpegError error;
    std::string failure;
};

bool RunJpegBand(JpegBandJob* job, const JpegBands& bands, int band) {
    StartJpegErrors(&job->info, &job->error);
    if (setjmp(job->error.jump)) {
        job->failure = std::string("damaged JPEG: ") + job->error.message;
        jpeg_destroy_decompress(&job->info);
        return false;
    }
    jpeg_create_decompress(&job->info);
    jpeg_mem_src(&job->info, bands.bytes.data(), static_cast<unsigned long>(bands.bytes.size()));
    jpeg_read_header(&job->info, TRUE);
    job->info.scale_num = bands.eighths;
    job->info.scale_denom = 8;
    job->info.out_color_space = JCS_EXT_RGBA;
    jpeg_start_decompress(&job->info);
    if (job->info.output_width != bands.width || job->info.output_height != bands.height) {
        jpeg_destroy_decompress(&job->info);
        job->failure = "damaged JPEG: its size changed between decodes";
        return false;
    }
    jpeg_skip_scanlines(&job->info, bands.starts[band]);
    ReadJpegRows(&job->info, bands.starts[band + 1], bands.rgba);
    const long warnings = job->error.manager.num_warnings;
    jpeg_destroy_decompress(&job->info);
    if (warnings > 0) {
        job->failure = "damaged JPEG: the data is truncated or corrupt";
        return false;
    }
    return true;
}

void DecodeJpegBand(JpegBands& bands, int band) {
    if (!bands.Take(band, true))
        return;
    std::string why;
    try {
        auto job = std::make_unique<JpegBandJob>();
        if (!RunJpegBand(job.get(), bands, band))
            why = job->failure;
    } catch (...) {
        why = "not enough memory for the picture";
    }
    bands.WorkerEnded(why);
}

// State that lives across the setjmp point sits in memory this frame does not own.
struct JpegJob {
    jpeg_decompress_struct info;
    JpegError error;
    std::vector<uint8_t> rgba;
    // The whole file, when it is in memory: then large pictures decode in bands.
    std::span<const uint8_t> bytes;
    std::shared_ptr<JpegBands> bands;
    // The longest side wanted at least; 0: the picture's own size.
    int longest_side = 0;
    int width = 0;
    int height = 0;
    int full_width = 0;
    int full_height = 0;
    std::string failure;
};

bool RunJpeg(JpegJob* job, FILE* file) {
    StartJpegErrors(&job->info, &job->error);
    if (setjmp(job->error.jump)) {
        job->failure = std::string("damaged JPEG: ") + job->error.message;
        jpeg_destroy_decompress(&job->info);
        return false;
    }
    jpeg_create_decompress(&job->info);
    if (job->bytes.empty())
        jpeg_stdio_src(&job->info, file);
    else
        jpeg_mem_src(&job->info, job->bytes.data(), static_cast<unsigned long>(job->bytes.size()));
    jpeg_read_header(&job->info, TRUE);
    if (!WithinLimits(job->info.image_width, job->info.image_height, &job->failure)) {
        jpeg_destroy_decompress(&job->info);
        return false;
    }
    job->full_width = static_cast<int>(job->info.image_width);
    job->full_height = static_cast<int>(job->info.image_height);
    const int64_t longest = std::max(job->full_width, job->full_height);
    int eighths = 8;
    if (job->longest_side > 0 && longest > job->longest_side) {
        eighths = 1;
        while (eighths < 8 && (longest * eighths + 7) / 8 < job->longest_side)
            ++eighths;
        auto scaled = [&](int64_t side) { return (side * eighths + 7) / 8; };
        while (eighths > 1 && scaled(job->full_width) * scaled(job->full_height) > kMaxHeldPixels)
            --eighths;
    }
    job->info.scale_num = static_cast<unsigned>(eighths);
    job->info.scale_denom = 8;
    job->info.out_color_space = JCS_EXT_RGBA;
    decodes.fetch_add(1);
    jpeg_start_decompress(&job->info);
    job->width = static_cast<int>(job->info.output_width);
    job->height = static_cast<int>(job->info.output_height);
    const size_t row_bytes = static_cast<size_t>(job->width) * 4;
    try {
        job->rgba.resize(row_bytes * static_cast<size_t>(job->height));
    } catch (const std::bad_alloc&) {
        job->failure = "not enough memory for the picture";
        jpeg_destroy_decompress(&job->info);
        return false;
    }
    NoteBuffer(int64_t{job->width} * job->height);
    if (!job->bytes.empty() && !jpeg_has_multiple_scans(&job->info) &&
        int64_t{job->width} * job->height >= kBandedJpegPixels && job->height >= 64 * kJpegBands) {
        job->bands = std::make_shared<JpegBands>();
        JpegBands& bands = *job->bands;
        bands.bytes = job->bytes;
        bands.eighths = static_cast<unsigned>(eighths);
        bands.width = job->info.output_width;
        bands.height = job->info.output_height;
        bands.rgba = job->rgba.data();
        for (int b = 0; b <= kJpegBands; ++b)
            bands.starts[b] = static_cast<JDIMENSION>(int64_t{job->height} * b / kJpegBands);
        for (int b = kJpegBands - 1; b >= 1; --b)
            EncodeWorkers::Shared().Post([shared = job->bands, b] { DecodeJpegBand(*shared, b); });
        for (int b = 0; b < kJpegBands; ++b) {
            if (bands.Take(b, false))
                ReadJpegRows(&job->info, bands.starts[b + 1], job->rgba.data());
            else
                jpeg_skip_scanlines(&job->info, bands.starts[b + 1] - job->info.output_scanline);
        }
    } else {
        ReadJpegRows(&job->info, job->info.output_height, job->rgba.data());
    }
    jpeg_finish_decompress(&job->info);
    const long warnings = job->error.manager.num_warnings;
    jpeg_destroy_decompress(&job->info);
    if (warnings > 0) {
        job->failure = "damaged JPEG: the data is truncated or corrupt";
        return false;
    }
    if (job->bands) {
        job->bands->Close();
        if (!job->bands->failure.empty()) {
            job->failure = job->bands->failure;
            return false;
        }
    }
    return true;
}

// Files up to this size are read whole for a JPEG, so that a large picture decodes in bands.
constexpr long kJpegInMemoryBytes = long{64} << 20;

bool DecodeJpeg(FILE* file, int longest_side, Image* out, int* full_width, int* full_height,
                std::string* error) {
    auto job = std::make_unique<JpegJob>();
    job->longest_side = longest_side;
    std::vector<uint8_t> whole;
    if (std::fseek(file, 0, SEEK_END) == 0) {
        const long size = std::ftell(file);
        if (size > 0 && size <= kJpegInMemoryBytes) {
            whole.resize(static_cast<size_t>(size));
            std::rewind(file);
            whole.resize(std::fread(whole.data(), 1, whole.size(), file));
            job->bytes = whole;
        }
        std::rewind(file);
    }
    const bool ok = RunJpeg(job.get(), file);
    // Bands still on the workers write into the rows: they end before the rows go.
    if (job->bands)
        job->bands->Close();
    if (!ok) {
        *error = job->failure;
        return false;
    }
    out->rgba = std::move(job->rgba);
    out->width = job->width;
    out->height = job->height;
    *full_width = job->full_width;
    *full_height = job->full_height;
    return true;
}

// Decodes from an open stream; its first bytes tell the format.
bool DecodeStream(FILE* file, int longest_side, bool linear, Image* out, int* full_width,
                  int* full_height, std::string* error) {
    uint8_t head[8] = {};
    const size_t got = std::fread(head, 1, sizeof head, file);
    if (std::fseek(file, 0, SEEK_SET) != 0) {
        *error = "the file can't be read";
        return false;
    }
    try {
        switch (Sniff({head, got})) {
            case Format::Png:
                return DecodePng(file, longest_side, linear, out, full_width, full_height, error);
            case Format::Jpeg:
                return DecodeJpeg(file, longest_side, out, full_width, full_height, error);
            case Format::Unknown:
                break;
        }
        *error = got == 0 ? "the file is empty" : "not a PNG or JPEG picture";
    } catch (const std::exception& e) {
        *error = std::string("decoding failed: ") + e.what();
    }
    return false;
}

// A stream over bytes in memory.
FilePtr OpenBytes(std::span<const uint8_t> bytes) {
    if (bytes.empty())
        return nullptr;
    return FilePtr(::fmemopen(const_cast<uint8_t*>(bytes.data()), bytes.size(), "rb"));
}

// A decoded picture brought to the longest side's fit of its own size.
bool Fit(Image image, int full_width, int full_height, int longest_side, bool linear, Image* out,
         std::string* error) {
    const PictureSize fit = ImageResize::FitLongestSide(full_width, full_height, longest_side);
    // A picture that came smaller than the fit (held to its pixel cap) is not enlarged.
    if ((fit.width == image.width && fit.height == image.height) ||
        std::max(image.width, image.height) < std::max(fit.width, fit.height)) {
        *out = std::move(image);
        return true;
    }
    return ImageResize::Resize(image, fit.width, fit.height, linear, out, error);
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
                   int* full_height, std::string* error, bool linear) {
    std::string local;
    if (!error)
        error = &local;
    if (bytes.empty()) {
        *error = "the file is empty";
        return false;
    }
    FilePtr stream = OpenBytes(bytes);
    if (!stream) {
        *error = "not enough memory for the picture";
        return false;
    }
    return DecodeStream(stream.get(), longest_side, linear, out, full_width, full_height, error);
}

std::optional<FileStamp> StampOf(const std::filesystem::path& file) {
    struct stat st;
    if (file.empty() || ::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return StampFrom(st);
}

std::optional<std::string> ReadFile(const std::filesystem::path& file, std::string* error,
                                    FileStamp* stamp) {
    std::string local;
    if (!error)
        error = &local;
    FileStamp opened;
    FilePtr stream = OpenPicture(file, &opened, error);
    if (!stream)
        return std::nullopt;
    std::string bytes;
    try {
        bytes.resize(static_cast<size_t>(opened.size));
    } catch (const std::bad_alloc&) {
        *error = "not enough memory for the file";
        return std::nullopt;
    }
    // Only the size the file had when opened is read, whatever it grows to meanwhile.
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), stream.get()));
    if (std::ferror(stream.get())) {
        *error = "the file can't be read";
        return std::nullopt;
    }
    if (stamp)
        *stamp = opened;
    return bytes;
}

bool DecodeFile(const std::filesystem::path& file, int longest_side, bool linear, Image* out,
                std::string* error, FileStamp* stamp, bool* refused) {
    std::string local;
    if (!error)
        error = &local;
    bool ignored = false;
    if (!refused)
        refused = &ignored;
    *refused = false;
    FilePtr stream = OpenPicture(file, stamp, error);
    if (!stream) {
        *refused = true;
        return false;
    }
    Image image;
    int width = 0, height = 0;
    if (!DecodeStream(stream.get(), longest_side, linear, &image, &width, &height, error)) {
        *refused = refused_now;
        return false;
    }
    stream.reset();
    return Fit(std::move(image), width, height, longest_side, linear, out, error);
}

bool DecodeToFit(std::span<const uint8_t> bytes, int longest_side, bool linear, Image* out,
                 std::string* error) {
    Image image;
    int width = 0, height = 0;
    if (!DecodeAtLeast(bytes, longest_side, &image, &width, &height, error, linear))
        return false;
    return Fit(std::move(image), width, height, longest_side, linear, out, error);
}

DecodeStats Stats() {
    return {decodes.load(), largest_buffer.load()};
}

void ResetStats() {
    decodes.store(0);
    largest_buffer.store(0);
}

std::vector<uint8_t> EncodePng(int width, int height, int channels, const uint8_t* pixels,
                               std::string* error) {
    return PngWriter::Encode(width, height, channels, pixels, error);
}

}  // namespace engine::ImageCodec

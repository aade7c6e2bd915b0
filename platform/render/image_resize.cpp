#include "platform/render/image_resize.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <exception>
#include <new>

#include "platform/render/encode_workers.h"

namespace engine::ImageResize {

namespace {

// Nearest whole number, halves to even (the default rounding mode), at least 1.
int RoundSide(float x) {
    const long n = std::lrintf(x);
    return n < 1 ? 1 : static_cast<int>(n);
}

// One pixel's four channels, premultiplied by its alpha, in one vector register.
typedef float Pixel __attribute__((vector_size(16)));

// Mitchell-Netravali (B = C = 1/3) brings pictures down with little ringing; Catmull-Rom keeps
// them sharp when they grow. Both reach 2 source pixels at the source's scale.
float Mitchell(float x) {
    x = std::fabs(x);
    if (x < 1.0f)
        return (7.0f * x * x * x - 12.0f * x * x + 16.0f / 3.0f) / 6.0f;
    if (x < 2.0f)
        return (-7.0f / 3.0f * x * x * x + 12.0f * x * x - 20.0f * x + 32.0f / 3.0f) / 6.0f;
    return 0.0f;
}

float CatmullRom(float x) {
    x = std::fabs(x);
    if (x < 1.0f)
        return 1.5f * x * x * x - 2.5f * x * x + 1.0f;
    if (x < 2.0f)
        return -0.5f * x * x * x + 2.5f * x * x - 4.0f * x + 2.0f;
    return 0.0f;
}

// The weights that make each output pixel of one axis from its source pixels: output i takes
// source pixels first[i] .. first[i] + count[i] - 1 with weights[i * taps ..]. Made once per
// resize, so every band of a split resize computes the same sums as one pass would.
struct Axis {
    std::vector<int> first;
    std::vector<int> count;
    std::vector<float> weights;
    int taps = 0;
};

Axis MakeAxis(int in, int out) {
    Axis axis;
    axis.first.resize(static_cast<size_t>(out));
    axis.count.resize(static_cast<size_t>(out));
    const double scale = static_cast<double>(out) / in;
    const bool down = scale < 1.0;
    // The kernel's reach in source pixels.
    const double support = down ? 2.0 / scale : 2.0;
    axis.taps = static_cast<int>(std::ceil(2.0 * support)) + 2;
    axis.weights.assign(static_cast<size_t>(out) * axis.taps, 0.0f);
    std::vector<double> w(static_cast<size_t>(axis.taps));
    for (int o = 0; o < out; ++o) {
        const double center = (o + 0.5) / scale - 0.5;
        int lo = static_cast<int>(std::ceil(center - support));
        int hi = static_cast<int>(std::floor(center + support));
        lo = std::max(lo, 0);
        hi = std::min(hi, in - 1);
        double sum = 0;
        int n = 0;
        for (int s = lo; s <= hi && n < axis.taps; ++s, ++n) {
            const float d = static_cast<float>((s - center) * (down ? scale : 1.0));
            w[static_cast<size_t>(n)] = down ? Mitchell(d) : CatmullRom(d);
            sum += w[static_cast<size_t>(n)];
        }
        // Weights of nothing at the ends are dropped.
        int begin = 0;
        while (begin < n - 1 && w[static_cast<size_t>(begin)] == 0.0)
            ++begin;
        while (n - 1 > begin && w[static_cast<size_t>(n - 1)] == 0.0)
            --n;
        if (sum == 0.0) {
            // Cannot happen with these kernels; the nearest pixel stands in.
            begin = 0;
            n = 1;
            lo = std::clamp(static_cast<int>(std::lround(center)), 0, in - 1);
            w[0] = sum = 1.0;
        }
        axis.first[static_cast<size_t>(o)] = lo + begin;
        axis.count[static_cast<size_t>(o)] = n - begin;
        float* dst = &axis.weights[static_cast<size_t>(o) * axis.taps];
        for (int k = begin; k < n; ++k)
            dst[k - begin] = static_cast<float>(w[static_cast<size_t>(k)] / sum);
    }
    return axis;
}

// 8-bit sRGB to linear light.
const std::array<float, 256>& SrgbToLinear() {
    static const auto table = [] {
        std::array<float, 256> t{};
        for (int i = 0; i < 256; ++i) {
            const double c = i / 255.0;
            t[static_cast<size_t>(i)] =
                static_cast<float>(c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
        }
        return t;
    }();
    return table;
}

// Linear light in 1/65535 steps to 8-bit sRGB, each entry the nearest value: finer than the
// smallest sRGB step near black.
constexpr int kLinearSteps = 65535;
const std::vector<uint8_t>& LinearToSrgb() {
    static const auto table = [] {
        std::vector<uint8_t> t(kLinearSteps + 1);
        for (int i = 0; i <= kLinearSteps; ++i) {
            const double c = static_cast<double>(i) / kLinearSteps;
            const double s = c <= 0.0031308 ? c * 12.92 : 1.055 * std::pow(c, 1.0 / 2.4) - 0.055;
            t[static_cast<size_t>(i)] =
                static_cast<uint8_t>(std::lrint(std::clamp(s, 0.0, 1.0) * 255.0));
        }
        return t;
    }();
    return table;
}

// Everything a band of output rows reads.
struct Job {
    const ImageCodec::Image* source;
    int width, height;
    bool linear;
    Axis columns, rows;
    uint8_t* out;
};

// A source row as premultiplied pixels.
void LoadRow(const Job& job, int y, Pixel* dst) {
    const uint8_t* p = job.source->rgba.data() + static_cast<size_t>(y) * job.source->width * 4;
    const std::array<float, 256>& lin = SrgbToLinear();
    constexpr float kUnit = 1.0f / 255.0f;
    for (int x = 0; x < job.source->width; ++x, p += 4) {
        const float a = p[3] * kUnit;
        if (job.linear)
            dst[x] = Pixel{p[0] * kUnit * a, p[1] * kUnit * a, p[2] * kUnit * a, a};
        else
            dst[x] = Pixel{lin[p[0]] * a, lin[p[1]] * a, lin[p[2]] * a, a};
    }
}

void Horizontal(const Job& job, const Pixel* src, Pixel* dst) {
    const Axis& c = job.columns;
    for (int x = 0; x < job.width; ++x) {
        const Pixel* s = src + c.first[static_cast<size_t>(x)];
        const float* w = &c.weights[static_cast<size_t>(x) * c.taps];
        Pixel sum = {0, 0, 0, 0};
        for (int k = 0, n = c.count[static_cast<size_t>(x)]; k < n; ++k)
            sum += w[k] * s[k];
        dst[x] = sum;
    }
}

void StoreRow(const Job& job, const Pixel* sums, uint8_t* dst) {
    const uint8_t* srgb = LinearToSrgb().data();
    const float top = job.linear ? 255.0f : static_cast<float>(kLinearSteps);
    for (int x = 0; x < job.width; ++x, dst += 4) {
        const Pixel s = sums[x];
        if (!(s[3] > 0.0f)) {
            dst[0] = dst[1] = dst[2] = dst[3] = 0;
            continue;
        }
        // Colour back from premultiplied, as steps of the output scale, rounded.
        const float unmultiply = top / s[3];
        int c[3];
        for (int k = 0; k < 3; ++k)
            c[k] = static_cast<int>(std::clamp(s[k] * unmultiply, 0.0f, top) + 0.5f);
        if (job.linear)
            dst[0] = static_cast<uint8_t>(c[0]), dst[1] = static_cast<uint8_t>(c[1]),
            dst[2] = static_cast<uint8_t>(c[2]);
        else
            dst[0] = srgb[c[0]], dst[1] = srgb[c[1]], dst[2] = srgb[c[2]];
        dst[3] = static_cast<uint8_t>(std::min(s[3], 1.0f) * 255.0f + 0.5f);
    }
}

// Output rows y0 .. y1 - 1. The source rows they need are filtered across once each, into a
// ring that holds one output row's reach.
void Band(const Job& job, int y0, int y1) {
    const Axis& r = job.rows;
    const size_t ring_rows = static_cast<size_t>(r.taps);
    std::vector<Pixel> row(static_cast<size_t>(job.source->width));
    std::vector<Pixel> ring(ring_rows * static_cast<size_t>(job.width));
    std::vector<Pixel> sums(static_cast<size_t>(job.width));
    int next = r.first[static_cast<size_t>(y0)];
    for (int y = y0; y < y1; ++y) {
        const int first = r.first[static_cast<size_t>(y)];
        const int count = r.count[static_cast<size_t>(y)];
        next = std::max(next, first);
        for (; next < first + count; ++next) {
            LoadRow(job, next, row.data());
            Horizontal(
                job, row.data(),
                &ring[static_cast<size_t>(next) % ring_rows * static_cast<size_t>(job.width)]);
        }
        const float* w = &r.weights[static_cast<size_t>(y) * r.taps];
        std::fill(sums.begin(), sums.end(), Pixel{0, 0, 0, 0});
        for (int k = 0; k < count; ++k) {
            const Pixel* line =
                &ring[static_cast<size_t>(first + k) % ring_rows * static_cast<size_t>(job.width)];
            const float weight = w[k];
            for (int x = 0; x < job.width; ++x)
                sums[static_cast<size_t>(x)] += weight * line[x];
        }
        StoreRow(job, sums.data(), job.out + static_cast<size_t>(y) * job.width * 4);
    }
}

// Bands of at least 32 rows, a few per worker so that a busy one holds up little.
int AutomaticBands(int height) {
    return std::clamp(std::min(3 * (EncodeWorkers::Shared().size() + 1), height / 32), 1,
                      std::max(height, 1));
}

}  // namespace

PictureSize FitLongestSide(int width, int height, int limit) {
    // Sides of zero or less are handed back too, which keeps the division below away from zero.
    if (limit <= 0 || width <= 0 || height <= 0 || (width <= limit && height <= limit))
        return {width, height};
    // For 1500 x 1000 at 1024 the aspect is 1.5, and 1024 / 1.5 = 682.67 gives 1024 x 683.
    const float aspect = static_cast<float>(width) / static_cast<float>(height);
    const float side = static_cast<float>(limit);
    if (width < height)
        return {RoundSide(aspect * side), limit};
    return {limit, RoundSide(side / aspect)};
}

bool Resize(const ImageCodec::Image& source, int width, int height, bool linear,
            ImageCodec::Image* out, std::string* error, int bands) {
    if (width <= 0 || height <= 0 || source.width <= 0 || source.height <= 0 ||
        source.rgba.size() < static_cast<size_t>(source.width) * source.height * 4) {
        *error = "no pixels to resize";
        return false;
    }
    if (width == source.width && height == source.height) {
        *out = source;
        return true;
    }
    ImageCodec::Image result;
    try {
        result.rgba.resize(static_cast<size_t>(width) * height * 4);
        Job job{&source,
                width,
                height,
                linear,
                MakeAxis(source.width, width),
                MakeAxis(source.height, height),
                result.rgba.data()};
        EncodeWorkers* workers = bands == 1 ? nullptr : &EncodeWorkers::Shared();
        if (bands <= 0)
            bands = AutomaticBands(height);
        bands = std::clamp(bands, 1, height);
        if (!workers || bands == 1) {
            Band(job, 0, height);
        } else {
            workers->ParallelFor(bands, [&](int i) {
                Band(job, static_cast<int>(int64_t{height} * i / bands),
                     static_cast<int>(int64_t{height} * (i + 1) / bands));
            });
        }
    } catch (const std::bad_alloc&) {
        *error = "not enough memory to resize the picture";
        return false;
    }
    result.width = width;
    result.height = height;
    *out = std::move(result);
    return true;
}

}  // namespace engine::ImageResize

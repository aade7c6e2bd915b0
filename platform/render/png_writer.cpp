#include "platform/render/png_writer.h"

#include "platform/render/encode_workers.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>

namespace engine {

namespace {

enum Filter : uint8_t { kNone = 0, kSub = 1, kUp = 2, kAverage = 3, kPaeth = 4 };
constexpr int kMinRowsPerBand = 32;

struct Band {
    std::vector<uint8_t> deflated;
    // Adler-32 starts at 1, its value for no data.
    uLong adler = 1;
    size_t raw_size = 0;
};

// The five filtered forms of one row; each written by a branch-free loop the compiler vectorises.
struct RowFilters {
    explicit RowFilters(size_t stride) : out(5 * (stride + 1)), stride(stride) {}
    uint8_t* row(int filter) { return out.data() + filter * (stride + 1); }
    std::vector<uint8_t> out;
    size_t stride;
};

// The sum of the residuals as signed bytes: the smaller, the better the row compresses. A byte's
// size as a signed one is the smaller of it and its negation, both unsigned: a form that
// vectorises on bytes.
uint32_t Cost(const uint8_t* __restrict v, size_t n) {
    uint32_t sum = 0;
    for (size_t i = 0; i < n; ++i) {
        const uint8_t x = v[i];
        const uint8_t negated = static_cast<uint8_t>(-x);
        sum += x < negated ? x : negated;
    }
    return sum;
}

void FilterUp(const uint8_t* __restrict cur, const uint8_t* __restrict up, uint8_t* __restrict out,
              size_t n) {
    for (size_t i = 0; i < n; ++i)
        out[i] = static_cast<uint8_t>(cur[i] - up[i]);
}

typedef int16_t Lanes __attribute__((vector_size(16)));
typedef uint8_t Bytes8 __attribute__((vector_size(8)));

Lanes Widen(const uint8_t* bytes) {
    Bytes8 b;
    std::memcpy(&b, bytes, 8);
    return __builtin_convertvector(b, Lanes);
}

Lanes Abs(Lanes x) {
    const Lanes sign = x >> 15;
    return (x ^ sign) - sign;
}

// Sub, average and Paeth of a row that has one above it (`p` bytes a pixel), each in a loop of
// its own: with the pixel size known when compiled, the three vectorise.
template <size_t p>
void FilterRest(const uint8_t* __restrict cur, const uint8_t* __restrict up,
                uint8_t* __restrict sub, uint8_t* __restrict avg, uint8_t* __restrict paeth,
                size_t n) {
    for (size_t i = 0; i < p; ++i) {
        sub[i] = cur[i];
        avg[i] = static_cast<uint8_t>(cur[i] - (up[i] >> 1));
        paeth[i] = static_cast<uint8_t>(cur[i] - up[i]);
    }
    for (size_t i = p; i < n; ++i)
        sub[i] = static_cast<uint8_t>(cur[i] - cur[i - p]);
    for (size_t i = p; i < n; ++i)
        avg[i] = static_cast<uint8_t>(cur[i] - ((cur[i - p] + up[i]) >> 1));
    // Paeth's choice, eight bytes at a time in 16-bit lanes (the compiler does not vectorise the
    // scalar form), then the bytes left one by one.
    size_t i = p;
    for (; i + 8 <= n; i += 8) {
        const Lanes a = Widen(cur + i - p), b = Widen(up + i), c = Widen(up + i - p);
        const Lanes to_a = b - c, to_b = a - c;
        const Lanes pa = Abs(to_a), pb = Abs(to_b), pc = Abs(to_a + to_b);
        const Lanes take_a = (pa <= pb) & (pa <= pc), take_b = pb <= pc;
        const Lanes predicted = (take_a & a) | (~take_a & ((take_b & b) | (~take_b & c)));
        const Bytes8 out = __builtin_convertvector(Widen(cur + i) - predicted, Bytes8);
        std::memcpy(paeth + i, &out, 8);
    }
    for (; i < n; ++i) {
        const int a = cur[i - p], b = up[i], c = up[i - p];
        const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
        const int predicted = (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
        paeth[i] = static_cast<uint8_t>(cur[i] - predicted);
    }
}

// Each row takes the filter whose residuals are smallest (as libpng chooses); a row equal to the
// one above takes "up" at once. Returns the filtered row with its filter byte in front.
const uint8_t* FilterRow(RowFilters& f, const uint8_t* cur, const uint8_t* up, int bpp) {
    const size_t n = f.stride;
    if (!up) {
        // The first row: none or sub.
        uint8_t* none = f.row(kNone);
        uint8_t* sub = f.row(kSub);
        none[0] = kNone;
        sub[0] = kSub;
        std::memcpy(none + 1, cur, n);
        for (size_t i = 0; i < n; ++i)
            sub[i + 1] =
                static_cast<uint8_t>(cur[i] - (i >= static_cast<size_t>(bpp) ? cur[i - bpp] : 0));
        return Cost(sub + 1, n) < Cost(none + 1, n) ? sub : none;
    }
    uint8_t* rows[5];
    for (int k = 0; k < 5; ++k) {
        rows[k] = f.row(k);
        rows[k][0] = static_cast<uint8_t>(k);
    }
    FilterUp(cur, up, rows[kUp] + 1, n);
    uint32_t best_cost = Cost(rows[kUp] + 1, n);
    int best = kUp;
    if (best_cost == 0)
        return rows[kUp];
    if (bpp == 3)
        FilterRest<3>(cur, up, rows[kSub] + 1, rows[kAverage] + 1, rows[kPaeth] + 1, n);
    else
        FilterRest<4>(cur, up, rows[kSub] + 1, rows[kAverage] + 1, rows[kPaeth] + 1, n);
    std::memcpy(rows[kNone] + 1, cur, n);
    for (int k : {kNone, kSub, kAverage, kPaeth}) {
        const uint32_t cost = Cost(rows[k] + 1, n);
        if (cost < best_cost) {
            best_cost = cost;
            best = k;
        }
    }
    return rows[best];
}

// Filters rows [first, last) of the PNG (top-down numbering) and deflates them as one piece of
// the image's stream: each band ends on a byte boundary (sync flush) and the last one finishes.
// Run-length matching at the fastest level: filtered rows repeat mostly as runs, and it is both
// faster and smaller than general matching on them.
Band DeflateBand(int width, int height, int channels, const uint8_t* pixels, int first, int last,
                 bool final) {
    const size_t stride = static_cast<size_t>(width) * channels;
    Band band;
    z_stream z{};
    if (deflateInit2(&z, Z_BEST_SPEED, Z_DEFLATED, -15, 8, Z_RLE) != Z_OK)
        throw std::runtime_error("zlib refused to start");
    struct End {
        z_stream* z;
        ~End() { deflateEnd(z); }
    } end{&z};
    band.deflated.resize(deflateBound(&z, (stride + 1) * (last - first)) + 16);
    z.next_out = band.deflated.data();
    z.avail_out = static_cast<uInt>(band.deflated.size());
    RowFilters filters(stride);
    for (int y = first; y < last; ++y) {
        // PNG rows go top-down; ours are stored bottom-up.
        const uint8_t* cur = pixels + static_cast<size_t>(height - 1 - y) * stride;
        const uint8_t* up = y > 0 ? cur + stride : nullptr;
        const uint8_t* row = FilterRow(filters, cur, up, channels);
        // libdeflate's checksum is vectorised: zlib's takes a fifth of the encoding.
        band.adler = libdeflate_adler32(static_cast<uint32_t>(band.adler), row, stride + 1);
        band.raw_size += stride + 1;
        z.next_in = const_cast<uint8_t*>(row);
        z.avail_in = static_cast<uInt>(stride + 1);
        const int flush = y + 1 < last ? Z_NO_FLUSH : (final ? Z_FINISH : Z_SYNC_FLUSH);
        const int rc = deflate(&z, flush);
        if (rc == Z_STREAM_ERROR || z.avail_in != 0 || (flush == Z_FINISH && rc != Z_STREAM_END))
            throw std::runtime_error("zlib failed while compressing");
    }
    band.deflated.resize(band.deflated.size() - z.avail_out);
    return band;
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
    const uint8_t b[4] = {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16),
                          static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
    out.insert(out.end(), b, b + 4);
}

// A chunk whose data the caller appends between Begin and End.
size_t BeginChunk(std::vector<uint8_t>& out, const char* type, uint32_t length) {
    Put32(out, length);
    // The CRC covers the type and the data but not the length, so the start is taken after the
    // length.
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    return start;
}

void EndChunk(std::vector<uint8_t>& out, size_t start) {
    Put32(out, libdeflate_crc32(0, out.data() + start, out.size() - start));
}

}  // namespace

std::vector<uint8_t> PngWriter::Encode(int width, int height, int channels, const uint8_t* pixels,
                                       std::string* error, int threads) {
    std::string local;
    if (!error)
        error = &local;
    if (width <= 0 || height <= 0 || !pixels || (channels != 3 && channels != 4)) {
        *error = "nothing to encode";
        return {};
    }
    if (threads <= 0)
        threads = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
    // A few bands a thread, so that one held up on a busy machine holds up little: a band costs
    // only its end (run-length matching reaches no further back than the row).
    const int bands = std::clamp(height / kMinRowsPerBand, 1, threads == 1 ? 1 : 3 * threads);
    try {
        std::vector<Band> done(static_cast<size_t>(bands));
        auto deflate_band = [&](int b) {
            const int first = static_cast<int>(int64_t{height} * b / bands);
            const int last = static_cast<int>(int64_t{height} * (b + 1) / bands);
            done[static_cast<size_t>(b)] =
                DeflateBand(width, height, channels, pixels, first, last, b + 1 == bands);
        };
        if (bands == 1)
            deflate_band(0);
        else
            EncodeWorkers::Shared().ParallelFor(bands, deflate_band);
        size_t deflated = 0;
        for (const Band& b : done)
            deflated += b.deflated.size();
        const size_t idat = 2 + deflated + 4;
        if (idat > 0x7fffffffu)
            throw std::runtime_error("the picture is too large for one PNG chunk");

        std::vector<uint8_t> out;
        out.reserve(8 + 25 + 12 + idat + 12);
        static constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
        out.insert(out.end(), kSignature, kSignature + 8);
        size_t chunk = BeginChunk(out, "IHDR", 13);
        Put32(out, static_cast<uint32_t>(width));
        Put32(out, static_cast<uint32_t>(height));
        const uint8_t rest[5] = {8, static_cast<uint8_t>(channels == 4 ? 6 : 2), 0, 0, 0};
        out.insert(out.end(), rest, rest + 5);
        EndChunk(out, chunk);

        chunk = BeginChunk(out, "IDAT", static_cast<uint32_t>(idat));
        out.push_back(0x78);  // deflate, 32K window, fastest level
        out.push_back(0x01);
        uLong adler = 1;
        for (const Band& band : done) {
            out.insert(out.end(), band.deflated.begin(), band.deflated.end());
            adler = adler32_combine(adler, band.adler, static_cast<z_off_t>(band.raw_size));
        }
        Put32(out, static_cast<uint32_t>(adler));
        EndChunk(out, chunk);

        chunk = BeginChunk(out, "IEND", 0);
        EndChunk(out, chunk);
        return out;
    } catch (const std::exception& e) {
        *error = std::string("PNG encoding failed: ") + e.what();
        return {};
    }
}

}  // namespace engine

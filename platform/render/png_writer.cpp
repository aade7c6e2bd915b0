/*
 * Encodes 8-bit RGB or RGBA pixels as a PNG in memory, compressing bands of rows in parallel. Each
 * band yields a raw deflate piece and a checksum of its filtered bytes. Encode joins the pieces in
 * row order behind one zlib header, merges the checksums, and wraps the result in a single IDAT
 * chunk. Exceptions from any band surface through its future and become an error text with an
 * empty result.
 */
#include "platform/render/png_writer.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <future>
#include <stdexcept>
#include <thread>

namespace engine {

namespace {

constexpr uint8_t kFilterUp = 2;
constexpr int kMinRowsPerBand = 32;

struct Band {
    std::vector<uint8_t> deflated;
    // Adler-32 starts at 1, its value for no data.
    uLong adler = 1;
    size_t raw_size = 0;
};

// Filters rows [first, last) of the PNG (top-down numbering) and deflates them as one piece of
// the image's stream: each band ends on a byte boundary (sync flush) and the last one finishes.
Band DeflateBand(int width, int height, int channels, const uint8_t* pixels, int first, int last,
                 bool final) {
    const size_t stride = static_cast<size_t>(width) * channels;
    Band band;
    z_stream z{};
    // Negative window bits ask for raw deflate without the zlib header and trailer, which Encode
    // writes once for the whole image.
    if (deflateInit2(&z, Z_BEST_SPEED, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("zlib refused to start");
    // Frees the zlib state on the throwing paths as well as on return.
    struct End {
        z_stream* z;
        ~End() { deflateEnd(z); }
    } end{&z};
    // The extra 16 bytes leave room for the empty block that a sync flush appends.
    band.deflated.resize(deflateBound(&z, (stride + 1) * (last - first)) + 16);
    z.next_out = band.deflated.data();
    z.avail_out = static_cast<uInt>(band.deflated.size());
    std::vector<uint8_t> row(stride + 1);
    row[0] = kFilterUp;
    for (int y = first; y < last; ++y) {
        // PNG rows go top-down; ours are stored bottom-up.
        const uint8_t* cur = pixels + static_cast<size_t>(height - 1 - y) * stride;
        // Bottom-up storage puts the row above one stride further on. A band's first row reads its
        // neighbour's source pixels, not its output, so bands do not wait for each other.
        const uint8_t* up = y > 0 ? cur + stride : nullptr;
        if (up) {
            // Differences wrap modulo 256: 3 under 250 is stored as 9, and a decoder gets 250 + 9
            // = 259, which wraps back to 3.
            for (size_t i = 0; i < stride; ++i)
                row[i + 1] = static_cast<uint8_t>(cur[i] - up[i]);
        } else {
            // The top row has nothing above it, which the Up filter counts as zeros, so its bytes
            // stay unchanged.
            std::memcpy(row.data() + 1, cur, stride);
        }
        band.adler = adler32(band.adler, row.data(), static_cast<uInt>(row.size()));
        band.raw_size += row.size();
        z.next_in = row.data();
        z.avail_in = static_cast<uInt>(row.size());
        const int flush = y + 1 < last ? Z_NO_FLUSH : (final ? Z_FINISH : Z_SYNC_FLUSH);
        const int rc = deflate(&z, flush);
        // The row buffer is reused, so deflate must have taken all of it before the next pass;
        // input left over means the output buffer is full.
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
    Put32(out, static_cast<uint32_t>(
                   crc32(0, out.data() + start, static_cast<uInt>(out.size() - start))));
}

}  // namespace

// A null error pointer is allowed, and on success the caller's text is left untouched.
std::vector<uint8_t> PngWriter::Encode(int width, int height, int channels, const uint8_t* pixels,
                                       std::string* error, int threads) {
    std::string local;
    if (!error)
        error = &local;
    if (width <= 0 || height <= 0 || !pixels || (channels != 3 && channels != 4)) {
        *error = "nothing to encode";
        return {};
    }
    // hardware_concurrency may report 0, and the clamp below needs an upper bound of at least 1.
    if (threads <= 0)
        threads = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
    // A height of 100 allows 3 bands if there are threads for them; a height of 10 gives 0, raised
    // to 1.
    const int bands = std::clamp(height / kMinRowsPerBand, 1, threads);
    try {
        std::vector<std::future<Band>> work;
        for (int b = 0; b < bands; ++b) {
            // Neighbouring bands share a boundary, so no row is lost or doubled: 100 rows in 3
            // bands split at 33 and 66. The 64-bit product cannot overflow.
            const int first = static_cast<int>(int64_t{height} * b / bands);
            const int last = static_cast<int>(int64_t{height} * (b + 1) / bands);
            const bool final = b + 1 == bands;
            // Band 0 is deferred and runs on the calling thread at the first get(), while the
            // others run on their own. If one throws, the futures' destructors wait for the rest,
            // so pixels is not read after Encode returns.
            work.push_back(std::async(b == 0 ? std::launch::deferred : std::launch::async,
                                      DeflateBand, width, height, channels, pixels, first, last,
                                      final));
        }
        std::vector<Band> done;
        size_t deflated = 0;
        for (auto& w : work) {
            done.push_back(w.get());
            deflated += done.back().deflated.size();
        }
        // Two bytes of zlib header before the pieces and four of Adler-32 after them.
        const size_t idat = 2 + deflated + 4;
        if (idat > 0x7fffffffu)
            throw std::runtime_error("the picture is too large for one PNG chunk");

        std::vector<uint8_t> out;
        // Signature, then IHDR as 13 bytes of data plus 12 of length, type and CRC, then the same
        // 12 around IDAT and for the empty IEND.
        out.reserve(8 + 25 + 12 + idat + 12);
        static constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
        out.insert(out.end(), kSignature, kSignature + 8);
        size_t chunk = BeginChunk(out, "IHDR", 13);
        Put32(out, static_cast<uint32_t>(width));
        Put32(out, static_cast<uint32_t>(height));
        // Bit depth 8, colour type 6 for RGBA or 2 for RGB, then the standard compression and
        // filter methods and no interlacing.
        const uint8_t rest[5] = {8, static_cast<uint8_t>(channels == 4 ? 6 : 2), 0, 0, 0};
        out.insert(out.end(), rest, rest + 5);
        EndChunk(out, chunk);

        chunk = BeginChunk(out, "IDAT", static_cast<uint32_t>(idat));
        out.push_back(0x78);  // deflate, 32K window, fastest level
        out.push_back(0x01);
        uLong adler = 1;
        for (const Band& band : done) {
            out.insert(out.end(), band.deflated.begin(), band.deflated.end());
            // Combining needs the uncompressed length of the band being added, filter bytes
            // included, and must follow row order.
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

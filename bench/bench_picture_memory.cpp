// Peak resident memory of the picture browser over a folder of big pictures: every thumbnail of
// the first page decoded, as the garage's "Pilih gambar" shows them. The folder is
// $TRUCKGAME_BENCH_PICTURES, else one made here. `bench_picture_memory --make-pictures DIR`
// writes the pictures (grey PNGs of 8192 and 16384 a side, over the budget; a PNG and a JPEG at
// it) row by row, without holding them; scripts/picture-memory uses them for the town too.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

#include "platform/core/file_test_support.h"
#include "platform/core/log.h"
#include "platform/data/testing.h"
#include "platform/gallery/desktop_gallery_picker.h"
#include "platform/gallery/gallery_browser.h"
#include "platform/gallery/gallery_service.h"
#include "platform/gallery/thumbnail_loader.h"
#include "platform/render/image_codec.h"

#include <jpeglib.h>
#include <zlib.h>

namespace {

using namespace engine;
namespace fs = std::filesystem;

double PeakResidentMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void PutBig(std::string& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<char>(v >> shift));
}

void Chunk(std::FILE* f, const char* type, const std::string& body) {
    std::string chunk(type, 4);
    chunk += body;
    std::string length;
    PutBig(length, static_cast<uint32_t>(body.size()));
    std::string crc;
    PutBig(crc, static_cast<uint32_t>(
                    crc32(0, reinterpret_cast<const Bytef*>(chunk.data()), chunk.size())));
    std::fwrite(length.data(), 1, 4, f);
    std::fwrite(chunk.data(), 1, chunk.size(), f);
    std::fwrite(crc.data(), 1, 4, f);
}

// A grey 8-bit PNG, compressed a row at a time.
bool WriteGreyPng(const fs::path& file, int w, int h) {
    std::FILE* f = std::fopen(file.c_str(), "wb");
    if (!f)
        return false;
    std::fwrite("\x89PNG\r\n\x1a\n", 1, 8, f);
    std::string header;
    PutBig(header, static_cast<uint32_t>(w));
    PutBig(header, static_cast<uint32_t>(h));
    header += std::string("\x08\x00\x00\x00\x00", 5);
    Chunk(f, "IHDR", header);
    z_stream z{};
    deflateInit(&z, 6);
    std::vector<uint8_t> row(static_cast<size_t>(w) + 1, 128);
    row[0] = 0;
    std::vector<uint8_t> out(1 << 16);
    for (int y = 0; y <= h; ++y) {
        const bool last = y == h;
        z.next_in = last ? nullptr : row.data();
        z.avail_in = last ? 0 : static_cast<uInt>(row.size());
        do {
            z.next_out = out.data();
            z.avail_out = static_cast<uInt>(out.size());
            deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
            const size_t made = out.size() - z.avail_out;
            if (made)
                Chunk(f, "IDAT", std::string(reinterpret_cast<char*>(out.data()), made));
        } while (z.avail_out == 0 || (last && z.avail_in != 0));
    }
    deflateEnd(&z);
    Chunk(f, "IEND", "");
    return std::fclose(f) == 0;
}

// A JPEG of one colour, written a row at a time.
bool WriteJpeg(const fs::path& file, int w, int h) {
    std::FILE* f = std::fopen(file.c_str(), "wb");
    if (!f)
        return false;
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, f);
    info.image_width = static_cast<JDIMENSION>(w);
    info.image_height = static_cast<JDIMENSION>(h);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_start_compress(&info, TRUE);
    std::vector<uint8_t> row(static_cast<size_t>(w) * 3, 150);
    while (info.next_scanline < info.image_height) {
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&info, &r, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return std::fclose(f) == 0;
}

// The pictures of the memory bar: two over the budget, two at it.
bool MakePictures(const fs::path& folder) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    return WriteGreyPng(folder / "grey-8192x8192.png", 8192, 8192) &&
           WriteGreyPng(folder / "grey-16384x16384.png", 16384, 16384) &&
           WriteGreyPng(folder / "grey-16384x3051.png", 16384, 3051) &&
           WriteJpeg(folder / "photo-8160x6120.jpg", 8160, 6120);
}

void BM_BrowserThumbnailsPeakMemory(benchmark::State& state) {
    Log::SetTerminalOutput(false);
    std::optional<testing::TempFolder> made;
    fs::path root;
    if (const char* folder = std::getenv("TRUCKGAME_BENCH_PICTURES")) {
        root = folder;
    } else {
        made.emplace();
        root = made->path();
        if (!MakePictures(root)) {
            state.SkipWithError("the pictures could not be written");
            return;
        }
    }
    const double before = PeakResidentMegabytes();
    for (auto _ : state) {
        TestEngine te;
        GalleryService& gallery = te.engine().GetService<GalleryService>();
        gallery.SetPicker(std::make_unique<DesktopGalleryPicker>(root));
        gallery.PickImage([](std::optional<std::string>) {}, "Pilih gambar", "image/*");
        te.Step();
        auto* picker = static_cast<DesktopGalleryPicker*>(gallery.picker());
        if (!picker->browser()) {
            state.SkipWithError("the browser did not open");
            return;
        }
        for (int frame = 0; frame < 5; ++frame) {
            picker->browser()->thumbnails().WaitIdle();
            te.Step();
        }
        int shown = 0;
        for (const auto& [tile, entry] : picker->browser()->tiles())
            shown += picker->browser()->thumbnail(entry) != nullptr;
        state.counters["thumbnails"] = shown;
        picker->browser()->Cancel();
        te.Step();
    }
    state.counters["peak_rss_MB"] = PeakResidentMegabytes();
    state.counters["before_MB"] = before;
}
BENCHMARK(BM_BrowserThumbnailsPeakMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--make-pictures") == 0)
        return MakePictures(argv[2]) ? 0 : 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

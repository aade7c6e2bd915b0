// The gallery's picture loads: a 4000 x 3000 JPEG from the file to a texture limited to 2048
// (the garage's livery load) and to 1024 (the user picture's), and the browser's 256-pixel
// thumbnail of the same file, decoded as its worker does.
#include <benchmark/benchmark.h>

#include <fstream>

#include "platform/core/file_test_support.h"
#include "platform/core/log.h"
#include "platform/data/testing.h"
#include "platform/gallery/gallery_image_loader.h"
#include "platform/gallery/gallery_service.h"
#include "platform/render/image_test_support.h"
#include "platform/render/render_asset.h"
#include "platform/render/texture_2d.h"

namespace {

using namespace engine;
namespace fs = std::filesystem;

// A 4000 x 3000 photo-sized JPEG in a temporary folder.
struct Photo {
    Photo() {
        const std::vector<uint8_t> jpeg = image_test::EncodeJpeg(4000, 3000, 180, 90, 40);
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(jpeg.data()),
                   static_cast<std::streamsize>(jpeg.size()));
    }
    testing::TempFolder folder;
    fs::path file = folder.path() / "photo.jpg";
};

void BM_LoadImageAtPath(benchmark::State& state) {
    Log::SetTerminalOutput(false);
    Photo photo;
    TestEngine te;
    const int limit = static_cast<int>(state.range(0));
    for (auto _ : state) {
        Texture2D* t =
            GalleryService::LoadImageAtPath(photo.file.string(), limit, true, true, false);
        if (!t) {
            state.SkipWithError("the picture did not load");
            return;
        }
        benchmark::DoNotOptimize(t->width());
        Destroy(t);
        te.Step();
    }
}
BENCHMARK(BM_LoadImageAtPath)->Arg(2048)->Arg(1024)->Unit(benchmark::kMillisecond);

void BM_Thumbnail(benchmark::State& state) {
    Photo photo;
    for (auto _ : state) {
        ImageCodec::Image image;
        std::string error;
        if (!GalleryImageLoader::DecodeFile(photo.file, 256, false, &image, &error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        benchmark::DoNotOptimize(image.rgba.data());
    }
}
BENCHMARK(BM_Thumbnail)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

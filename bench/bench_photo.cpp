// Photo mode on the game's town at 1920 x 1080: one capture at superSize 2 from the shutter to
// the PNG in the gallery folder, run frame by frame as the game runs it (the longest frame
// shows whether the frames stall while the photo is drawn, read back and encoded), and the PNG
// encoding of that 4K photo alone, ours against libpng at its default settings, and the same
// for a photo-like livery picture. Then the town as the game shows it at 1280 x 720, with its
// interface and its own photo mode: the longest frame from the shutter to the saved file
// against an ordinary frame.
#include <benchmark/benchmark.h>

#include <png.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <epoxy/gl.h>

#include "bench/town_on_device.h"
#include "photo/photo_capture.h"
#include "photo/photo_mode_manager.h"
#include "platform/core/file_test_support.h"
#include "platform/core/log.h"
#include "platform/data/testing.h"
#include "platform/device/desktop_android_runtime.h"
#include "platform/input/scripted_input_source.h"
#include "platform/render/camera.h"
#include "platform/render/gl_context.h"
#include "platform/render/png_writer.h"
#include "platform/render/render_device.h"
#include "platform/render/render_system.h"
#include "platform/scene/game_object.h"
#include "platform/scene/world.h"

namespace {

using namespace engine;
namespace fs = std::filesystem;

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

// The town with the truck, a photo rig aimed at it and a manager wired to it, drawn on the
// offscreen device; the gallery in a temporary folder.
class PhotoTown {
  public:
    explicit PhotoTown(benchmark::State& state) {
        std::string error;
        GlContext* context = GlContext::SharedOffscreen(kWidth, kHeight, &error);
        if (context)
            device_ = RenderDevice::Create(&error);
        if (!device_) {
            state.SkipWithError(("no OpenGL device: " + error).c_str());
            return;
        }
        Log::SetTerminalOutput(false);
        te_ = std::make_unique<TestEngine>(
            TestEngineOptions{.assets_root = {}, .project_file = "project.json"});
        ScriptedInputSource::Install(te_->engine()).SetScreen(kWidth, kHeight, 96);
        system().SetScreenSize(kWidth, kHeight);
        system().AttachDevice(device_.get());
        if (!te_->LoadScene("Town")) {
            state.SkipWithError("the Town scene did not load");
            return;
        }
        te_->engine().GetService<DesktopAndroidRuntime>().MediaStore().SetPicturesFolder(
            gallery_.path());

        GameObject* rigObject = te_->world().CreateObject("PhotoCamera");
        rigObject->SetActive(false);
        rigObject->AddComponent<Camera>()->depth = 10;
        rig_ = rigObject->AddComponent<game::OrbitPhotoCamera>();
        manager_ = te_->world().CreateObject("PhotoMode")->AddComponent<game::PhotoModeManager>();
        manager_->photoCam = rig_;
        GameObject* truck = te_->world().FindByName("Truck");
        manager_->playerTruck = truck ? truck->transform() : nullptr;
        manager_->superSize = 2;
        te_->Step(30);
        manager_->EnterPhotoMode();
        te_->Step(30);
        glFinish();  // the driver works through what those frames queued
        ok_ = true;
    }
    ~PhotoTown() {
        te_.reset();
        if (device_)
            device_.reset();
    }
    bool ok() const { return ok_; }
    RenderSystem& system() { return te_->engine().GetService<RenderSystem>(); }
    TestEngine& test() { return *te_; }
    game::PhotoModeManager& manager() { return *manager_; }
    game::OrbitPhotoCamera& rig() { return *rig_; }
    const fs::path& gallery() const { return gallery_.path(); }

  private:
    std::unique_ptr<RenderDevice> device_;
    std::unique_ptr<TestEngine> te_;
    engine::testing::TempFolder gallery_;
    game::OrbitPhotoCamera* rig_ = nullptr;
    game::PhotoModeManager* manager_ = nullptr;
    bool ok_ = false;
};

size_t PngsIn(const fs::path& folder) {
    size_t n = 0;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        n += e.is_regular_file() && e.path().extension() == ".png";
    return n;
}

// Shutter to PNG in the gallery, frame by frame: the shutter's frame, which draws the 4K photo's
// first tile, and the longest of the later ones, which draw the other tiles and read them back,
// and run while the photo is encoded and saved. The first shot of
// the process (the driver's one-time costs) is taken before the timing.
void BM_PhotoCaptureSuperSize2(benchmark::State& state) {
    PhotoTown town(state);
    if (!town.ok())
        return;
    using Clock = std::chrono::steady_clock;
    double frames = 0;
    auto shoot = [&](double* first, double* later) {
        town.manager().OnShot();
        for (int frame = 0; town.manager().capturing(); ++frame, ++frames) {
            const auto start = Clock::now();
            town.test().Step();
            glFinish();
            const double ms =
                std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            if (frame == 0)
                *first += ms;
            else
                *later = std::max(*later, ms);
        }
    };
    double first = 0, later = 0;
    shoot(&first, &later);
    first = later = frames = 0;
    for (auto _ : state) {
        const size_t before = PngsIn(town.gallery());
        shoot(&first, &later);
        if (PngsIn(town.gallery()) != before + 1) {
            state.SkipWithError("no photo arrived in the gallery");
            break;
        }
    }
    state.counters["photo_frame_ms"] = first / static_cast<double>(state.iterations());
    state.counters["later_frames_max_ms"] = later;
    state.counters["frames"] = frames / static_cast<double>(state.iterations());
}
BENCHMARK(BM_PhotoCaptureSuperSize2)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

// One ordinary frame of the same town in photo mode, for comparison.
void BM_PhotoModeFrame(benchmark::State& state) {
    PhotoTown town(state);
    if (!town.ok())
        return;
    town.test().Step(10);
    for (auto _ : state) {
        town.test().Step();
        glFinish();
    }
}
BENCHMARK(BM_PhotoModeFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

double Median(std::vector<double> v) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The game's town at 1280 x 720 with its interface and the photo mode its scene wires (superSize
// 2: a 2560 x 1440 photo), each frame timed to the driver's end. An iteration drives, enters
// photo mode, takes a photo and waits for the file in the gallery, then leaves photo mode and
// drives on. Reported, as medians over the shots: the ordinary frame in photo mode and while
// driving, the longest frame from the shutter to the saved file and its ratio to the ordinary
// photo-mode frame just before (and the worst ratio), and the ratio of the longest frame of
// leaving photo mode and driving on to the ordinary driving frame.
void BM_TownPhotoShot(benchmark::State& state) {
    bench::TownOnDevice town;
    if (!town.Start(bench::SharedContext(), state, true))
        return;
    ScriptedInputSource::Install(town.te->engine())
        .SetScreen(bench::kTownWidth, bench::kTownHeight, 96);
    engine::testing::TempFolder gallery;
    town.te->engine().GetService<DesktopAndroidRuntime>().MediaStore().SetPicturesFolder(
        gallery.path());
    auto* manager = FindFirstObjectOfType<game::PhotoModeManager>(true);
    if (!manager) {
        state.SkipWithError("the town has no photo mode");
        return;
    }
    using Clock = std::chrono::steady_clock;
    auto frame = [&] {
        const auto start = Clock::now();
        town.te->Step();
        glFinish();
        return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    };
    // Per shot: the ordinary frames just before it, the longest frame of the shot and of
    // leaving photo mode after it.
    std::vector<double> driving, photo, longest, longest_x, leaving, leaving_x;
    double frames = 0;
    auto shoot = [&](bool timed) {
        std::vector<double> drive, still;
        for (int i = 0; i < 10; ++i)
            drive.push_back(frame());
        manager->EnterPhotoMode();
        for (int i = 0; i < 20; ++i) {
            const double ms = frame();
            if (i >= 10)
                still.push_back(ms);
        }
        manager->OnShot();
        double shot = 0, left = 0;
        for (int i = 0; manager->capturing() && i < 600; ++i, frames += timed)
            shot = std::max(shot, frame());
        manager->ExitPhotoMode();
        for (int i = 0; i < 5; ++i)
            left = std::max(left, frame());
        if (!timed)
            return;
        driving.push_back(Median(drive));
        photo.push_back(Median(still));
        longest.push_back(shot);
        longest_x.push_back(shot / photo.back());
        leaving.push_back(left);
        leaving_x.push_back(left / driving.back());
    };
    shoot(false);  // the driver's one-time costs
    for (auto _ : state) {
        const size_t before = PngsIn(gallery.path());
        shoot(true);
        if (PngsIn(gallery.path()) != before + 1) {
            state.SkipWithError("no photo arrived in the gallery");
            break;
        }
    }
    auto max = [](const std::vector<double>& v) {
        return v.empty() ? 0 : *std::max_element(v.begin(), v.end());
    };
    state.counters["photo_frame_ms"] = Median(photo);
    state.counters["driving_frame_ms"] = Median(driving);
    state.counters["shot_longest_ms"] = Median(longest);
    state.counters["shot_longest_x"] = Median(longest_x);
    state.counters["shot_longest_x_worst"] = max(longest_x);
    state.counters["leaving_longest_x"] = Median(leaving_x);
    state.counters["shot_frames"] = frames / static_cast<double>(state.iterations());
}
BENCHMARK(BM_TownPhotoShot)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(12);

// The town's 3840 x 2160 photo, taken once.
const game::PhotoPicture& TownPicture(benchmark::State& state) {
    static game::PhotoPicture picture;
    if (picture.empty()) {
        PhotoTown town(state);
        if (town.ok() && town.rig().cam)
            picture = game::PhotoCapture::FromCamera(*town.rig().cam, kWidth, kHeight, 2);
    }
    if (picture.empty())
        state.SkipWithError("no picture of the town");
    return picture;
}

// A 2048 x 1536 RGBA picture with a photo's entropy (gradients, soft shapes, fine texture and
// sensor noise): what a livery save encodes.
const game::PhotoPicture& PhotoLikePicture(benchmark::State&) {
    static game::PhotoPicture picture;
    if (picture.empty()) {
        const int w = 2048, h = 1536;
        picture.width = w;
        picture.height = h;
        picture.rgb.resize(size_t(w) * h * 4);
        std::mt19937 random(7);
        std::normal_distribution<float> noise(0.0f, 4.0f);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const float t = float(y) / h,
                            grain = 14 * std::sin(x * 0.03f + 7 * std::sin(y * 0.006f));
                const float c[3] = {90 + 120 * t + 40 * std::sin(x * 0.002f),
                                    140 + 60 * t + 30 * std::cos(y * 0.003f), 230 - 150 * t};
                uint8_t* p = &picture.rgb[(size_t(y) * w + x) * 4];
                for (int k = 0; k < 3; ++k)
                    p[k] = static_cast<uint8_t>(
                        std::clamp(c[k] + grain + noise(random), 0.0f, 255.0f));
                p[3] = 255;
            }
    }
    return picture;
}

int Channels(const game::PhotoPicture& p) {
    return static_cast<int>(p.rgb.size() / (size_t(p.width) * p.height));
}

using Picture = const game::PhotoPicture& (*)(benchmark::State&);

// Our encoder; the argument is the number of bands (0: one per core, up to 8; 1: the calling
// thread alone).
void PngEncodeOurs(benchmark::State& state, Picture picture) {
    const game::PhotoPicture& p = picture(state);
    if (p.empty())
        return;
    size_t bytes = 0;
    for (auto _ : state) {
        std::string error;
        const std::vector<uint8_t> png = PngWriter::Encode(
            p.width, p.height, Channels(p), p.rgb.data(), &error, static_cast<int>(state.range(0)));
        bytes = png.size();
        benchmark::DoNotOptimize(png.data());
    }
    state.counters["png_MB"] = static_cast<double>(bytes) / 1e6;
}

// libpng's simplified writer at its defaults (compression level 6, adaptive filters).
void PngEncodeLibpngDefault(benchmark::State& state, Picture picture) {
    const game::PhotoPicture& p = picture(state);
    if (p.empty())
        return;
    size_t bytes = 0;
    for (auto _ : state) {
        png_image image;
        std::memset(&image, 0, sizeof image);
        image.version = PNG_IMAGE_VERSION;
        image.width = static_cast<png_uint_32>(p.width);
        image.height = static_cast<png_uint_32>(p.height);
        image.format = Channels(p) == 4 ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
        const auto stride = static_cast<png_int_32>(p.width * Channels(p));
        // One pass into a buffer of the largest size the picture can take.
        std::vector<uint8_t> out(PNG_IMAGE_PNG_SIZE_MAX(image));
        png_alloc_size_t size = out.size();
        if (!png_image_write_to_memory(&image, out.data(), &size, 0, p.rgb.data(), -stride,
                                       nullptr)) {
            state.SkipWithError("libpng failed");
            break;
        }
        bytes = size;
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["png_MB"] = static_cast<double>(bytes) / 1e6;
}

// The town's 4K photo, then the photo-like livery picture.
BENCHMARK_CAPTURE(PngEncodeOurs, Town, TownPicture)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(PngEncodeLibpngDefault, Town, TownPicture)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(PngEncodeOurs, PhotoLike, PhotoLikePicture)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(PngEncodeLibpngDefault, PhotoLike, PhotoLikePicture)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

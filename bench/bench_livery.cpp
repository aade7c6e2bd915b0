// The garage livery editor on the offscreen device: a photo-like 4000 x 3000 JPEG (gradients,
// shapes and sensor noise, about 4.5 MB) picked from the gallery until its 2048-pixel PNG is
// saved and painted on the truck (the pick: the gallery load with its decode and fit, the
// readable copy from the decoded pixels, the paint; the save: the PNG encoding and the atomic
// write, the saved livery painted, the preview image), the pick and the save alone, and the longest
// frame of each against an ordinary frame of the same garage.
#include <benchmark/benchmark.h>

#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "garage/garage_truck_selector.h"
#include "platform/core/file_test_support.h"
#include "platform/core/files.h"
#include "platform/core/log.h"
#include "platform/data/testing.h"
#include "platform/gallery/gallery_image_loader.h"
#include "platform/gallery/scripted_gallery_picker.h"
#include "platform/input/scripted_input_source.h"
#include "platform/prefs/prefs.h"
#include "platform/render/camera.h"
#include "platform/render/gl_context.h"
#include "platform/render/gpu_resource_cache.h"
#include "platform/render/image_resize.h"
#include "platform/render/image_test_support.h"
#include "platform/render/mesh_filter.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/png_writer.h"
#include "platform/render/render_device.h"
#include "platform/render/render_system.h"
#include "platform/scene/game_object.h"
#include "platform/scene/world.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/raw_image.h"
#include "textures/garage_truck_texture_ui.h"
#include "textures/runtime_material_texture_picker.h"
#include "textures/truck_id_tag.h"
#include "textures/truck_texture_targets_by_material.h"
#include "textures/user_texture_files.h"
#include "textures/user_texture_picker.h"

namespace {

using namespace engine;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A w x h JPEG with the entropy of a phone photo: a sky-to-ground gradient, soft discs and
// stripes of colour, fine texture and per-pixel noise, at the quality phones save at.
std::vector<uint8_t> PhotoLikeJpeg(int w, int h) {
    std::mt19937 random(20270105);
    std::normal_distribution<float> noise(0.0f, 8.0f);
    struct Disc {
        float x, y, r, cr, cg, cb;
    };
    std::vector<Disc> discs;
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int i = 0; i < 40; ++i)
        discs.push_back({unit(random) * w, unit(random) * h, (0.03f + 0.12f * unit(random)) * w,
                         unit(random) * 255, unit(random) * 255, unit(random) * 255});
    return image_test::EncodeJpegRows(w, h, 94, [&](int row, uint8_t* rgb) {
        const float y = static_cast<float>(row);
        const float t = y / h;
        for (int x = 0; x < w; ++x) {
            float c[3] = {90 + 120 * t, 140 + 60 * t, 230 - 150 * t};
            for (const Disc& d : discs) {
                const float dx = x - d.x, dy = y - d.y;
                const float a = std::clamp(1.5f - std::sqrt(dx * dx + dy * dy) / d.r, 0.0f, 1.0f);
                c[0] += (d.cr - c[0]) * a * 0.6f;
                c[1] += (d.cg - c[1]) * a * 0.6f;
                c[2] += (d.cb - c[2]) * a * 0.6f;
            }
            const float grain = 18 * std::sin(x * 0.021f + 9 * std::sin(y * 0.0043f)) *
                                std::sin(y * 0.017f + x * 0.0009f);
            for (int k = 0; k < 3; ++k)
                rgb[x * 3 + k] =
                    static_cast<uint8_t>(std::clamp(c[k] + grain + noise(random), 0.0f, 255.0f));
        }
    });
}

// The picture, made once per process: it takes seconds.
const std::vector<uint8_t>& PhotoJpeg() {
    static const std::vector<uint8_t> jpeg = PhotoLikeJpeg(4000, 3000);
    return jpeg;
}

// An engine drawing on the offscreen device, its data folder a temporary one holding the
// photo-like picture, and a scripted gallery that answers with it.
class OffscreenGame {
  public:
    bool ok() const { return ok_; }
    const std::string& photo() const { return photo_; }

    // The longest frame from a click until `done` and `after` frames more (a large texture
    // goes to the device over a few frames), each frame timed with the device's work
    // (glFinish); the longest from the frame `done` is first true in (where the picture made is
    // first drawn, so uploaded) also in *after_max, the click's own frame in *click_max. The
    // click runs inside a frame, as the event system runs it.
    template <class Click, class Done>
    double LongestFrame(Click click, Done done, int after = kUploadFrames,
                        double* after_max = nullptr, double* click_max = nullptr) {
        double longest = 0;
        const auto give_up = Clock::now() + std::chrono::seconds(20);
        auto start = Clock::now();
        click();
        for (bool was_done = false;;) {
            te_->Step();
            glFinish();
            const double ms = MsSince(start);
            if (click_max && longest == 0)
                *click_max = std::max(*click_max, ms);
            longest = std::max(longest, ms);
            was_done = was_done || done();
            if (was_done && after_max)
                *after_max = std::max(*after_max, ms);
            if ((was_done && after-- <= 0) || Clock::now() > give_up)
                break;
            start = Clock::now();
        }
        return longest;
    }
    // Frames enough for a 2048 x 1536 texture's bands.
    static constexpr int kUploadFrames = 10;
    double OrdinaryFrames(int frames) {
        double longest = 0;
        for (int i = 0; i < frames; ++i)
            longest = std::max(longest, LongestFrame([] {}, [] { return true; }, 0));
        return longest;
    }

  protected:
    OffscreenGame(benchmark::State& state, int width, int height, const char* project)
        : env_({{"TRUCKGAME_DATA_DIR", folder_.path().string()}}) {
        std::string error;
        if (GlContext::SharedOffscreen(1280, 720, &error))
            device_ = RenderDevice::Create(&error);
        if (!device_) {
            state.SkipWithError(("no OpenGL device: " + error).c_str());
            return;
        }
        Log::SetTerminalOutput(false);
        te_ = project ? std::make_unique<TestEngine>(
                            TestEngineOptions{.assets_root = {}, .project_file = project})
                      : std::make_unique<TestEngine>();
        ScriptedInputSource::Install(te_->engine()).SetScreen(width, height, 96);
        render().SetScreenSize(width, height);
        render().AttachDevice(device_.get());
        picker_ = &ScriptedGalleryPicker::Install(te_->engine());
        photo_ = (folder_.path() / "photo.jpg").string();
        const std::vector<uint8_t>& jpeg = PhotoJpeg();
        WriteFileAtomic(photo_, {reinterpret_cast<const char*>(jpeg.data()), jpeg.size()});
    }
    ~OffscreenGame() {
        if (te_)
            te_->world().DestroyAll();
        if (te_)
            te_->Step(3);
        if (device_)
            render().AttachDevice(nullptr);
        te_.reset();
        Log::SetTerminalOutput(true);
    }
    RenderSystem& render() { return te_->engine().GetService<RenderSystem>(); }

    testing::TempFolder folder_;
    testing::ScopedEnv env_;
    std::unique_ptr<RenderDevice> device_;
    std::unique_ptr<TestEngine> te_;
    ScriptedGalleryPicker* picker_ = nullptr;
    std::string photo_;
    bool ok_ = false;
};

// A garage of one truck (three box renderers with the listed material), a camera on it and the
// livery panel on a canvas, at 640 x 360.
class LiveryGarage : public OffscreenGame {
  public:
    explicit LiveryGarage(benchmark::State& state) : OffscreenGame(state, 640, 360, nullptr) {
        if (!device_)
            return;
        World& world = te_->world();
        GameObject* spawn = world.CreateObject("SpawnPoint");
        GameObject* truck = world.CreateObject("Truck", spawn->transform());
        truck->AddComponent<game::TruckIdTag>()->id = "bench_01";
        auto* box = NewAsset<Material>();
        truck->AddComponent<game::TruckTextureTargetsByMaterial>()->targets.push_back(
            game::MaterialTarget{Ref<Material>(box), ""});
        for (const char* part : {"BoxLeft", "BoxRight", "Doors"}) {
            GameObject* go = world.CreateObject(part, truck->transform());
            go->AddComponent<MeshFilter>()->sharedMesh =
                Ref<Mesh>(Mesh::Builtin(PrimitiveType::Cube));
            go->AddComponent<MeshRenderer>()->SetSharedMaterial(box);
        }
        auto* cam = world.CreateObject("Camera")->AddComponent<Camera>();
        cam->transform()->SetPosition({0, 1.5f, -4});
        cam->transform()->SetEulerAngles({15, 0, 0});
        GameObject* panel = world.CreateObject("LiveryPanel");
        panel->SetActive(false);
        panel->AddComponent<Canvas>();
        ui_ = panel->AddComponent<game::GarageTruckTextureUI>();
        ui_->spawnRootHint = Ref<Transform>(spawn->transform());
        ui_->showInterstitialOnSave = false;
        auto button = [&](const char* name) {
            return Ref<Button>(
                world.CreateObject(name, panel->transform())->AddComponent<Button>());
        };
        ui_->pickButton = button("Pick");
        ui_->saveButton = button("Save");
        ui_->previewRawImage = Ref<RawImage>(
            world.CreateObject("Preview", panel->transform())->AddComponent<RawImage>());
        panel->SetActive(true);
        te_->Step(2);
        ok_ = true;
    }

    // The answer comes inside the pick call; the gallery load runs on a worker thread while the
    // frames go on, and the preview is made in the frame after it is done. Returns the longest
    // frame.
    double Pick() {
        Texture2D* before = ui_->previewTexture();
        picker_->QueuePath(photo_);
        return LongestFrame([&] { ui_->pickButton->onClick.Invoke(); },
                            [&] { return ui_->previewTexture() != before; });
    }
    // Until the livery is written and painted: the encoding and the write run on a worker.
    double Save() {
        return LongestFrame([&] { ui_->saveButton->onClick.Invoke(); },
                            [&] { return !ui_->hasUnsavedPreview(); });
    }
    // Lets the device finish and the frame end, so destroyed textures are freed.
    void Settle() {
        glFinish();
        te_->Step();
    }
    bool Painted() const {
        return ui_->previewTexture() && ui_->previewTexture()->width() == 2048 &&
               ui_->appliedSavedTexture() && !ui_->hasUnsavedPreview();
    }

  private:
    game::GarageTruckTextureUI* ui_ = nullptr;
};

void BM_LiveryPickToSavedAndPainted(benchmark::State& state) {
    LiveryGarage garage(state);
    if (!garage.ok())
        return;
    double pick = 0, save = 0, ordinary = 0, pick_ms = 0, save_ms = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        pick = std::max(pick, garage.Pick());
        pick_ms += MsSince(start);
        start = Clock::now();
        save = std::max(save, garage.Save());
        save_ms += MsSince(start);
        glFinish();
        state.PauseTiming();
        if (!garage.Painted())
            state.SkipWithError("the livery was not saved and painted");
        garage.Settle();
        ordinary = std::max(ordinary, garage.OrdinaryFrames(5));
        state.ResumeTiming();
    }
    state.counters["pick_frame_max_ms"] = pick;
    state.counters["save_frame_max_ms"] = save;
    state.counters["ordinary_frame_max_ms"] = ordinary;
    state.counters["pick_ms"] = pick_ms / static_cast<double>(state.iterations());
    state.counters["save_ms"] = save_ms / static_cast<double>(state.iterations());
    state.counters["jpeg_MB"] = static_cast<double>(PhotoJpeg().size()) / 1e6;
}
BENCHMARK(BM_LiveryPickToSavedAndPainted)->Unit(benchmark::kMillisecond)->UseRealTime();

// Nothing is saved here, so from the second iteration on each pick replaces a preview that is
// still unsaved.
void BM_LiveryPickOnly(benchmark::State& state) {
    LiveryGarage garage(state);
    if (!garage.ok())
        return;
    for (auto _ : state) {
        garage.Pick();
        glFinish();
        state.PauseTiming();
        garage.Settle();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LiveryPickOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LiverySaveOnly(benchmark::State& state) {
    LiveryGarage garage(state);
    if (!garage.ok())
        return;
    for (auto _ : state) {
        // Each save needs a fresh unsaved preview, so a pick is made with the clock stopped.
        // Settling before the clock resumes keeps the pick's remaining device work out of the
        // save's time.
        state.PauseTiming();
        garage.Pick();
        garage.Settle();
        state.ResumeTiming();
        garage.Save();
        glFinish();
    }
}
BENCHMARK(BM_LiverySaveOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

// The game's garage scene at 1280 x 720 with its own livery panel, banner picker and poster
// picker, the photo-like picture in the scripted gallery: the longest frame of a livery pick and
// save, of each picture pick and of a switch back to the truck with the saved livery, against the
// longest of 60 ordinary frames of the same garage.
class GarageScene : public OffscreenGame {
  public:
    explicit GarageScene(benchmark::State& state)
        : OffscreenGame(state, 1280, 720, "project.json") {
        if (!device_)
            return;
        if (!te_->LoadScene("Garage")) {
            state.SkipWithError("the Garage scene did not load");
            return;
        }
        te_->Step(30);
        livery_ = FindFirstObjectOfType<game::GarageTruckTextureUI>();
        banner_ = FindFirstObjectOfType<game::UserTexturePicker>();
        poster_ = FindFirstObjectOfType<game::RuntimeMaterialTexturePicker>();
        if (!livery_ || !banner_ || !poster_ || !livery_->pickButton || !livery_->saveButton) {
            state.SkipWithError("the garage has no livery panel or picture pickers");
            return;
        }
        livery_->showInterstitialOnSave = false;
        selector_ = FindFirstObjectOfType<game::GarageTruckSelector>();
        if (!selector_) {
            state.SkipWithError("the garage has no truck selector");
            return;
        }
        ok_ = true;
    }

    // With the arrows, to the next truck (settled) and back to the one with the saved livery:
    // the longest frame from the arrow back until its livery is painted and in the image.
    double TruckSwitchToSavedLivery() {
        const std::string with_livery = livery_->currentTruckId();
        LongestFrame([&] { selector_->Next(); },
                     [&] { return livery_->currentTruckId() != with_livery; });
        OrdinaryFrames(5);
        return LongestFrame([&] { selector_->Previous(); },
                            [&] {
                                return livery_->currentTruckId() == with_livery &&
                                       livery_->appliedSavedTexture() &&
                                       livery_->uiPreviewSavedTexture();
                            });
    }

    double LiveryPick(double* after_max) {
        Texture2D* before = livery_->previewTexture();
        picker_->QueuePath(photo_);
        return LongestFrame([&] { livery_->pickButton->onClick.Invoke(); },
                            [&] { return livery_->previewTexture() != before; }, kUploadFrames,
                            after_max);
    }
    double LiverySave(double* after_max, double* click_max) {
        return LongestFrame([&] { livery_->saveButton->onClick.Invoke(); },
                            [&] { return !livery_->hasUnsavedPreview(); }, kUploadFrames, after_max,
                            click_max);
    }
    // A picture pick until its file is written and its key stored (the key is removed first).
    template <class Picker>
    double PicturePick(Picker* picker, const std::string& key) {
        Prefs::DeleteKey(key);
        picker_->QueuePath(photo_);
        return LongestFrame([&] { picker->PickTextureFromGallery(); },
                            [&] { return Prefs::HasKey(key); });
    }
    game::UserTexturePicker* banner() const { return banner_; }
    game::RuntimeMaterialTexturePicker* poster() const { return poster_; }
    bool LiverySaved() const {
        return livery_->appliedSavedTexture() && !livery_->hasUnsavedPreview();
    }

  private:
    game::GarageTruckTextureUI* livery_ = nullptr;
    game::GarageTruckSelector* selector_ = nullptr;
    game::UserTexturePicker* banner_ = nullptr;
    game::RuntimeMaterialTexturePicker* poster_ = nullptr;
};

// Each iteration: a livery pick and save, a banner pick, a poster pick and a switch to the next
// truck and back to the one with the livery; the counters are the longest frame of each over all
// iterations, and the longest ordinary frame; for the livery also the longest from the frame its
// new picture is first drawn in (its upload), and for its save the click's own frame.
void BM_GarageLongestFrames(benchmark::State& state) {
    GarageScene garage(state);
    if (!garage.ok())
        return;
    double pick = 0, save = 0, banner = 0, poster = 0, ordinary = 0, truck_switch = 0;
    double pick_after = 0, save_after = 0, save_click = 0;
    for (auto _ : state) {
        pick = std::max(pick, garage.LiveryPick(&pick_after));
        save = std::max(save, garage.LiverySave(&save_after, &save_click));
        if (!garage.LiverySaved()) {
            state.SkipWithError("the livery was not saved");
            break;
        }
        banner = std::max(
            banner, garage.PicturePick(garage.banner(),
                                       game::UserTextureFiles::PrefsKey(garage.banner()->saveKey)));
        poster = std::max(poster, garage.PicturePick(garage.poster(), garage.poster()->prefsKey));
        truck_switch = std::max(truck_switch, garage.TruckSwitchToSavedLivery());
        ordinary = std::max(ordinary, garage.OrdinaryFrames(60));
    }
    state.counters["livery_pick_frame_max_ms"] = pick;
    state.counters["livery_save_frame_max_ms"] = save;
    state.counters["livery_pick_shown_frame_max_ms"] = pick_after;
    state.counters["livery_save_shown_frame_max_ms"] = save_after;
    state.counters["livery_save_click_frame_max_ms"] = save_click;
    state.counters["banner_pick_frame_max_ms"] = banner;
    state.counters["poster_pick_frame_max_ms"] = poster;
    state.counters["truck_switch_livery_frame_max_ms"] = truck_switch;
    state.counters["ordinary_frame_max_ms"] = ordinary;
}
BENCHMARK(BM_GarageLongestFrames)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The gallery's decode of the photo and its fit to 2048, on the calling thread.
void BM_GalleryDecodeAndFit(benchmark::State& state) {
    // Only the photo file is used from the garage, but building it still needs a device, so this
    // benchmark is skipped without one too.
    LiveryGarage garage(state);
    if (!garage.ok())
        return;
    for (auto _ : state) {
        ImageCodec::Image image;
        std::string error;
        if (!GalleryImageLoader::DecodeFile(garage.photo(), 2048, false, &image, &error))
            state.SkipWithError(error.c_str());
        // Marks the pixels as used, so the compiler can't treat the decoded result as unneeded.
        benchmark::DoNotOptimize(image.rgba.data());
    }
}
BENCHMARK(BM_GalleryDecodeAndFit)->Unit(benchmark::kMillisecond)->UseRealTime();

// The path's stages one after another on the calling thread, each timed: the photo's decode at
// the smallest libjpeg scale that still covers 2048 (decode_ms), its fit to 2048 x 1536 in bands
// on the encode workers (fit_ms) and in one pass (fit_serial_ms), the PNG encoding of the fitted
// picture (png_ms), its atomic write (write_ms) and its decode back, as the garage and the town
// read a saved livery (read_back_ms).
void BM_LiveryStages(benchmark::State& state) {
    testing::TempFolder folder;
    const std::vector<uint8_t>& jpeg = PhotoJpeg();
    const fs::path file = folder.path() / "livery.png";
    double decode = 0, fit = 0, serial = 0, png = 0, write = 0, back = 0;
    for (auto _ : state) {
        std::string error;
        ImageCodec::Image decoded, fitted, once;
        int w = 0, h = 0;
        auto start = Clock::now();
        if (!ImageCodec::DecodeAtLeast(jpeg, 2048, &decoded, &w, &h, &error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        decode += MsSince(start);
        start = Clock::now();
        ImageResize::Resize(decoded, 2048, 1536, false, &fitted, &error);
        fit += MsSince(start);
        start = Clock::now();
        ImageResize::Resize(decoded, 2048, 1536, false, &once, &error, 1);
        serial += MsSince(start);
        start = Clock::now();
        const std::vector<uint8_t> bytes =
            PngWriter::Encode(fitted.width, fitted.height, 4, fitted.rgba.data(), &error);
        png += MsSince(start);
        start = Clock::now();
        WriteFileAtomic(file, {reinterpret_cast<const char*>(bytes.data()), bytes.size()});
        write += MsSince(start);
        start = Clock::now();
        ImageCodec::Image read;
        if (!ImageCodec::DecodeFile(file, 0, false, &read, &error) || read.rgba != fitted.rgba)
            state.SkipWithError("the saved livery does not read back as written");
        back += MsSince(start);
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["decode_ms"] = decode / n;
    state.counters["fit_ms"] = fit / n;
    state.counters["fit_serial_ms"] = serial / n;
    state.counters["png_ms"] = png / n;
    state.counters["write_ms"] = write / n;
    state.counters["read_back_ms"] = back / n;
}
BENCHMARK(BM_LiveryStages)->Unit(benchmark::kMillisecond)->UseRealTime();

// A fresh 2048 x 1536 RGBA texture (the livery's size) to the device on the offscreen context,
// in place of the previous one let go of, as the garage does: the longest frame of its banded
// upload (banded_frame_max_ms; frames: how many it took) and its upload at once (whole_ms), each
// with the driver's work (glFinish).
void BM_LiveryTextureUpload(benchmark::State& state) {
    std::string error;
    if (!GlContext::SharedOffscreen(64, 64, &error)) {
        state.SkipWithError(("no OpenGL context: " + error).c_str());
        return;
    }
    RenderDevice::Stats stats;
    GpuResourceCache cache(stats);
    std::vector<uint8_t> pixels(size_t{2048} * 1536 * 4);
    std::mt19937 random(7);
    for (uint8_t& p : pixels)
        p = static_cast<uint8_t>(random());
    double banded = 0, whole = 0, frames = 0;
    std::unique_ptr<Texture2D> band_owner, whole_owner;
    // Replaces the banded texture by a new one, which goes up over frames.
    auto replace = [&](bool timed) {
        band_owner =
            std::make_unique<Texture2D>(2048, 1536, TextureFormat::RGBA32, false, false, pixels);
        Texture2D& band_texture = *band_owner;
        for (int frame = 1; frame < 100; ++frame) {
            const auto start = Clock::now();
            cache.BeginFrame();
            cache.TextureFor(band_texture);
            glFinish();
            if (timed)
                banded = std::max(banded, MsSince(start));
            if (cache.textures[band_texture.InstanceId()].content ==
                band_texture.ContentVersion()) {
                frames = frame;
                return;
            }
        }
    };
    replace(false);  // the first of its size, with no picture before it
    for (auto _ : state) {
        replace(true);
        whole_owner =
            std::make_unique<Texture2D>(2048, 1536, TextureFormat::RGBA32, false, false, pixels);
        const auto start = Clock::now();
        cache.TextureFor(*whole_owner, true);
        glFinish();
        whole = std::max(whole, MsSince(start));
    }
    band_owner.reset();
    whole_owner.reset();
    state.counters["banded_frame_max_ms"] = banded;
    state.counters["whole_ms"] = whole;
    state.counters["frames"] = frames;
}
BENCHMARK(BM_LiveryTextureUpload)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

}  // namespace

BENCHMARK_MAIN();

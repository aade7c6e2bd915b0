// The garage livery editor on the offscreen device: a 4000 x 3000 JPEG picked from the gallery
// until its 2048-pixel PNG is saved and painted on the truck (the pick: the gallery load with
// its decode and fit, the readable copy through the device, the paint; the save: the PNG
// encoding, the atomic write, the file loaded back and painted, the preview image), and the
// pick and the save alone.
#include <benchmark/benchmark.h>

#include <epoxy/gl.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/core/file_test_support.h"
#include "platform/core/files.h"
#include "platform/core/log.h"
#include "platform/data/testing.h"
#include "platform/gallery/gallery_image_loader.h"
#include "platform/gallery/scripted_gallery_picker.h"
#include "platform/render/gl_context.h"
#include "platform/render/image_test_support.h"
#include "platform/render/mesh_filter.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/render_device.h"
#include "platform/render/render_system.h"
#include "platform/scene/game_object.h"
#include "platform/scene/world.h"
#include "platform/ui/button.h"
#include "platform/ui/raw_image.h"
#include "textures/garage_truck_texture_ui.h"
#include "textures/truck_id_tag.h"
#include "textures/truck_texture_targets_by_material.h"

namespace {

using namespace engine;
namespace fs = std::filesystem;

// One garage serves a whole benchmark and is built before its timed loop. Callers must check ok()
// before using Pick, Save or Painted, because a constructor that found no device leaves the
// interface pointer null.
class LiveryGarage {
  public:
    explicit LiveryGarage(benchmark::State& state)
        : env_({{"TRUCKGAME_DATA_DIR", folder_.path().string()}}) {
        std::string error;
        // A missing context and a failed device creation both leave device_ null, so the one check
        // below reports either with its error text.
        if (GlContext::SharedOffscreen(640, 360, &error))
            device_ = RenderDevice::Create(&error);
        if (!device_) {
            state.SkipWithError(("no OpenGL device: " + error).c_str());
            return;
        }
        Log::SetTerminalOutput(false);
        // By now env_ has pointed the data directory at the temporary folder, so the engine is
        // created with that setting in place.
        te_ = std::make_unique<TestEngine>();
        render().SetScreenSize(640, 360);
        render().AttachDevice(device_.get());
        picker_ = &ScriptedGalleryPicker::Install(te_->engine());

        photo_ = (folder_.path() / "photo.jpg").string();
        const std::vector<uint8_t> jpeg = image_test::EncodeJpeg(4000, 3000, 40, 120, 200);
        WriteFileAtomic(photo_, {reinterpret_cast<const char*>(jpeg.data()), jpeg.size()});

        World& world = te_->world();
        GameObject* spawn = world.CreateObject("SpawnPoint");
        GameObject* truck = world.CreateObject("Truck", spawn->transform());
        truck->AddComponent<game::TruckIdTag>()->id = "bench_01";
        // The same material is the paint target and the shared material of all three parts, which
        // ties the parts to the livery.
        auto* box = NewAsset<Material>();
        truck->AddComponent<game::TruckTextureTargetsByMaterial>()->targets.push_back(
            game::MaterialTarget{Ref<Material>(box), ""});
        for (const char* part : {"BoxLeft", "BoxRight", "Doors"}) {
            GameObject* go = world.CreateObject(part, truck->transform());
            go->AddComponent<MeshFilter>()->sharedMesh =
                Ref<Mesh>(Mesh::Builtin(PrimitiveType::Cube));
            go->AddComponent<MeshRenderer>()->set_sharedMaterial(box);
        }
        GameObject* panel = world.CreateObject("LiveryPanel");
        // The panel stays inactive while its fields are filled and is switched on afterwards, so
        // activation finds the buttons, the preview and the spawn point already assigned.
        panel->SetActive(false);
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
        // Set last, so an early return above leaves ok() false.
        ok_ = true;
    }
    // Also runs when no device was found, hence the null checks. The objects go first and a few
    // frames pass. The device is detached while the engine still exists, because render() reaches
    // the render system through te_. The device itself is freed last, with the members.
    ~LiveryGarage() {
        if (te_)
            te_->world().DestroyAll();
        if (te_)
            te_->Step(3);
        if (device_)
            render().AttachDevice(nullptr);
        te_.reset();
        Log::SetTerminalOutput(true);
    }
    bool ok() const { return ok_; }

    // The answer comes inside the pick call; the gallery load runs on a worker thread while the
    // frames go on, and the preview is made in the frame after it is done.
    void Pick() {
        // The old preview is the marker for completion: the loop steps frames until a different
        // texture appears. If none does, it gives up after 10 seconds instead of hanging the
        // benchmark.
        Texture2D* before = ui_->previewTexture();
        // Has to be queued before the click, which asks the picker for its answer at once.
        picker_->QueuePath(photo_);
        ui_->pickButton->onClick.Invoke();
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (ui_->previewTexture() == before && std::chrono::steady_clock::now() < give_up)
            te_->Step();
    }
    // No frame is stepped here, and the full benchmark checks Painted() right after it, so saving
    // has to be complete when the click returns.
    void Save() { ui_->saveButton->onClick.Invoke(); }
    // Lets the device finish and the frame end, so destroyed textures are freed.
    void Settle() {
        glFinish();
        te_->Step();
    }
    const std::string& photo() const { return photo_; }
    // True once the fitted picture is on show, a saved texture is applied and nothing is left
    // unsaved. The width tells a fitted preview from the 4000-pixel photo.
    bool Painted() const {
        return ui_->previewTexture() && ui_->previewTexture()->width() == 2048 &&
               ui_->appliedSavedTexture() && !ui_->hasUnsavedPreview();
    }

  private:
    RenderSystem& render() { return te_->engine().GetService<RenderSystem>(); }

    // The declaration order matters: env_ takes its value from folder_, so the folder must be
    // built before it and is removed after it.
    testing::TempFolder folder_;
    testing::ScopedEnv env_;
    std::unique_ptr<RenderDevice> device_;
    std::unique_ptr<TestEngine> te_;
    ScriptedGalleryPicker* picker_ = nullptr;
    game::GarageTruckTextureUI* ui_ = nullptr;
    std::string photo_;
    bool ok_ = false;
};

void BM_LiveryPickToSavedAndPainted(benchmark::State& state) {
    LiveryGarage garage(state);
    if (!garage.ok())
        return;
    for (auto _ : state) {
        garage.Pick();
        garage.Save();
        // Waits for the device inside the timed part, so drawing work that is only queued still
        // counts.
        glFinish();
        state.PauseTiming();
        if (!garage.Painted())
            state.SkipWithError("the livery was not saved and painted");
        garage.Settle();
        state.ResumeTiming();
    }
}
// Wall-clock time is used because the picture is loaded on a worker thread, whose work the main
// thread's CPU time would leave out.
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

}  // namespace

BENCHMARK_MAIN();

#pragma once

// Shared pieces of the livery and user-picture tests: an engine whose data folder is a
// temporary one, picture files, materials and renderers.

#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/core/file_test_support.h"
#include "platform/core/files.h"
#include "platform/data/testing.h"
#include "platform/gallery/gallery_service.h"
#include "platform/prefs/preference_store.h"
#include "platform/prefs/prefs.h"
#include "platform/render/encode_workers.h"
#include "platform/render/image_codec.h"
#include "platform/render/material.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/png_encoder.h"
#include "platform/render/render_system.h"
#include "platform/render/texture_2d.h"
#include "platform/render/texture_loader.h"
#include "platform/scene/game_object.h"
#include "platform/scene/world.h"

namespace game::textures_test {

namespace fs = std::filesystem;
using engine::Color32;
using engine::GameObject;
using engine::Material;
using engine::MeshRenderer;
using engine::Ref;
using engine::Texture2D;

// A picture of one colour, as PNG bytes.
inline std::string PngBytes(int w, int h, Color32 c) {
    std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 4);
    for (size_t i = 0; i < rgba.size(); i += 4) {
        rgba[i] = c.r;
        rgba[i + 1] = c.g;
        rgba[i + 2] = c.b;
        rgba[i + 3] = c.a;
    }
    std::string error;
    const std::vector<uint8_t> png = engine::ImageCodec::EncodePng(w, h, 4, rgba.data(), &error);
    return std::string(png.begin(), png.end());
}

inline void WritePng(const fs::path& file, int w, int h, Color32 c) {
    fs::create_directories(file.parent_path());
    ASSERT_TRUE(engine::WriteFileAtomic(file, PngBytes(w, h, c)));
}

struct Decoded {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
};
inline Decoded ReadPicture(const fs::path& file) {
    Decoded out;
    const auto bytes = engine::ReadFileBytes(file);
    if (!bytes)
        return out;
    engine::ImageCodec::Image image;
    std::string error;
    if (engine::ImageCodec::Decode({reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size()},
                                   &image, &error)) {
        out.width = image.width;
        out.height = image.height;
        out.rgba = std::move(image.rgba);
    }
    return out;
}

// A texture of one colour, readable or not.
inline Texture2D* SolidTexture(int w, int h, Color32 c, bool readable = true) {
    auto* t = engine::NewAsset<Texture2D>(w, h, engine::TextureFormat::RGBA32, false, false);
    t->SetPixels32(std::vector<Color32>(static_cast<size_t>(w) * h, c));
    t->Apply(false, !readable);
    return t;
}

// A shader with only some texture properties, for materials of other shader families.
inline const engine::Shader* ShaderWith(const std::vector<std::string>& textures) {
    static std::vector<std::unique_ptr<engine::Shader>> made;
    std::vector<std::string> keep = {"_Color", "_BaseColor"};
    keep.insert(keep.end(), textures.begin(), textures.end());
    made.push_back(std::make_unique<engine::Shader>(*engine::Shader::Standard(), "Custom", keep));
    return made.back().get();
}

inline Material* NewMaterial(const std::string& name, const engine::Shader* shader = nullptr) {
    auto* m = engine::NewAsset<Material>(shader ? shader : engine::Shader::Standard());
    m->SetName(name);
    return m;
}

// A child object with a renderer whose shared list is `materials`.
inline MeshRenderer* RendererOn(GameObject* parent, const std::string& name,
                                std::vector<Material*> materials) {
    GameObject* go =
        engine::World::Current()->CreateObject(name, parent ? parent->transform() : nullptr);
    auto* r = go->AddComponent<MeshRenderer>();
    std::vector<Ref<Material>> list;
    for (Material* m : materials)
        list.emplace_back(m);
    r->SetSharedMaterials(std::move(list));
    return r;
}

// The texture a slot draws with, from its block else its material.
inline engine::Texture* Shown(const engine::Renderer* r, int slot) {
    const Material* m = r->DrawMaterial(slot);
    return m ? m->ResolveTexture(r->PropertyBlock(slot)) : nullptr;
}

// While it lives, the game's preferences are a store whose saves fail: a folder stands where
// its file would be written. It starts with the values of the store it replaces.
class FailingPrefs {
  public:
    explicit FailingPrefs(const fs::path& folder)
        : previous_(engine::Prefs::Current()),
          store_(engine::PreferenceStore::OpenFile(folder / "failing_prefs.json")) {
        if (previous_)
            for (const std::string& key : previous_->Keys())
                store_->SetString(key, previous_->GetString(key));
        fs::create_directories(folder / "failing_prefs.json" / "in_the_way");
        engine::Prefs::SetCurrent(store_.get());
    }
    ~FailingPrefs() { engine::Prefs::SetCurrent(previous_); }
    engine::PreferenceStore& store() { return *store_; }

  private:
    engine::PreferenceStore* previous_;
    std::unique_ptr<engine::PreferenceStore> store_;
};

// While it lives, every encode worker is busy, so a decode posted meanwhile waits for it to go.
class BusyWorkers {
  public:
    BusyWorkers() {
        engine::EncodeWorkers& workers = engine::EncodeWorkers::Shared();
        for (int i = 0; i < workers.size(); ++i)
            workers.Post([this] {
                std::unique_lock lock(mutex_);
                freed_.wait(lock, [this] { return free_; });
                --held_;
                freed_.notify_all();
            });
        held_ = workers.size();
    }
    ~BusyWorkers() {
        std::unique_lock lock(mutex_);
        free_ = true;
        freed_.notify_all();
        freed_.wait(lock, [this] { return held_ == 0; });
    }

  private:
    std::mutex mutex_;
    std::condition_variable freed_;
    bool free_ = false;
    int held_ = 0;
};

// An engine whose persistent data folder is a temporary folder.
class TexturesTest : public ::testing::Test {
  protected:
    TexturesTest() : env_({{"TRUCKGAME_DATA_DIR", folder_.path().string()}}) {}

    engine::World& world() { return te_.world(); }
    engine::PreferenceStore& prefs() { return te_.engine().prefs(); }
    engine::RenderSystem& render() { return te_.engine().GetService<engine::RenderSystem>(); }
    const fs::path& data() const { return folder_.path(); }
    void Step(int frames = 1) { te_.Step(frames); }
    // A picture pick's gallery load and then its PNG's encoding and write run on workers; the
    // pick routine resumes at the start of the frame after each.
    void FinishPick() {
        engine::GalleryService::Current()->WaitForLoads();
        Step();
        engine::PngEncoder::Current()->WaitForEncodes();
        Step();
    }

    // Saved liveries are read and decoded on workers; what waits for them resumes at the start
    // of the frame after.
    void FinishDecodes() {
        engine::PictureDecodes::Current()->WaitForDecodes();
        Step();
    }

    engine::testing::TempFolder folder_;
    engine::testing::ScopedEnv env_;
    engine::TestEngine te_;
};

}  // namespace game::textures_test

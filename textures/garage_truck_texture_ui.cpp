#include "textures/garage_truck_texture_ui.h"

#include <exception>
#include <filesystem>
#include <memory>

#include "ads/interstitial_ad_manager.h"
#include "garage/garage_truck_selector.h"
#include "platform/core/error_text.h"
#include "platform/core/files.h"
#include "platform/core/format.h"
#include "platform/core/log.h"
#include "platform/data/type_registry.h"
#include "platform/gallery/gallery_service.h"
#include "platform/gallery/image_load_operation.h"
#include "platform/render/png_encode_operation.h"
#include "platform/render/png_encoder.h"
#include "platform/scene/game_object.h"
#include "platform/scene/time.h"
#include "platform/scene/world.h"
#include "textures/picture_file.h"
#include "textures/truck_custom_texture_store.h"
#include "textures/truck_id_tag.h"

namespace game {

namespace {

// Seconds between two searches for the truck, so the object tree is not walked in every frame.
constexpr float kPollInterval = 0.25f;

// Destroys a texture an operation made when the operation ends, whatever its outcome, unless it
// is one of the textures that outlive it.
class TemporaryTexture {
  public:
    TemporaryTexture(engine::Texture2D* texture, std::vector<const engine::Texture2D*> keep)
        : texture_(texture), keep_(std::move(keep)) {}
    ~TemporaryTexture() {
        // Empty after Keep, or when the texture has already been destroyed elsewhere.
        engine::Texture2D* t = texture_.get();
        if (!t)
            return;
        for (const engine::Texture2D* k : keep_)
            if (k == t)
                return;
        engine::Destroy(t);
    }
    // The operation hands the texture on: it is not destroyed.
    void Keep() { texture_.Reset(); }
    // A copy would destroy the texture at its own end, while the first guard's operation may still
    // be using it.
    TemporaryTexture(const TemporaryTexture&) = delete;
    TemporaryTexture& operator=(const TemporaryTexture&) = delete;

  private:
    engine::Ref<engine::Texture2D> texture_;
    std::vector<const engine::Texture2D*> keep_;
};

bool ActiveInScene(const engine::GameObject* go) {
    return go && go->ActiveInHierarchy();
}

}  // namespace

struct GarageTruckTextureUI::SavedPictureHold {
    explicit SavedPictureHold(GarageTruckTextureUI& ui) : ui(ui) { ++ui._savedPictureHolds; }
    ~SavedPictureHold() {
        if (--ui._savedPictureHolds == 0)
            ui._heldSavedPicture.reset();
    }
    SavedPictureHold(const SavedPictureHold&) = delete;
    SavedPictureHold& operator=(const SavedPictureHold&) = delete;
    GarageTruckTextureUI& ui;
};

void GarageTruckTextureUI::Fields(engine::TypeBuilder<GarageTruckTextureUI>& t) {
    using C = GarageTruckTextureUI;
    t.Field("selector", &C::selector);
    t.Field("spawnRootHint", &C::spawnRootHint);
    t.Field("previewRawImage", &C::previewRawImage);
    t.Field("pickButton", &C::pickButton);
    t.Field("saveButton", &C::saveButton);
    t.Field("resetButton", &C::resetButton);
    t.Field("cancelButton", &C::cancelButton);
    t.Field("useMaterialPropertyBlock", &C::useMaterialPropertyBlock);
    t.Field("maxSaveSize", &C::maxSaveSize);
    t.Field("interstitialAdManager", &C::interstitialAdManager);
    t.Field("showInterstitialOnSave", &C::showInterstitialOnSave);
}
ENGINE_REGISTER_COMPONENT(GarageTruckTextureUI);

void GarageTruckTextureUI::Awake() {
    // Each button is optional. Binding here and not in OnEnable keeps a panel that is turned off
    // and on from adding its listeners again.
    if (pickButton)
        pickButton->onClick.AddListener(this, &GarageTruckTextureUI::OnPickClicked);
    if (saveButton)
        saveButton->onClick.AddListener(this, &GarageTruckTextureUI::OnSaveClicked);
    if (resetButton)
        resetButton->onClick.AddListener(this, &GarageTruckTextureUI::OnResetClicked);
    if (cancelButton)
        cancelButton->onClick.AddListener(this, &GarageTruckTextureUI::OnCancelClicked);
    engine::Log::Info("[GarageTexture] Picker galeri aktif (build Android).");
}

void GarageTruckTextureUI::OnEnable() {
    ResolveSpawnRoot();
    ForceRescanTruck();
    // A truck found refreshes the image once its livery is in.
    if (!_lastDetectedTruckGO)
        WithSavedPicture([this] { RefreshPreviewUI(); });
}

void GarageTruckTextureUI::Update() {
    const float now = engine::Time::UnscaledTime();
    if (now < _nextPollTime)
        return;
    _nextPollTime = now + kPollInterval;
    ResolveSpawnRoot();
    engine::GameObject* found = DetectActiveTruckUnderSpawn();
    if (found != _lastDetectedTruckGO.get()) {
        _lastDetectedTruckGO = engine::Ref<engine::GameObject>(found);
        if (found)
            OnTruckSpawned(found);
    }
}

void GarageTruckTextureUI::OnDisable() {
    Supersede();
    _mpbCache.clear();
    ReleaseUiPreviewSavedTexture();
}

void GarageTruckTextureUI::OnDestroy() {
    Supersede();
    ReleasePreview();
    ReleaseAppliedSavedTexture();
    ReleaseUiPreviewSavedTexture();
    _mpbCache.clear();
}

// ---- the truck ----

void GarageTruckTextureUI::ResolveSpawnRoot() {
    // The hint wins over the selector's spawn point. With neither set, the last root found stays
    // in use.
    if (spawnRootHint)
        _spawnRootResolved = spawnRootHint;
    else if (selector && selector->spawnPoint)
        _spawnRootResolved = selector->spawnPoint;
}

void GarageTruckTextureUI::ForceRescanTruck() {
    engine::GameObject* found = DetectActiveTruckUnderSpawn();
    _lastDetectedTruckGO = engine::Ref<engine::GameObject>(found);
    if (found)
        OnTruckSpawned(found);
}

engine::GameObject* GarageTruckTextureUI::DetectActiveTruckUnderSpawn() const {
    engine::Transform* root = _spawnRootResolved.get();
    if (!root)
        return nullptr;
    // The tag may sit deep inside the model, so the walk climbs to the root's direct child: for
    // root, Truck, Body with the tag on Body, the result is Truck.
    for (TruckIdTag* tag : root->gameObject()->GetComponentsInChildren<TruckIdTag>(true)) {
        if (!ActiveInScene(tag->gameObject()))
            continue;
        engine::Transform* top = tag->transform();
        while (top->parent() && top->parent() != root)
            top = top->parent();
        return top->gameObject();
    }
    // With no active tag the first active child is taken as the truck. If it has no id,
    // ResolveTruckId warns, and save and reset are refused.
    for (engine::Transform* child : root->children())
        if (ActiveInScene(child->gameObject()))
            return child->gameObject();
    return nullptr;
}

void GarageTruckTextureUI::OnTruckSpawned(engine::GameObject* truck) {
    _currentTruckRoot = engine::Ref<engine::GameObject>(truck);
    _mpbCache.clear();
    ResolveTruckId();
    // Until the new truck's livery is in, the image shows none rather than the last truck's.
    if (previewRawImage && !(_hasUnsavedPreview && _previewTex)) {
        ReleaseUiPreviewSavedTexture();
        previewRawImage->texture.Reset();
    }
    WithSavedPicture([this] {
        ApplySavedTextureToCurrent();
        RefreshPreviewUI();
    });
}

void GarageTruckTextureUI::WithSavedPicture(std::function<void()> then) {
    Supersede();
    const std::string path =
        HasSavedLivery() ? TruckCustomTextureStore::GetSavedPath(_currentTruckId) : "";
    // An inactive editor can't wait frames: it reads the file at once.
    if (!path.empty() && gameObject()->ActiveInHierarchy()) {
        PictureFile::AsyncLoad load = PictureFile::LoadAsync(path, 0);
        if (load.operation()) {
            _waitingAction = _actions;
            RefreshButtons();
            StartRoutine(WaitForSavedPicture(_actions, std::move(load), std::move(then)));
            return;
        }
    }
    SavedPictureHold hold(*this);
    then();
}

engine::Routine GarageTruckTextureUI::WaitForSavedPicture(uint64_t action,
                                                          PictureFile::AsyncLoad load,
                                                          std::function<void()> then) {
    co_await engine::WaitFor(load.operation());
    if (_waitingAction != action)
        co_return;
    _waitingAction = 0;
    SavedPictureHold hold(*this);
    // Held for `then`, whose loads of the file find these pixels; a file that did not load is
    // remembered, and `then` gives the default look with the usual lines.
    _heldSavedPicture = load.Result().image;
    then();
}

void GarageTruckTextureUI::ResolveTruckId() {
    // Cleared first, so a truck without a tag cannot keep the last truck's id and have a livery
    // saved under it.
    _currentTruckId.clear();
    if (!_currentTruckRoot)
        return;
    const TruckIdTag* tag = TruckIdTag::FirstOn(_currentTruckRoot.get());
    if (!tag || tag->id.empty()) {
        engine::Log::Warning("[GarageTexture] TruckIdTag.id belum diisi pada prefab ini.");
        return;
    }
    _currentTruckId = tag->id;
}

bool GarageTruckTextureUI::HasSavedLivery() const {
    if (_currentTruckId.empty())
        return false;
    const std::string path = TruckCustomTextureStore::GetSavedPath(_currentTruckId);
    // A stored path is not enough, as the file may have been deleted since.
    return !path.empty() && engine::IsExistingFile(path);
}

void GarageTruckTextureUI::ApplySavedTextureToCurrent(engine::Texture2D* saved) {
    if (!_currentTruckRoot || _currentTruckId.empty()) {
        if (saved)
            engine::Destroy(saved);
        return;
    }
    engine::Texture2D* loaded = saved;
    if (!loaded && HasSavedLivery())
        loaded = TryLoadTextureFromFile(TruckCustomTextureStore::GetSavedPath(_currentTruckId));
    if (loaded) {
        ReleaseAppliedSavedTexture();
        ApplyTextureToTargets(_currentTruckRoot.get(), loaded);
        _appliedSavedTexture = engine::Ref<engine::Texture2D>(loaded);
        _hasUnsavedPreview = false;
        return;
    }
    ClearAllPropertyBlocks(_currentTruckRoot.get());
    if (!useMaterialPropertyBlock)
        ResetInstancedMaterialsToShared(_currentTruckRoot.get());
    ReleaseAppliedSavedTexture();
}

void GarageTruckTextureUI::RefreshPreviewUI(bool showApplied) {
    if (previewRawImage) {
        ReleaseUiPreviewSavedTexture();
        if (_hasUnsavedPreview && _previewTex) {
            previewRawImage->texture = engine::Ref<engine::Object>(_previewTex.get());
        } else if (showApplied && _appliedSavedTexture) {
            previewRawImage->texture = engine::Ref<engine::Object>(_appliedSavedTexture.get());
        } else {
            _uiPreviewSavedTexture =
                engine::Ref<engine::Texture2D>(TryLoadSavedTexture(_currentTruckId));
            previewRawImage->texture = engine::Ref<engine::Object>(_uiPreviewSavedTexture.get());
        }
    }
    RefreshButtons();
}

void GarageTruckTextureUI::RefreshButtons() {
    if (saveButton)
        saveButton->interactable = _hasUnsavedPreview && _previewTex && !_saving;
    if (resetButton)
        resetButton->interactable = !_saving && !_currentTruckId.empty() &&
                                    !TruckCustomTextureStore::GetSavedPath(_currentTruckId).empty();
    if (cancelButton)
        cancelButton->interactable = true;
}

// ---- owned textures ----

void GarageTruckTextureUI::ReleasePreview() {
    // A repeated call finds an empty Ref and does nothing, so callers need not check first.
    if (_previewTex)
        engine::Destroy(_previewTex.get());
    _previewTex.Reset();
}

void GarageTruckTextureUI::ReleaseAppliedSavedTexture() {
    if (_appliedSavedTexture)
        engine::Destroy(_appliedSavedTexture.get());
    _appliedSavedTexture.Reset();
}

void GarageTruckTextureUI::ReleaseUiPreviewSavedTexture() {
    if (_uiPreviewSavedTexture)
        engine::Destroy(_uiPreviewSavedTexture.get());
    _uiPreviewSavedTexture.Reset();
}

void GarageTruckTextureUI::SetPreview(engine::Texture2D* texture) {
    Supersede();
    ReleasePreview();
    texture->SetWrapMode(engine::TextureWrapMode::Repeat);
    texture->SetFilterMode(engine::FilterMode::Bilinear);
    _previewTex = engine::Ref<engine::Texture2D>(texture);
    _hasUnsavedPreview = true;
    if (_currentTruckRoot)
        ApplyTextureToTargets(_currentTruckRoot.get(), texture);
    RefreshPreviewUI();
}

// ---- pick ----

void GarageTruckTextureUI::OnPickClicked() {
    StartRoutine(PickImageFromGallery_Android());
}

engine::Routine GarageTruckTextureUI::PickImageFromGallery_Android() {
    struct Answer {
        std::string path;
        bool done = false;
    };
    auto answer = std::make_shared<Answer>();
    engine::GalleryService* gallery = engine::GalleryService::Current();
    if (!gallery)
        co_return;
    gallery->PickImage(
        [answer](std::optional<std::string> path) {
            answer->path = path.value_or("");
            answer->done = true;
        },
        "Pilih gambar", "image/*", this);
    while (!answer->done)
        co_await engine::NextFrame();
    if (answer->path.empty())
        co_return;

    // The file is read, decoded and fitted on a worker thread; the routine waits the frames.
    const int limit = maxSaveSize > 0 ? maxSaveSize : 2048;
    const std::shared_ptr<engine::ImageLoadOperation> load =
        gallery->LoadImageAtPathAsync(answer->path, limit, true, true, false);
    co_await engine::WaitFor(load);
    engine::Texture2D* loaded = load->texture();
    if (!loaded) {
        co_await LoadPreviewFromPath(answer->path);
        co_return;
    }
    TemporaryTexture loadedGuard(loaded, {});
    engine::Texture2D* copy = EnsureReadableCopy(loaded, true);
    if (copy == loaded)
        loadedGuard.Keep();
    SetPreview(copy);
}

engine::Routine GarageTruckTextureUI::LoadPreviewFromPath(std::string path) {
    if (path.empty())
        co_return;
    std::string bytes;
    try {
        bytes = PictureFile::ReadAllBytes(path);
    } catch (const std::exception& e) {
        engine::Log::Error(
            engine::Format("[GarageTexture] Gagal membaca file: {0}", engine::FullErrorText(e)));
        co_return;
    }
    // Decoded into a fresh texture first, so a picture that does not decode keeps the earlier
    // preview and its paint.
    engine::Texture2D* fresh = PictureFile::Decode(bytes, false, false);
    if (!fresh) {
        engine::Log::Warning("[GarageTexture] Gagal decode gambar: " + path);
        co_return;
    }
    SetPreview(fresh);
    co_await engine::NextFrame();
}

// ---- save, reset, cancel ----

void GarageTruckTextureUI::OnSaveClicked() {
    if (_saving) {
        engine::Log::Info("[GarageTexture] Livery masih disimpan.");
        return;
    }
    if (!_hasUnsavedPreview || !_previewTex || _currentTruckId.empty()) {
        engine::Log::Warning(
            "[GarageTexture] Tidak ada preview untuk disimpan atau truckId belum terdeteksi.");
        return;
    }
    const std::string id = _currentTruckId;
    const std::string path = TruckCustomTextureStore::BuildFilePath(id);
    if (path.empty())
        return;
    engine::Texture2D* preview = _previewTex.get();
    engine::Texture2D* readable = EnsureReadableCopy(preview);
    TemporaryTexture readableGuard(readable, {preview});
    engine::Texture2D* toSave = readable;
    if (maxSaveSize >= 1)
        toSave = ResizeIfNeeded(readable, maxSaveSize);
    TemporaryTexture toSaveGuard(toSave, {readable, preview});
    // The encoding and the write run on the encode workers; the copies made for the save have
    // handed over their pixels and go now, the preview's are lent to be copied there (nothing
    // reads them meanwhile: a second save waits for this one).
    engine::PngEncoder* encoder = engine::PngEncoder::Current();
    std::shared_ptr<engine::PngEncodeOperation> encode;
    if (toSave != preview)
        encode = encoder->EncodeAsync(toSave->width(), toSave->height(), toSave->channels(),
                                      std::move(toSave->RawPixels()), path);
    else
        encode = encoder->EncodeLentAsync(*toSave, path);
    StartRoutine(SaveRoutine(id, path, engine::Ref<engine::Texture2D>(preview), encode));
}

engine::Routine GarageTruckTextureUI::SaveRoutine(
    std::string id, std::string path, engine::Ref<engine::Texture2D> preview,
    std::shared_ptr<engine::PngEncodeOperation> encode) {
    _saving = true;
    // Also when the routine is stopped half way (its object deactivated).
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{_saving};
    RefreshButtons();
    co_await engine::WaitFor(encode);
    try {
        if (!encode->ok())
            throw std::runtime_error(encode->error());
        TruckCustomTextureStore::SavePath(id, path);
        engine::Log::Info("[GarageTexture] Saved: " + path);
        // The truck and the preview image show what was saved: the pixels just written, not a
        // second decode of the file. A picture picked during the save stays the preview.
        const bool newerPreview = _hasUnsavedPreview && _previewTex != preview;
        const bool painted = _currentTruckId == id && !newerPreview;
        if (painted) {
            Supersede();
            ApplySavedTextureToCurrent(SavedLiveryTexture(*encode, id));
        }
        if (!newerPreview)
            _hasUnsavedPreview = false;
        if (showInterstitialOnSave)
            ShowInterstitialSafe();
        _saving = false;
        if (painted || (_hasUnsavedPreview && _previewTex))
            RefreshPreviewUI(painted);
        else if (_waitingAction)
            RefreshButtons();  // the action waiting refreshes the image once its picture is in
        else
            WithSavedPicture([this] { RefreshPreviewUI(); });
    } catch (const std::exception& e) {
        engine::Log::Error(
            engine::Format("[GarageTexture] Gagal menyimpan: {0}", engine::FullErrorText(e)));
    }
    _saving = false;
    RefreshButtons();
}

engine::Texture2D* GarageTruckTextureUI::SavedLiveryTexture(engine::PngEncodeOperation& encode,
                                                            const std::string& id) {
    auto* texture = engine::NewAsset<engine::Texture2D>(
        encode.width(), encode.height(),
        encode.channels() == 4 ? engine::TextureFormat::RGBA32 : engine::TextureFormat::RGB24,
        false, false, std::move(encode.pixels()));
    texture->SetName(id);
    texture->Apply(false);
    texture->SetWrapMode(engine::TextureWrapMode::Repeat);
    texture->SetFilterMode(engine::FilterMode::Bilinear);
    return texture;
}

void GarageTruckTextureUI::ShowInterstitialSafe() {
    // An exception from the ad ends here; in OnSaveClicked's handler it would be logged as a
    // failed save and the panel refresh would be skipped.
    try {
        InterstitialAdManager* manager = interstitialAdManager.get();
        if (!manager)
            manager = engine::FindFirstObjectOfType<InterstitialAdManager>(true);
        if (!manager) {
            engine::Log::Info("[GarageTexture] InterstitialAdManager tidak ditemukan di scene.");
            return;
        }
        manager->ShowInterstitial();
    } catch (const std::exception& e) {
        engine::Log::Warning(std::string("[GarageTexture] Gagal menampilkan interstitial: ") +
                             e.what());
    }
}

void GarageTruckTextureUI::OnResetClicked() {
    // The save's file and key would come back after the reset.
    if (_saving) {
        engine::Log::Info("[GarageTexture] Livery masih disimpan.");
        return;
    }
    if (_currentTruckId.empty()) {
        engine::Log::Warning("[GarageTexture] TruckId belum terdeteksi.");
        return;
    }
    Supersede();
    const std::string path = TruckCustomTextureStore::GetSavedPath(_currentTruckId);
    TruckCustomTextureStore::Clear(_currentTruckId);
    if (!path.empty() && engine::IsExistingFile(path)) {
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
    }
    ClearAllPropertyBlocks(_currentTruckRoot.get());
    if (!useMaterialPropertyBlock && _currentTruckRoot)
        ResetInstancedMaterialsToShared(_currentTruckRoot.get());
    ReleaseAppliedSavedTexture();
    _hasUnsavedPreview = false;
    ReleasePreview();
    ReleaseUiPreviewSavedTexture();
    RefreshPreviewUI();
}

void GarageTruckTextureUI::OnCancelClicked() {
    if (_hasUnsavedPreview) {
        // The preview stays painted until the saved livery is in to replace it; it can no
        // longer be saved.
        _hasUnsavedPreview = false;
        RefreshButtons();
        WithSavedPicture([this] {
            ReleasePreview();
            ApplySavedTextureToCurrent();
            RefreshPreviewUI();
        });
        return;
    }
    if (HasSavedLivery())
        return;
    if (_currentTruckRoot) {
        ClearAllPropertyBlocks(_currentTruckRoot.get());
        if (!useMaterialPropertyBlock)
            ResetInstancedMaterialsToShared(_currentTruckRoot.get());
    }
    RefreshPreviewUI();
}

}  // namespace game

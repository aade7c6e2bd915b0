#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/ref.h"
#include "platform/data/registration.h"
#include "platform/render/image_codec.h"
#include "platform/render/material_property_block.h"
#include "platform/render/renderer.h"
#include "platform/render/texture_2d.h"
#include "platform/scene/component.h"
#include "platform/scene/routine.h"
#include "platform/scene/transform.h"
#include "platform/ui/button.h"
#include "platform/ui/raw_image.h"
#include "textures/picture_file.h"
#include "textures/truck_texture_targets_by_material.h"

namespace engine {
class PngEncodeOperation;
}

namespace game {

class GarageTruckSelector;
class InterstitialAdManager;

// The garage's livery panel: finds the truck the garage shows under the selector's spawn point,
// paints its saved livery on it, and lets the player pick a picture from the gallery as an
// unsaved preview, save it as the truck's livery, reset the truck to its own look or cancel the
// preview. The buttons are bound by the component itself.
class GarageTruckTextureUI : public engine::Component {
  public:
    // References.
    engine::Ref<GarageTruckSelector> selector;
    engine::Ref<engine::Transform> spawnRootHint;
    engine::Ref<engine::RawImage> previewRawImage;
    engine::Ref<engine::Button> pickButton;
    engine::Ref<engine::Button> saveButton;
    engine::Ref<engine::Button> resetButton;
    engine::Ref<engine::Button> cancelButton;
    // Apply options.
    bool useMaterialPropertyBlock = true;
    int maxSaveSize = 2048;
    // Ads (optional).
    engine::Ref<InterstitialAdManager> interstitialAdManager;
    bool showInterstitialOnSave = true;

    void Awake() override;
    void OnEnable() override;
    void Update() override;
    void OnDisable() override;
    void OnDestroy() override;

    // For tests.
    engine::Texture2D* previewTexture() const { return _previewTex.get(); }
    bool hasUnsavedPreview() const { return _hasUnsavedPreview; }
    bool saving() const { return _saving; }
    // The current truck's saved livery is being read and decoded off the main thread.
    bool loadingSavedLivery() const { return _waitingAction != 0; }
    engine::Texture2D* appliedSavedTexture() const { return _appliedSavedTexture.get(); }
    engine::Texture2D* uiPreviewSavedTexture() const { return _uiPreviewSavedTexture.get(); }
    engine::GameObject* currentTruck() const { return _currentTruckRoot.get(); }
    const std::string& currentTruckId() const { return _currentTruckId; }
    size_t cachedBlocks() const { return _mpbCache.size(); }

    // The size a picture of w x h takes at a longest side of maxSide (itself when it fits).
    static std::pair<int, int> ResizedSize(int w, int h, int maxSide);

    static void Fields(engine::TypeBuilder<GarageTruckTextureUI>& t);

  private:
    struct CachedBlock {
        engine::Ref<engine::Renderer> renderer;
        int slot = 0;
        engine::MaterialPropertyBlock block;
    };

    // Editor flows.
    void OnPickClicked();
    void OnSaveClicked();
    void OnResetClicked();
    void OnCancelClicked();
    engine::Routine PickImageFromGallery_Android();
    engine::Routine LoadPreviewFromPath(std::string path);
    void ResolveSpawnRoot();
    void ForceRescanTruck();
    engine::GameObject* DetectActiveTruckUnderSpawn() const;
    void OnTruckSpawned(engine::GameObject* truck);
    void ResolveTruckId();
    // `saved`: the current truck's saved livery already in hand (owned from here on), instead of
    // reading its file.
    void ApplySavedTextureToCurrent(engine::Texture2D* saved = nullptr);
    // With `showApplied`, right after a save: the image shows the livery just painted on the
    // truck instead of a second copy read from the file.
    void RefreshPreviewUI(bool showApplied = false);
    void RefreshButtons();
    engine::Routine SaveRoutine(std::string id, std::string path,
                                engine::Ref<engine::Texture2D> preview,
                                std::shared_ptr<engine::PngEncodeOperation> encode);
    // A texture of the pixels a save has just written (they move into it).
    static engine::Texture2D* SavedLiveryTexture(engine::PngEncodeOperation& encode,
                                                 const std::string& id);
    // Runs `then` with the current truck's saved livery decoded and held, so that its loads of
    // the file share that one decode: at once when the truck has no livery, else in the frame
    // the worker's decode is done. A later action (another truck, a pick, cancel, reset, a
    // save's paint, a disable) drops a `then` still waiting: a late picture never paints a
    // truck that is no longer shown.
    void WithSavedPicture(std::function<void()> then);
    engine::Routine WaitForSavedPicture(uint64_t action, PictureFile::AsyncLoad load,
                                        std::function<void()> then);
    // A newer action: a waiting one is dropped.
    void Supersede() { _waitingAction = 0, ++_actions; }
    void ShowInterstitialSafe();
    bool HasSavedLivery() const;
    void SetPreview(engine::Texture2D* texture);
    void ReleaseAppliedSavedTexture();
    void ReleaseUiPreviewSavedTexture();
    void ReleasePreview();

    // Images and painting.
    // `sourceGoes`: the source is destroyed right after, so its pixels may move into the copy.
    static engine::Texture2D* EnsureReadableCopy(engine::Texture2D* source,
                                                 bool sourceGoes = false);
    static engine::Texture2D* ResizeIfNeeded(engine::Texture2D* source, int maxSide);
    engine::Texture2D* TryLoadTextureFromFile(const std::string& path);
    engine::Texture2D* TryLoadSavedTexture(const std::string& truckId);
    void ApplyTextureToTargets(engine::GameObject* truck, engine::Texture* texture);
    void ApplyByMaterialTargets(engine::GameObject* truck, engine::Texture* texture,
                                const std::vector<std::optional<MaterialTarget>>& targets);
    static std::string PickTextureProperty(const engine::Material* material,
                                           const std::string& overrideName);
    void ApplyToRenderer(engine::Renderer* renderer, int slot, engine::Texture* texture,
                         const std::string& property);
    void SetByBlockOrMaterial(engine::Renderer* renderer, int slot, int propertyId,
                              engine::Texture* texture);
    void SetInMaterials(engine::Renderer* renderer, int slot, int propertyId,
                        engine::Texture* texture);
    CachedBlock& BlockFor(engine::Renderer* renderer, int slot);
    void ClearAllPropertyBlocks(engine::GameObject* truck);
    void ResetInstancedMaterialsToShared(engine::GameObject* truck);

    engine::Ref<engine::Texture2D> _previewTex;
    bool _hasUnsavedPreview = false;
    engine::Ref<engine::Texture2D> _appliedSavedTexture;
    engine::Ref<engine::Texture2D> _uiPreviewSavedTexture;
    std::vector<CachedBlock> _mpbCache;
    engine::Ref<engine::GameObject> _currentTruckRoot;
    std::string _currentTruckId;
    engine::Ref<engine::Transform> _spawnRootResolved;
    engine::Ref<engine::GameObject> _lastDetectedTruckGO;
    float _nextPollTime = 0;
    // A save's encoding and write are running.
    bool _saving = false;
    // While a flow holds it (above 0), the saved livery's decoded pixels stay here, so that the
    // flow's loads of the same file (the truck's paint, the preview image) share one decode.
    struct SavedPictureHold;
    int _savedPictureHolds = 0;
    std::shared_ptr<const engine::ImageCodec::Image> _heldSavedPicture;
    // Actions on the truck's paint, counted; the one waiting for its picture (0: none).
    uint64_t _actions = 0;
    uint64_t _waitingAction = 0;
};

}  // namespace game

#pragma once

#include <string>

#include "platform/core/ref.h"
#include "platform/data/registration.h"
#include "platform/render/material.h"
#include "platform/render/texture_2d.h"
#include "platform/scene/component.h"
#include "platform/scene/routine.h"
#include "platform/ui/image.h"
#include "platform/ui/raw_image.h"
#include "platform/ui/sprite.h"

namespace game {

// The user-interface half of a user picture: picks a picture from the gallery, stores it as
// "UserTextures/<saveKey>.png" with its path under "UTXP_" + saveKey, and previews it (or a
// default texture). The binders with the same save key show it in the world.
class UserTexturePicker : public engine::Component {
  public:
    std::string saveKey = "BannerMarkas";
    engine::Ref<engine::RawImage> previewRawImage;
    engine::Ref<engine::Image> previewImage;
    engine::Ref<engine::Material> defaultMaterial;
    std::string defaultMaterialSlot = "_BaseMap";
    engine::Ref<engine::Texture2D> defaultTextureFallback;
    int maxSize = 1024;

    std::string PrefsKey() const;
    std::string FolderPath() const;
    // "" (with a warning) for a save key that would leave the folder.
    std::string FilePath() const;

    void Start() override;
    void OnDestroy() override;

    void PickTextureFromGallery();
    void ResetSelection();

    // For tests.
    engine::Texture2D* previewTexture() const { return _previewTex.get(); }
    engine::Sprite* previewSprite() const { return _previewSprite.get(); }
    void set_showAdAfterPick(bool on) { showAdAfterPick = on; }

    static void Fields(engine::TypeBuilder<UserTexturePicker>& t);

  private:
    engine::Routine LoadFromGallerySaveAndPreview(std::string path);
    void LoadPreviewFromFile(const std::string& path);
    void ShowDefaultPreview();
    engine::Texture2D* GetDefaultTextureForPreview() const;
    static void ShowInterstitialNow();
    void ReleasePreview();
    void Show(engine::Texture2D* texture, bool owned);

    bool showAdAfterPick = true;
    engine::Ref<engine::Texture2D> _previewTex;
    bool _previewOwned = false;
    engine::Ref<engine::Sprite> _previewSprite;
};

}  // namespace game

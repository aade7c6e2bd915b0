/*
 * Declares the component's set-up fields and the private state worked out from them. The fields
 * that choose the slot are read in Awake, so they must be filled in before the object becomes
 * active. After that the private index, name and id decide where textures go.
 */
#pragma once

#include <string>

#include "platform/core/ref.h"
#include "platform/data/registration.h"
#include "platform/render/material.h"
#include "platform/render/material_property_block.h"
#include "platform/render/renderer.h"
#include "platform/render/texture_2d.h"
#include "platform/scene/component.h"
#include "platform/scene/routine.h"
#include "platform/ui/image.h"
#include "platform/ui/raw_image.h"
#include "platform/ui/sprite.h"

namespace game {

// The one-component user picture: a picked picture goes straight into one texture slot of one
// material, is previewed, and is kept as "user_textures/user_texture.png" so the next start
// shows it again.
class RuntimeMaterialTexturePicker : public engine::Component {
  public:
    engine::Ref<engine::Renderer> targetRenderer;
    int targetMaterialIndex = 0;
    std::string targetMaterialNameContains;
    bool preferNameOverIndex = true;
    // Takes precedence over targetRenderer when the slot is reset or read back.
    engine::Ref<engine::Material> directMaterial;
    std::string textureSlotName = "_BaseMap";
    engine::Ref<engine::RawImage> previewRawImage;
    engine::Ref<engine::Image> previewImage;
    // While on, picks go into the renderer's block and the shared material keeps its texture.
    // Awake turns it off for a direct material without a renderer.
    bool usePropertyBlock = true;
    bool persistBetweenSessions = true;
    std::string prefsKey = "UserChosenTexturePath";
    // Limits the loaded picture with its proportions kept: at 100, a 400x300 picture becomes
    // 100x75.
    int maxSize = 1024;
    bool setWrapRepeat = true;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    void PickTextureFromGallery();
    void ResetToDefault();

    // The stored file, the same for every instance.
    static std::string StoredFilePath();

    // For tests.
    engine::Texture2D* currentTexture() const { return _currentTexture.get(); }
    engine::Sprite* previewSprite() const { return _previewSprite.get(); }

    static void Fields(engine::TypeBuilder<RuntimeMaterialTexturePicker>& t);

  private:
    engine::Routine LoadFromGalleryAndApply(std::string path);
    engine::Routine LoadFromFileAndApply(std::string path);
    void ApplyTexture(engine::Texture2D* texture, bool destroyPrevious);
    void UpdatePreview(engine::Texture* texture);
    engine::Texture* GetBaseTextureFromMaterialSlot() const;
    void ReleaseCurrent();

    int _slotId = -1;
    std::string _resolvedSlotName;
    engine::MaterialPropertyBlock _mpb;
    // The slot's texture as Awake found it; may be null, and is not destroyed here.
    engine::Ref<engine::Texture> _defaultTexture;
    // The picture loaded last, owned by the component.
    engine::Ref<engine::Texture2D> _currentTexture;
    engine::Ref<engine::Sprite> _previewSprite;
    int _resolvedMatIndex = -1;
    // Set when Awake finds no usable slot; it is not cleared again.
    bool _inert = false;
};

}  // namespace game

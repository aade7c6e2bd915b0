#include "textures/user_texture_binder.h"

#include <filesystem>

#include "platform/core/files.h"
#include "platform/core/log.h"
#include "platform/data/type_registry.h"
#include "platform/prefs/prefs.h"
#include "platform/render/shader.h"
#include "textures/picture_file.h"
#include "textures/user_texture_files.h"
#include "textures/user_texture_routines.h"

namespace game {

namespace R = UserTextureRoutines;

void UserTextureBinder::Fields(engine::TypeBuilder<UserTextureBinder>& t) {
    using C = UserTextureBinder;
    t.Field("saveKey", &C::saveKey);
    t.Field("targetRenderer", &C::targetRenderer);
    t.Field("targetMaterialIndex", &C::targetMaterialIndex);
    t.Field("targetMaterialNameContains", &C::targetMaterialNameContains);
    t.Field("preferNameOverIndex", &C::preferNameOverIndex);
    t.Field("directMaterial", &C::directMaterial);
    t.Field("textureSlotName", &C::textureSlotName);
    t.Field("usePropertyBlock", &C::usePropertyBlock);
    t.Field("forceBaseColorAlphaOne", &C::forceBaseColorAlphaOne);
    t.Field("setWrapRepeat", &C::setWrapRepeat);
    t.Field("maxSize", &C::maxSize);
    t.Field("defaultTextureFallback", &C::defaultTextureFallback);
    t.Field("applyFallbackOnStart", &C::applyFallbackOnStart);
    t.Field("applyFallbackOnReset", &C::applyFallbackOnReset);
    t.Method("ResetToDefault", &C::ResetToDefault);
}
ENGINE_REGISTER_COMPONENT(UserTextureBinder);

void UserTextureBinder::Awake() {
    static const R::SlotTargetErrors errors{
        "[UserTextureBinder] Assign targetRenderer ATAU directMaterial.",
        "[UserTextureBinder] targetMaterialIndex out of range. Renderer punya {0} material.",
        "[UserTextureBinder] Material target null."};
    R::AwakeSlotTarget(*this, errors,
                       {.inert = _inert,
                        .materialIndex = _resolvedMatIndex,
                        .slotName = _resolvedSlotName,
                        .slotId = _slotId,
                        .original = _originalDefaultTexture});
}

void UserTextureBinder::OnEnable() {
    if (!_inert)
        TryApplyFromDiskOrFallback();
}

void UserTextureBinder::Start() {
    if (!_inert)
        TryApplyFromDiskOrFallback();
}

void UserTextureBinder::OnApplicationFocus(bool focused) {
    if (focused && !_inert)
        TryApplyFromDiskOrFallback();
}

void UserTextureBinder::TryApplyFromDiskOrFallback() {
    const std::string standard = UserTextureFiles::FilePath(saveKey, "[UserTextureBinder]");
    std::string path = engine::Prefs::GetString(UserTextureFiles::PrefsKey(saveKey), standard);
    if (!engine::IsExistingFile(path))
        path = engine::IsExistingFile(standard) ? standard : std::string();

    engine::Texture2D* loaded = nullptr;
    if (!path.empty() && TryLoadTexture2D(path, &loaded)) {
        R::PrepareSampling(loaded, setWrapRepeat);
        ApplyTexture(loaded, true, true);
        return;
    }
    _picture.reset();
    if (applyFallbackOnStart && defaultTextureFallback) {
        engine::Texture2D* fallback = defaultTextureFallback.get();
        const bool copy = !fallback->IsReadable();
        if (copy)
            fallback = R::MakeReadableCopy(fallback, maxSize);
        R::PrepareSampling(fallback, setWrapRepeat);
        ApplyTexture(fallback, true, copy);
        return;
    }
    if (_originalDefaultTexture)
        ApplyAnyTexture(_originalDefaultTexture.get());
}

bool UserTextureBinder::TryLoadTexture2D(const std::string& path, engine::Texture2D** out) {
    // Decoded at most maxSize on its longest side, once for every binder of the same picture.
    PictureFile::Loaded loaded = PictureFile::Load(path, maxSize);
    if (!loaded.image) {
        if (loaded.refused && loaded.fresh)
            engine::Log::Warning("[UserTextureBinder] Gagal load file user: " + path + ": " +
                                 loaded.error);
        return false;
    }
    _picture = std::move(loaded.image);
    *out = PictureFile::MakeTexture(*_picture, std::filesystem::path(path).stem().string(), true,
                                    false);
    return true;
}

void UserTextureBinder::ReleaseCurrent() {
    // The reference itself is left in place, so callers assign or reset it right afterwards.
    if (_currentTexture && _currentOwned &&
        static_cast<engine::Texture*>(_currentTexture.get()) != _originalDefaultTexture.get())
        engine::Destroy(_currentTexture.get());
}

void UserTextureBinder::ApplyTexture(engine::Texture2D* texture, bool destroyPrevious, bool owned) {
    if (destroyPrevious)
        ReleaseCurrent();
    _currentTexture = engine::Ref<engine::Texture2D>(texture);
    _currentOwned = owned;
    ApplyAnyTexture(texture);
}

void UserTextureBinder::ApplyAnyTexture(engine::Texture* texture) {
    static const R::SlotWriteWarnings warnings{
        "[UserTextureBinder] Direct material tak punya slot '",
        "[UserTextureBinder] Material target null.",
        "[UserTextureBinder] Material slot tidak punya '"};
    engine::Material* written =
        R::WriteSlotTexture(directMaterial.get(), targetRenderer.get(), usePropertyBlock,
                            _resolvedMatIndex, _slotId, _resolvedSlotName, _mpb, texture, warnings);
    if (written && forceBaseColorAlphaOne)
        R::ForceAlphaOne(written);
}

void UserTextureBinder::ResetToDefault() {
    if (_currentTexture &&
        static_cast<engine::Texture*>(_currentTexture.get()) != _originalDefaultTexture.get()) {
        ReleaseCurrent();
        _currentTexture.Reset();
        _currentOwned = false;
    }
    // The slot's own texture comes first, then the fallback if allowed; with neither, null is
    // written and the slot is emptied.
    engine::Texture* texture = _originalDefaultTexture.get();
    if (!texture && applyFallbackOnReset && defaultTextureFallback)
        texture = defaultTextureFallback.get();
    ApplyAnyTexture(texture);
    // The block overrides the material's values, so it is removed to let the material's own
    // texture show.
    if (usePropertyBlock && !directMaterial && targetRenderer)
        targetRenderer->ClearPropertyBlock(_resolvedMatIndex);
}

void UserTextureBinder::OnDestroy() {
    // A material asset outlives the binder: it gets its own texture back before the picture
    // that it shows is released.
    if (_currentTexture && _currentOwned && !_inert) {
        if (directMaterial && directMaterial->HasProperty(_slotId))
            directMaterial->SetTexture(_slotId, _originalDefaultTexture.get());
        ReleaseCurrent();
    }
    _currentTexture.Reset();
    _picture.reset();
}

}  // namespace game

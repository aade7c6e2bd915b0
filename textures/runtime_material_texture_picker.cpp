#include "textures/runtime_material_texture_picker.h"

#include <exception>
#include <stdexcept>

#include "platform/core/files.h"
#include "platform/core/format.h"
#include "platform/core/log.h"
#include "platform/data/type_registry.h"
#include "platform/gallery/gallery_service.h"
#include "platform/gallery/image_load_operation.h"
#include "platform/prefs/prefs.h"
#include "platform/render/png_encode_operation.h"
#include "platform/render/png_encoder.h"
#include "platform/scene/engine.h"
#include "platform/scene/game_object.h"
#include "textures/picture_file.h"
#include "textures/user_picture_pick.h"
#include "textures/user_texture_files.h"
#include "textures/user_texture_routines.h"

namespace game {

namespace R = UserTextureRoutines;

void RuntimeMaterialTexturePicker::Fields(engine::TypeBuilder<RuntimeMaterialTexturePicker>& t) {
    using C = RuntimeMaterialTexturePicker;
    t.Field("targetRenderer", &C::targetRenderer);
    t.Field("targetMaterialIndex", &C::targetMaterialIndex);
    t.Field("targetMaterialNameContains", &C::targetMaterialNameContains);
    t.Field("preferNameOverIndex", &C::preferNameOverIndex);
    t.Field("directMaterial", &C::directMaterial);
    t.Field("textureSlotName", &C::textureSlotName);
    t.Field("previewRawImage", &C::previewRawImage);
    t.Field("previewImage", &C::previewImage);
    t.Field("usePropertyBlock", &C::usePropertyBlock);
    t.Field("persistBetweenSessions", &C::persistBetweenSessions);
    t.Field("prefsKey", &C::prefsKey);
    t.Field("maxSize", &C::maxSize);
    t.Field("setWrapRepeat", &C::setWrapRepeat);
    t.Method("PickTextureFromGallery", &C::PickTextureFromGallery);
    t.Method("ResetToDefault", &C::ResetToDefault);
}
ENGINE_REGISTER_COMPONENT(RuntimeMaterialTexturePicker);

std::string RuntimeMaterialTexturePicker::StoredFilePath() {
    return (engine::Engine::Current().DataFolder() / "user_textures" / "user_texture.png").string();
}

void RuntimeMaterialTexturePicker::Awake() {
    static const R::SlotTargetErrors errors{
        "[TexturePicker] Assign salah satu: targetRenderer ATAU directMaterial.",
        "[TexturePicker] targetMaterialIndex out of range. Renderer punya {0} material.",
        "[TexturePicker] Material target null di slot tersebut."};
    const bool resolved = R::AwakeSlotTarget(*this, errors,
                                             {.inert = _inert,
                                              .materialIndex = _resolvedMatIndex,
                                              .slotName = _resolvedSlotName,
                                              .slotId = _slotId,
                                              .original = _defaultTexture});
    if (resolved && _defaultTexture)
        UpdatePreview(_defaultTexture.get());
}

void RuntimeMaterialTexturePicker::Start() {
    if (_inert || !persistBetweenSessions)
        return;
    const std::string path = engine::Prefs::GetString(prefsKey, "");
    // The key can outlive its file. A missing file is passed over here without a warning and the
    // slot keeps its original texture.
    if (!path.empty() && engine::IsExistingFile(path))
        StartRoutine(LoadFromFileAndApply(path));
}

void RuntimeMaterialTexturePicker::OnDestroy() {
    if (_previewSprite)
        _previewSprite->Destroy();
    _previewSprite.Reset();
    // The two refs have different types, so they are compared as base Texture pointers. Equality
    // would mean the slot's original, which is not this component's to destroy.
    if (_currentTexture &&
        static_cast<engine::Texture*>(_currentTexture.get()) != _defaultTexture.get()) {
        // A material asset outlives the component: it gets its own texture back first.
        if (directMaterial && directMaterial->HasProperty(_slotId))
            directMaterial->SetTexture(_slotId, _defaultTexture.get());
        ReleaseCurrent();
    }
}

void RuntimeMaterialTexturePicker::PickTextureFromGallery() {
    if (_inert)
        return;
    PickUserPicture(
        this, [this](const std::string& path) { StartRoutine(LoadFromGalleryAndApply(path)); });
}

// The path is taken by value because the coroutine frame outlives the call that started it; a
// reference could dangle after the first suspension.
engine::Routine RuntimeMaterialTexturePicker::LoadFromFileAndApply(std::string path) {
    if (!engine::IsExistingFile(path)) {
        engine::Log::Warning("[TexturePicker] File tidak ditemukan: " + path);
        co_return;
    }
    std::string bytes;
    try {
        bytes = PictureFile::ReadAllBytes(path);
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("[TexturePicker] Gagal membaca file: ") + e.what());
        co_return;
    }
    // Reading happens before this suspension and decoding after it, which splits the work over two
    // frames. The picture is therefore not yet applied in the frame that starts the load.
    co_await engine::NextFrame();
    engine::Texture2D* texture = PictureFile::Decode(bytes, true, true);
    // A failed decode leaves before ApplyTexture, so whatever the slot shows stays there.
    if (!texture)
        co_return;
    R::PrepareSampling(texture, setWrapRepeat);
    ApplyTexture(texture, true);
    UpdatePreview(texture);
}

engine::Routine RuntimeMaterialTexturePicker::LoadFromGalleryAndApply(std::string path) {
    co_await engine::NextFrame();
    // Read, decoded and fitted on a worker thread; the routine waits the frames.
    const std::shared_ptr<engine::ImageLoadOperation> load =
        engine::GalleryService::Current()->LoadImageAtPathAsync(path, maxSize >= 1 ? maxSize : 2048,
                                                                true, true, false);
    co_await engine::WaitFor(load);
    engine::Texture2D* picture = load->texture();
    if (!picture) {
        engine::Log::Error("[TexturePicker] Gagal memuat gambar dari galeri.");
        co_return;
    }
    R::PrepareSampling(picture, setWrapRepeat);
    ApplyTexture(picture, true);
    UpdatePreview(picture);
    if (!persistBetweenSessions)
        co_return;
    // Released when the routine ends, also when it is stopped while the file is written.
    struct Copy {
        engine::Ref<engine::Texture2D> texture;
        ~Copy() {
            if (texture)
                engine::Destroy(texture.get());
        }
    } copy;
    try {
        copy.texture = engine::Ref<engine::Texture2D>(R::MakeReadableCopy(picture, maxSize));
        const std::filesystem::path file = StoredFilePath();
        std::string error;
        if (!engine::EnsureFolder(file.parent_path(), &error))
            throw std::runtime_error("cannot create " + file.parent_path().string() + ": " + error);
        // Encoded and written on the encode workers, which copy the pixels lent them; the key is
        // stored once the file is whole.
        const std::shared_ptr<engine::PngEncodeOperation> encode =
            engine::PngEncoder::Current()->EncodeLentAsync(*copy.texture, file);
        co_await engine::WaitFor(encode);
        if (!encode->ok())
            throw std::runtime_error(encode->error());
        UserTextureFiles::StorePath(prefsKey, file.string());
    } catch (const std::exception& e) {
        engine::Log::Warning(std::string("[TexturePicker] Gagal menyimpan salinan persist: ") +
                             e.what());
    }
}

// Destroys without asking who owns the texture, so callers must first check that it is not
// _defaultTexture.
void RuntimeMaterialTexturePicker::ReleaseCurrent() {
    if (_currentTexture)
        engine::Destroy(_currentTexture.get());
    _currentTexture.Reset();
}

void RuntimeMaterialTexturePicker::ApplyTexture(engine::Texture2D* texture, bool destroyPrevious) {
    if (!texture)
        return;
    // Has to run before _currentTexture is reassigned, because ReleaseCurrent destroys whatever
    // that member holds at the time.
    if (destroyPrevious && _currentTexture &&
        static_cast<engine::Texture*>(_currentTexture.get()) != _defaultTexture.get())
        ReleaseCurrent();
    _currentTexture = engine::Ref<engine::Texture2D>(texture);
    static const R::SlotWriteWarnings warnings{
        "[TexturePicker] Material langsung tidak punya slot '",
        "[TexturePicker] Material di slot target null.",
        "[TexturePicker] Material slot tidak punya '"};
    R::WriteSlotTexture(directMaterial.get(), targetRenderer.get(), usePropertyBlock,
                        _resolvedMatIndex, _slotId, _resolvedSlotName, _mpb, texture, warnings);
}

void RuntimeMaterialTexturePicker::UpdatePreview(engine::Texture* texture) {
    if (previewRawImage)
        previewRawImage->texture = engine::Ref<engine::Object>(texture);
    if (previewImage) {
        if (_previewSprite)
            _previewSprite->Destroy();
        _previewSprite.Reset();
        // Only a 2D texture gets a sprite. For another kind, such as a render texture, the raw
        // image still shows it while the sprite stays empty.
        if (texture && texture->kind() == engine::TextureKind::Texture2D)
            _previewSprite = engine::Ref<engine::Sprite>(R::MakePreviewSprite(texture));
        // Assigned even when empty, so the image does not hold on to the sprite destroyed above.
        previewImage->sprite = _previewSprite;
    }
}

engine::Texture* RuntimeMaterialTexturePicker::GetBaseTextureFromMaterialSlot() const {
    const engine::Material* material = directMaterial.get();
    if (!material && targetRenderer) {
        const auto& shared = targetRenderer->SharedMaterials();
        if (_resolvedMatIndex >= 0 && _resolvedMatIndex < static_cast<int>(shared.size()))
            material = shared[static_cast<size_t>(_resolvedMatIndex)].get();
    }
    if (!material || !material->HasProperty(_slotId))
        return nullptr;
    return material->GetTexture(_slotId).get();
}

void RuntimeMaterialTexturePicker::ResetToDefault() {
    if (_inert)
        return;
    if (_previewSprite)
        _previewSprite->Destroy();
    _previewSprite.Reset();
    if (_currentTexture &&
        static_cast<engine::Texture*>(_currentTexture.get()) != _defaultTexture.get())
        ReleaseCurrent();
    if (directMaterial) {
        if (directMaterial->HasProperty(_slotId))
            directMaterial->SetTexture(_slotId, _defaultTexture.get());
    } else if (targetRenderer && usePropertyBlock) {
        targetRenderer->ClearPropertyBlock(_resolvedMatIndex);
    } else if (targetRenderer) {
        std::vector<engine::Ref<engine::Material>> list = targetRenderer->materials();
        if (_resolvedMatIndex >= 0 && _resolvedMatIndex < static_cast<int>(list.size())) {
            engine::Material* material = list[static_cast<size_t>(_resolvedMatIndex)].get();
            if (material && material->HasProperty(_slotId))
                material->SetTexture(_slotId, _defaultTexture.get());
        }
        targetRenderer->SetMaterials(std::move(list));
    }
    engine::Texture* t = GetBaseTextureFromMaterialSlot();
    if (!t)
        t = _defaultTexture.get();
    if (t)
        UpdatePreview(t);
    if (persistBetweenSessions) {
        engine::Prefs::DeleteKey(prefsKey);
        engine::Prefs::Save();
    }
}

}  // namespace game

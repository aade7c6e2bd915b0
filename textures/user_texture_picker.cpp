#include "textures/user_texture_picker.h"

#include <exception>
#include <stdexcept>

#include "platform/core/files.h"
#include "platform/core/log.h"
#include "platform/data/named_lookup.h"
#include "platform/data/type_registry.h"
#include "platform/gallery/gallery_service.h"
#include "platform/gallery/image_load_operation.h"
#include "platform/prefs/prefs.h"
#include "platform/render/png_encode_operation.h"
#include "platform/render/png_encoder.h"
#include "platform/scene/game_object.h"
#include "textures/picture_file.h"
#include "textures/user_picture_pick.h"
#include "textures/user_texture_files.h"
#include "textures/user_texture_routines.h"

namespace game {

namespace R = UserTextureRoutines;

namespace {

constexpr const char* kTag = "[UserTexturePicker]";

// Destroys a texture at the end of the scope it was made for.
struct ReleaseAtEnd {
    engine::Ref<engine::Texture2D> texture;
    ~ReleaseAtEnd() {
        // The reference is empty once the texture has been destroyed elsewhere, so an early
        // release is not repeated here.
        if (texture)
            engine::Destroy(texture.get());
    }
};

}  // namespace

void UserTexturePicker::Fields(engine::TypeBuilder<UserTexturePicker>& t) {
    using C = UserTexturePicker;
    t.Field("saveKey", &C::saveKey);
    t.Field("previewRawImage", &C::previewRawImage);
    t.Field("previewImage", &C::previewImage);
    t.Field("defaultMaterial", &C::defaultMaterial);
    t.Field("defaultMaterialSlot", &C::defaultMaterialSlot);
    t.Field("defaultTextureFallback", &C::defaultTextureFallback);
    t.Field("maxSize", &C::maxSize);
    t.Field("showAdAfterPick", &C::showAdAfterPick);
    t.Method("PickTextureFromGallery", &C::PickTextureFromGallery);
    t.Method("ResetSelection", &C::ResetSelection);
}
ENGINE_REGISTER_COMPONENT(UserTexturePicker);

std::string UserTexturePicker::PrefsKey() const {
    return UserTextureFiles::PrefsKey(saveKey);
}

std::string UserTexturePicker::FolderPath() const {
    return UserTextureFiles::FolderPath().string();
}

std::string UserTexturePicker::FilePath() const {
    return UserTextureFiles::FilePath(saveKey, kTag);
}

void UserTexturePicker::Start() {
    const std::string file = FilePath();
    if (engine::IsExistingFile(file))
        LoadPreviewFromFile(file);
    else
        ShowDefaultPreview();
}

void UserTexturePicker::OnDestroy() {
    ReleasePreview();
}

// The sprite was made from the texture, so it goes first. A material's or fallback's texture is
// not owned and stays alive.
void UserTexturePicker::ReleasePreview() {
    if (_previewSprite)
        _previewSprite->Destroy();
    _previewSprite.Reset();
    if (_previewTex && _previewOwned)
        engine::Destroy(_previewTex.get());
    _previewTex.Reset();
    _previewOwned = false;
}

// Overwrites the references without releasing them, so ReleasePreview must have run before.
void UserTexturePicker::Show(engine::Texture2D* texture, bool owned) {
    _previewTex = engine::Ref<engine::Texture2D>(texture);
    _previewOwned = owned;
    if (previewRawImage)
        previewRawImage->texture = engine::Ref<engine::Object>(texture);
    if (previewImage) {
        _previewSprite = engine::Ref<engine::Sprite>(R::MakePreviewSprite(texture));
        previewImage->sprite = _previewSprite;
    }
}

void UserTexturePicker::LoadPreviewFromFile(const std::string& path) {
    ReleasePreview();
    try {
        // A picture that does not decode leaves the previews empty.
        if (engine::Texture2D* texture =
                PictureFile::Decode(PictureFile::ReadAllBytes(path), true, false))
            Show(texture, true);
    } catch (const std::exception& e) {
        engine::Log::Warning(std::string("[UserTexturePicker] Load preview gagal: ") + e.what());
    }
}

engine::Texture2D* UserTexturePicker::GetDefaultTextureForPreview() const {
    if (defaultMaterial) {
        const std::string slot =
            R::ResolveTextureSlotName(defaultMaterial.get(), defaultMaterialSlot);
        if (defaultMaterial->HasProperty(slot)) {
            engine::Texture* t = defaultMaterial->GetTexture(slot).get();
            // The slot may hold another kind of texture, such as a render target; the cast is
            // valid only after this check, and other kinds lead to the fallback.
            if (t && t->kind() == engine::TextureKind::Texture2D)
                return static_cast<engine::Texture2D*>(t);
        }
    }
    return defaultTextureFallback.get();
}

void UserTexturePicker::ShowDefaultPreview() {
    engine::Texture2D* t = GetDefaultTextureForPreview();
    if (!t)
        return;
    const bool copy = !t->IsReadable();
    if (copy)
        t = R::MakeReadableCopy(t, maxSize);
    ReleasePreview();
    Show(t, copy);
}

void UserTexturePicker::PickTextureFromGallery() {
    PickUserPicture(this, [this](const std::string& path) {
        StartRoutine(LoadFromGallerySaveAndPreview(path));
    });
}

engine::Routine UserTexturePicker::LoadFromGallerySaveAndPreview(std::string path) {
    co_await engine::NextFrame();
    // Read, decoded and fitted on a worker thread; the routine waits the frames.
    const std::shared_ptr<engine::ImageLoadOperation> load =
        engine::GalleryService::Current()->LoadImageAtPathAsync(path, maxSize >= 1 ? maxSize : 2048,
                                                                true, true, false);
    co_await engine::WaitFor(load);
    engine::Texture2D* loaded = load->texture();
    if (!loaded) {
        engine::Log::Error("[UserTexturePicker] Gagal memuat gambar dari galeri.");
        co_return;
    }
    ReleaseAtEnd copy;
    {
        ReleaseAtEnd source{engine::Ref<engine::Texture2D>(loaded)};
        copy.texture = engine::Ref<engine::Texture2D>(R::MakeReadableCopy(loaded, maxSize));
    }
    const std::string file = FilePath();
    if (file.empty())
        co_return;
    std::string error;
    if (!engine::EnsureFolder(FolderPath(), &error))
        throw std::runtime_error("cannot create " + FolderPath() + ": " + error);
    bool written = false;
    try {
        // Encoded and written on the encode workers, which copy the pixels lent them; the key is
        // stored once the file is whole.
        const std::shared_ptr<engine::PngEncodeOperation> encode =
            engine::PngEncoder::Current()->EncodeLentAsync(*copy.texture, file);
        co_await engine::WaitFor(encode);
        if (!encode->ok())
            throw std::runtime_error(encode->error());
        UserTextureFiles::StorePath(PrefsKey(), file);
        written = true;
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("[UserTexturePicker] Gagal menyimpan PNG: ") + e.what());
    }
    if (written && copy.texture) {
        // The file holds the copy's pixels, losslessly: the preview shows the copy rather than
        // decode the file again in this frame.
        ReleasePreview();
        Show(copy.texture.get(), true);
        copy.texture.Reset();
    } else {
        engine::Destroy(copy.texture.get());
        LoadPreviewFromFile(file);
    }
    if (showAdAfterPick)
        ShowInterstitialNow();
}

void UserTexturePicker::ShowInterstitialNow() {
    engine::NamedLookup::Call("InterstitialAdManager", "Instance", "ShowInterstitial");
}

// The widgets are cleared first because ShowDefaultPreview returns without touching them when
// there is no default texture.
void UserTexturePicker::ResetSelection() {
    ReleasePreview();
    if (previewRawImage)
        previewRawImage->texture = engine::Ref<engine::Object>();
    if (previewImage)
        previewImage->sprite = engine::Ref<engine::Sprite>();
    const std::string file = FilePath();
    if (engine::IsExistingFile(file)) {
        std::error_code ignored;
        // The error_code overload does not throw, so a file that cannot be removed does not stop
        // the preference from being deleted.
        std::filesystem::remove(file, ignored);
    }
    engine::Prefs::DeleteKey(PrefsKey());
    engine::Prefs::Save();
    ShowDefaultPreview();
}

}  // namespace game

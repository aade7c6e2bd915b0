#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/gallery/gallery_picker.h"

namespace engine {

class Engine;
class Object;
class ImageLoadOperation;
class Texture2D;
struct LifeBlock;

// The engine's gallery picker (Engine::GetService<GalleryService>()): pick one picture, and
// load a picture file as a texture. The picker behind it is the in-game browser over the
// pictures folder (DesktopGalleryPicker); tests put a ScriptedGalleryPicker there.
//
// A pick opens the picker behind the service. Its answer reaches the caller's callback on the
// main thread: at once when the picker answered inside the call, otherwise in the main-thread
// queue of a later frame. While a chooser is shown the game loses focus, as it does on a phone
// when the gallery opens, and regains it in the frame of the answer, before the callback.
// A pick asked while one is open is answered with a cancel at once. A file dropped on the
// window answers the open pick.
class GalleryService {
  public:
    using Callback = std::function<void(std::optional<std::string> path)>;

    explicit GalleryService(Engine& engine);
    ~GalleryService();
    GalleryService(const GalleryService&) = delete;
    GalleryService& operator=(const GalleryService&) = delete;

    // The current engine's (made on first use); none without an engine.
    static GalleryService* Current();

    // One picture, with the chooser's title and a MIME filter ("image/*"). With an owner, the
    // answer is dropped silently once the owner is destroyed.
    void PickImage(Callback callback, std::string title, std::string mime,
                   const Object* owner = nullptr);
    bool PickOpen() const { return open_.has_value(); }
    // The open pick's request; none when no pick is open.
    const PickRequest* OpenRequest() const { return open_ ? &open_->request : nullptr; }

    // A file dropped on the window: answers the open pick with it when it is a picture the
    // pick's filter takes (true). Otherwise the drop is ignored, with an information line.
    bool FileDropped(const std::string& path);

    // Puts another picker behind the service (tests); an open pick is cancelled first.
    void SetPicker(std::unique_ptr<GalleryPicker> picker);
    GalleryPicker* picker() const { return picker_.get(); }

    // A texture from a picture file, brought to a longest side of maxSize (0 or less: its own
    // size) by the longest-side rule; none (logged) for a missing, damaged or oversized file.
    // Main thread. The caller owns the texture (engine::Destroy).
    static Texture2D* LoadImageAtPath(const std::string& path, int maxSize,
                                      bool markTextureNonReadable, bool generateMipmaps,
                                      bool linearColorSpace);

    // LoadImageAtPath with the reading, decoding and resizing on a worker thread; the texture is
    // made at the start of a later frame, when the operation is done.
    std::shared_ptr<ImageLoadOperation> LoadImageAtPathAsync(const std::string& path, int maxSize,
                                                             bool markTextureNonReadable,
                                                             bool generateMipmaps,
                                                             bool linearColorSpace);
    // Blocks until every load's worker has finished (tests); the operations are done at the
    // next frame's start.
    void WaitForLoads();

  private:
    struct Inbox;
    struct Load;
    struct OpenPick {
        uint64_t id = 0;
        PickRequest request;
        Callback callback;
        std::shared_ptr<LifeBlock> owner;
        bool owned = false;
        bool holds_focus = false;
    };

    void FrameStart();
    void Finish(uint64_t id, std::optional<std::string> path);
    static void Deliver(const OpenPick& pick, std::optional<std::string> path);

    Engine& engine_;
    std::unique_ptr<GalleryPicker> picker_;
    std::shared_ptr<Inbox> inbox_;
    std::vector<std::shared_ptr<Load>> loads_;
    std::optional<OpenPick> open_;
    uint64_t next_id_ = 1;
};

}  // namespace engine

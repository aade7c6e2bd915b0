#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "platform/core/object.h"

namespace engine {

// Base of meshes, materials and textures. Destroying one makes every Ref to it read as none at
// once, so a slot or image that showed it shows nothing.
class RenderAsset : public Object {
  public:
    // Asset made by NewAsset are freed a frame later; others stay with their owner.
    void Destroy();
    // Shared by every engine of the process (the primitive meshes); Destroy refuses them.
    bool builtin() const { return builtin_; }
    void MarkBuiltin() { builtin_ = true; }

  protected:
    // Runs once, when the asset is destroyed.
    virtual void OnDestroyed() {}

  private:
    bool builtin_ = false;
};

// Owns the render assets made at run time. Destroyed ones are freed on the second FreeDestroyed
// after their destruction, so a frame's raw pointers stay valid to its end.
class AssetStore {
  public:
    AssetStore() = default;
    ~AssetStore();
    AssetStore(const AssetStore&) = delete;
    AssetStore& operator=(const AssetStore&) = delete;

    template <class T>
    T* Adopt(std::unique_ptr<T> asset) {
        T* raw = asset.get();
        owned_.push_back(std::move(asset));
        return raw;
    }
    void FreeDestroyed();
    size_t size() const { return owned_.size() + dying_.size(); }

    // The current engine's store, else the process-wide one.
    static AssetStore& Current();

  private:
    std::vector<std::unique_ptr<RenderAsset>> owned_;
    std::vector<std::unique_ptr<RenderAsset>> dying_;
};

// A new asset owned by the current store.
template <class T, class... Args>
T* NewAsset(Args&&... args) {
    return AssetStore::Current().Adopt(std::make_unique<T>(std::forward<Args>(args)...));
}

// Destroys a texture, material or mesh; none is ignored.
void Destroy(RenderAsset* asset);

}  // namespace engine

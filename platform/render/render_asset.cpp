/*
 * Ends the life of render assets in two stages: Destroy marks an asset dead at once, and the store
 * frees its memory on the second FreeDestroyed after that.
 */
#include "platform/render/render_asset.h"

#include <algorithm>

#include "platform/core/log.h"
#include "platform/render/render_system.h"

namespace engine {

void RenderAsset::Destroy() {
    if (!alive())
        return;
    if (builtin_) {
        Log::Warning("[Render] The built-in asset '" + name() + "' can't be destroyed");
        return;
    }
    // The hook runs before the mark, so an override still sees the asset alive.
    OnDestroyed();
    MarkDestroyed();
}

void Destroy(RenderAsset* asset) {
    if (asset)
        asset->Destroy();
}

AssetStore::~AssetStore() {
    dying_.clear();
    // Later assets may refer to earlier ones (an instance to its textures): free newest first.
    while (!owned_.empty())
        owned_.pop_back();
}

void AssetStore::FreeDestroyed() {
    // Frees what the previous call set aside before this call's dead move in; the other order
    // would free them at once. The partition is stable because the destructor relies on owned_
    // being in order of creation.
    dying_.clear();
    auto dead = std::stable_partition(owned_.begin(), owned_.end(),
                                      [](const auto& a) { return a->alive(); });
    for (auto it = dead; it != owned_.end(); ++it)
        dying_.push_back(std::move(*it));
    owned_.erase(dead, owned_.end());
}

AssetStore& AssetStore::Current() {
    if (RenderSystem* system = RenderSystem::Current())
        return system->assets();
    static AssetStore process_store;
    return process_store;
}

}  // namespace engine

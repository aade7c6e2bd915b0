#pragma once

#include <string>
#include <utility>

#include "platform/render/image_resize.h"
#include "platform/render/material.h"
#include "platform/render/renderer.h"
#include "platform/render/texture.h"
#include "platform/render/texture_2d.h"
#include "platform/ui/sprite.h"

namespace game {

// The routines the three user-picture components share (the picker, the binder and the
// single-picture material picker).
namespace UserTextureRoutines {

// The first of the preferred name, "_BaseMap", "_MainTex" and "_BaseColorMap" that the
// material has; the preferred name when it has none of them.
std::string ResolveTextureSlotName(const engine::Material* material, const std::string& preferred);

// The index of the renderer's shared material to change: a name match (" (Instance)" removed,
// any case) when preferName, else byIndex when in range, else the name match, else 0; -1 for an
// empty list.
int ResolveMaterialIndex(const engine::Renderer* renderer, int byIndex,
                         const std::string& nameContains, bool preferName);

// The texture slot a user-picture component writes: a material asset (when set) or one of a
// renderer's shared materials, fixed at set-up.
struct SlotTarget {
    int materialIndex = -1;
    std::string slotName;
    int slotId = -1;
    // The texture the slot held at set-up.
    engine::Ref<engine::Texture> original;
};
// Set-up errors, in the component's words; the range error has "{0}" for the list's length.
struct SlotTargetErrors {
    std::string noTarget;
    std::string indexOutOfRange;
    std::string noMaterial;
};
// Resolves the slot; false, with the matching error logged, when there is none to write.
bool ResolveSlotTarget(const engine::Material* direct, const engine::Renderer* renderer,
                       int byIndex, const std::string& nameContains, bool preferName,
                       const std::string& preferredSlot, const SlotTargetErrors& errors,
                       SlotTarget* out);

// Log lines of a slot write that finds no slot, in the component's words.
struct SlotWriteWarnings {
    std::string directWithoutSlot;  // followed by the slot name and "'."
    std::string copyMissing;
    std::string copyWithoutSlot;  // followed by the slot name and "'."
};
// Writes a texture (none empties the slot) into a material asset when `direct` is set, else
// into the renderer's slot through `block` (read from the slot first, so other overrides stay)
// when usePropertyBlock, else into the renderer's own copy of the material. Returns the material
// that took it; none for a block write, no renderer or a missing slot (logged).
engine::Material* WriteSlotTexture(engine::Material* direct, engine::Renderer* renderer,
                                   bool usePropertyBlock, int materialIndex, int slotId,
                                   const std::string& slotName,
                                   engine::MaterialPropertyBlock& block, engine::Texture* texture,
                                   const SlotWriteWarnings& warnings);

// A new readable RGBA32 sRGB texture with a regenerated mipmap chain, drawn from any texture
// through the graphics device (or from its pixels while the device has not taken them:
// TextureCopy::ToReadable), at most `limitMaxEdge` on its longest side by the longest-side
// rule (ImageResize::FitLongestSide; no limit below 1).
// The caller owns it. Throws std::runtime_error when the copy fails; the active target and the
// temporary pool are as they were.
engine::Texture2D* MakeReadableCopy(engine::Texture* source, int limitMaxEdge);

// Bilinear filtering; wrap repeat or clamp.
void PrepareSampling(engine::Texture* texture, bool wrapRepeat);

// Raises the base colour's alpha ("_BaseColor", else "_Color") to 1 when it is below 0.999.
void ForceAlphaOne(engine::Material* material);

// A sprite over the whole texture, pivot at its centre, 100 pixels per unit; the caller owns it.
engine::Sprite* MakePreviewSprite(engine::Texture* texture);

// The members a user-picture component keeps its resolved slot target in.
struct SlotTargetMembers {
    bool& inert;
    int& materialIndex;
    std::string& slotName;
    int& slotId;
    engine::Ref<engine::Texture>& original;
};
// A user-picture component's set-up, the same for each: the slot target resolved from the
// component's target fields into its members; a material asset with no renderer is written
// directly, never through a property block. With no target to write (logged in the component's
// words) the component turns inert and disables itself, and this returns false.
template <class Component>
bool AwakeSlotTarget(Component& c, const SlotTargetErrors& errors, const SlotTargetMembers& keep) {
    SlotTarget target;
    if (!ResolveSlotTarget(c.directMaterial.get(), c.targetRenderer.get(), c.targetMaterialIndex,
                           c.targetMaterialNameContains, c.preferNameOverIndex, c.textureSlotName,
                           errors, &target)) {
        keep.inert = true;
        c.SetEnabled(false);
        return false;
    }
    if (c.directMaterial && !c.targetRenderer)
        c.usePropertyBlock = false;
    keep.materialIndex = target.materialIndex;
    keep.slotName = std::move(target.slotName);
    keep.slotId = target.slotId;
    keep.original = target.original;
    return true;
}

}  // namespace UserTextureRoutines
}  // namespace game

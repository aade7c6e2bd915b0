#pragma once

#include <memory>
#include <vector>

#include "platform/core/ref.h"
#include "platform/render/bounding_box.h"
#include "platform/render/material.h"
#include "platform/render/material_property_block.h"
#include "platform/scene/component.h"

namespace engine {

class Camera;
struct DrawCollector;

// Base of what draws: mesh renderers and line renderers. It has one material slot per sub-mesh
// and per-slot property blocks. The shared list names the material assets; a renderer that asked
// for its own copies (materials()) draws with those, and the shared list keeps naming the assets.
class Renderer : public Component {
  public:
    ~Renderer() override;

    const std::vector<Ref<Material>>& SharedMaterials() const { return shared_; }
    // Also drops the renderer's own copies: it draws with this list.
    void SetSharedMaterials(std::vector<Ref<Material>> materials);
    Ref<Material> SharedMaterial() const;
    void SetSharedMaterial(Material* material);

    // The renderer's own copies of its materials, named "<asset> (Instance)". The first request
    // copies every slot; later ones return the same copies.
    std::vector<Ref<Material>> materials();
    // The list to draw with from now on (copies or any other materials).
    void SetMaterials(std::vector<Ref<Material>> materials);
    // The renderer's own copy of its first material.
    Ref<Material> material();
    void SetMaterial(Material* material);
    // Destroys the renderer's own copies; it draws with its shared materials again.
    void DropInstancedMaterials();
    bool HasInstancedMaterials() const { return !instances_.empty(); }

    // What a slot draws with (the copies when the renderer uses its own list).
    Material* DrawMaterial(int slot) const;
    int DrawMaterialCount() const;

    // Per-slot property blocks: they override material properties while that slot draws and
    // stay while the renderer is inactive. Negative slots are refused (logged).
    bool HasPropertyBlock(int slot) const;
    // `out` becomes a copy of the slot's block (empty when it has none).
    void GetPropertyBlock(MaterialPropertyBlock& out, int slot) const;
    // An empty block clears the slot.
    void SetPropertyBlock(const MaterialPropertyBlock& block, int slot);
    void ClearPropertyBlock(int slot);
    void ClearPropertyBlocks();
    const MaterialPropertyBlock* PropertyBlock(int slot) const;

    // The world-space box around what it draws; false when it draws nothing.
    virtual bool GetWorldBounds(BoundingBox* out) = 0;
    BoundingBox bounds();
    // Adds its draws for a camera.
    virtual void Collect(const Camera& camera, DrawCollector& out) = 0;

    // Starts loading into the cache what culling and Collect will read, one step of the pointer
    // chain at a time: step 0 the parts the renderer points to, step 1 the parts those point to
    // (called some renderers later, when step 0's loads are in).
    virtual void PrefetchParts(int step) const;

    // The object's world matrix, kept until its transform changes.
    const Matrix4& WorldMatrix();

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    static void Fields(TypeBuilder<Renderer>& t);

  protected:
    // The materials drawn with, for a step of PrefetchParts.
    void PrefetchMaterials(int step) const;

  private:
    bool IsOwnInstance(const Material* m) const;

    std::vector<Ref<Material>> shared_;
    std::vector<Ref<Material>> drawing_;
    bool own_list_ = false;
    std::vector<Ref<Material>> instances_;
    std::vector<std::unique_ptr<MaterialPropertyBlock>> blocks_;
    Matrix4 world_{1};
    uint64_t world_version_ = ~uint64_t{0};
};

}  // namespace engine

#include "platform/render/renderer.h"

#include <algorithm>

#include "platform/core/log.h"
#include "platform/data/type_registry.h"
#include "platform/render/render_system.h"
#include "platform/scene/game_object.h"

namespace engine {

// Covers a renderer deleted without OnDestroy; after OnDestroy the list is already empty and the
// loop does nothing.
Renderer::~Renderer() {
    for (auto& m : instances_)
        Destroy(m.get());
}

void Renderer::SetSharedMaterials(std::vector<Ref<Material>> materials) {
    DropInstancedMaterials();
    shared_ = std::move(materials);
}

Ref<Material> Renderer::SharedMaterial() const {
    return shared_.empty() ? Ref<Material>() : shared_.front();
}

void Renderer::SetSharedMaterial(Material* material) {
    std::vector<Ref<Material>> list = shared_;
    if (list.empty())
        list.resize(1);
    list[0] = Ref<Material>(material);
    SetSharedMaterials(std::move(list));
}

bool Renderer::IsOwnInstance(const Material* m) const {
    return std::any_of(instances_.begin(), instances_.end(),
                       [m](const Ref<Material>& i) { return i.get() == m; });
}

std::vector<Ref<Material>> Renderer::materials() {
    std::vector<Ref<Material>> list = own_list_ ? drawing_ : shared_;
    for (Ref<Material>& slot : list) {
        Material* source = slot.get();
        if (!source || IsOwnInstance(source))
            continue;
        Material* copy = NewAsset<Material>(source);
        copy->SetName(source->name() + " (Instance)");
        instances_.emplace_back(copy);
        slot = Ref<Material>(copy);
    }
    drawing_ = list;
    own_list_ = true;
    return list;
}

void Renderer::SetMaterials(std::vector<Ref<Material>> materials) {
    drawing_ = std::move(materials);
    own_list_ = true;
}

// Copies every slot, not just the first, because it goes through materials().
Ref<Material> Renderer::material() {
    std::vector<Ref<Material>> list = materials();
    return list.empty() ? Ref<Material>() : list.front();
}

void Renderer::SetMaterial(Material* material) {
    std::vector<Ref<Material>> list = own_list_ ? drawing_ : shared_;
    if (list.empty())
        list.resize(1);
    list[0] = Ref<Material>(material);
    SetMaterials(std::move(list));
}

void Renderer::DropInstancedMaterials() {
    for (auto& m : instances_)
        Destroy(m.get());
    instances_.clear();
    drawing_.clear();
    own_list_ = false;
}

Material* Renderer::DrawMaterial(int slot) const {
    const auto& list = own_list_ ? drawing_ : shared_;
    if (slot < 0 || static_cast<size_t>(slot) >= list.size())
        return nullptr;
    return list[static_cast<size_t>(slot)].get();
}

void Renderer::PrefetchParts(int step) const {
    PrefetchMaterials(step);
}

void Renderer::PrefetchMaterials(int step) const {
    const auto& list = own_list_ ? drawing_ : shared_;
    if (step == 0) {
        __builtin_prefetch(list.data());
        return;
    }
    for (const Ref<Material>& material : list)
        material.Prefetch();
}

int Renderer::DrawMaterialCount() const {
    return static_cast<int>((own_list_ ? drawing_ : shared_).size());
}

bool Renderer::HasPropertyBlock(int slot) const {
    return PropertyBlock(slot) != nullptr;
}

const MaterialPropertyBlock* Renderer::PropertyBlock(int slot) const {
    if (slot < 0 || static_cast<size_t>(slot) >= blocks_.size())
        return nullptr;
    return blocks_[static_cast<size_t>(slot)].get();
}

void Renderer::GetPropertyBlock(MaterialPropertyBlock& out, int slot) const {
    if (const MaterialPropertyBlock* block = PropertyBlock(slot))
        out = *block;
    else
        out.Clear();
}

void Renderer::SetPropertyBlock(const MaterialPropertyBlock& block, int slot) {
    if (slot < 0) {
        Log::Error("[Render] " + Label() + ": no material slot " + std::to_string(slot));
        return;
    }
    if (block.IsEmpty()) {
        ClearPropertyBlock(slot);
        return;
    }
    if (static_cast<size_t>(slot) >= blocks_.size())
        blocks_.resize(static_cast<size_t>(slot) + 1);
    blocks_[static_cast<size_t>(slot)] = std::make_unique<MaterialPropertyBlock>(block);
}

void Renderer::ClearPropertyBlock(int slot) {
    if (slot >= 0 && static_cast<size_t>(slot) < blocks_.size())
        blocks_[static_cast<size_t>(slot)].reset();
}

void Renderer::ClearPropertyBlocks() {
    blocks_.clear();
}

BoundingBox Renderer::bounds() {
    BoundingBox b;
    if (!GetWorldBounds(&b))
        b.center = transform()->position();
    return b;
}

const Matrix4& Renderer::WorldMatrix() {
    const uint64_t version = transform()->version();
    if (version != world_version_) {
        world_ = transform()->LocalToWorldMatrix();
        world_version_ = version;
    }
    return world_;
}

void Renderer::OnEnable() {
    if (RenderSystem* system = RenderSystem::Current())
        system->Add(this);
}

void Renderer::OnDisable() {
    if (RenderSystem* system = RenderSystem::Current())
        system->Remove(this);
}

void Renderer::OnDestroy() {
    DropInstancedMaterials();
}

// Both names bind to the same list, so scene data may use either.
void Renderer::Fields(TypeBuilder<Renderer>& t) {
    t.Field("materials", &Renderer::shared_);
    t.Field("sharedMaterials", &Renderer::shared_);
}

}  // namespace engine

/*
 * Gives shader property names process-wide integer ids and describes the built-in shaders in terms
 * of them. Each shader registers its properties on construction, noting for each id the slot it
 * feeds, so several names can reach one slot. Materials can then look properties up by number. The
 * id table is guarded by a mutex, and the shader list is built once on first use and not changed
 * afterwards.
 */
#include "platform/render/shader.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>

namespace engine {

namespace {

// The name at index i has id i + 1, and by_name holds the reverse; both must grow together under
// the mutex. The transparent comparison lets a string_view be looked up without building a string.
struct PropertyIds {
    std::mutex mutex;
    std::map<std::string, int, std::less<>> by_name;
    std::vector<std::string> names;
};

PropertyIds& Ids() {
    static PropertyIds ids;
    return ids;
}

const std::vector<std::unique_ptr<Shader>>& BuiltIn() {
    // The three flags are lit, two-sided and vertex colours, in that order. "Standard" must stay
    // first, since Standard() returns the front entry.
    static const std::vector<std::unique_ptr<Shader>> shaders = [] {
        std::vector<std::unique_ptr<Shader>> list;
        list.push_back(
            std::make_unique<Shader>("Standard", RenderQueue::kGeometry, true, false, false));
        list.push_back(
            std::make_unique<Shader>("Unlit", RenderQueue::kGeometry, false, false, false));
        list.push_back(
            std::make_unique<Shader>("Lines", RenderQueue::kTransparent, false, true, true));
        list.push_back(
            std::make_unique<Shader>("UI", RenderQueue::kTransparent, false, true, true));
        return list;
    }();
    return shaders;
}

}  // namespace

Shader::Shader(std::string name, int queue, bool lit, bool two_sided, bool vertex_colors)
    : name_(std::move(name)),
      render_queue_(queue),
      lit_(lit),
      two_sided_(two_sided),
      vertex_colors_(vertex_colors) {
    // The order of the calls below is the lookup order within a slot: "_Color" comes before
    // "_BaseColor".
    auto add = [this](const char* property, ShaderPropertyType type, ShaderSlot slot) {
        const int id = PropertyToID(property);
        properties_.push_back({property, id, type, slot});
        slot_ids_[static_cast<size_t>(slot)].push_back(id);
    };
    add("_Color", ShaderPropertyType::Color, ShaderSlot::Color);
    add("_BaseColor", ShaderPropertyType::Color, ShaderSlot::Color);
    add("_MainTex", ShaderPropertyType::Texture, ShaderSlot::MainTexture);
    add("_BaseMap", ShaderPropertyType::Texture, ShaderSlot::MainTexture);
    add("_MainTex_ST", ShaderPropertyType::Vector, ShaderSlot::MainTextureST);
    add("_BaseMap_ST", ShaderPropertyType::Vector, ShaderSlot::MainTextureST);
}

// Keeps the order of the base, not of the keep list. Names the base lacks are ignored, and a slot
// with no kept property ends up with no ids.
Shader::Shader(const Shader& base, std::string name, const std::vector<std::string>& keep)
    : name_(std::move(name)),
      render_queue_(base.render_queue_),
      lit_(base.lit_),
      two_sided_(base.two_sided_),
      vertex_colors_(base.vertex_colors_) {
    for (const Property& p : base.properties_) {
        if (std::find(keep.begin(), keep.end(), p.name) == keep.end())
            continue;
        properties_.push_back(p);
        slot_ids_[static_cast<size_t>(p.slot)].push_back(p.id);
    }
}

const Shader* Shader::Find(std::string_view name) {
    for (const auto& s : BuiltIn())
        if (s->name() == name)
            return s.get();
    return nullptr;
}

const Shader* Shader::Standard() {
    return BuiltIn().front().get();
}

// Ids start at 1, so 0 is never a valid one. Asking about an unknown name registers it for good.
int Shader::PropertyToID(std::string_view name) {
    PropertyIds& ids = Ids();
    std::lock_guard lock(ids.mutex);
    if (auto it = ids.by_name.find(name); it != ids.by_name.end())
        return it->second;
    const int id = static_cast<int>(ids.names.size()) + 1;
    ids.names.emplace_back(name);
    ids.by_name.emplace(std::string(name), id);
    return id;
}

// Returns a copy, because the names vector may reallocate once the lock is released.
std::string Shader::IDToName(int id) {
    PropertyIds& ids = Ids();
    std::lock_guard lock(ids.mutex);
    if (id < 1 || static_cast<size_t>(id) > ids.names.size())
        return {};
    return ids.names[static_cast<size_t>(id) - 1];
}

int Shader::SlotOf(int id) const {
    for (const Property& p : properties_)
        if (p.id == id)
            return static_cast<int>(p.slot);
    return -1;
}

// An id the shader lacks counts as Float, so check HasProperty first where the difference matters.
ShaderPropertyType Shader::TypeOf(int id) const {
    for (const Property& p : properties_)
        if (p.id == id)
            return p.type;
    return ShaderPropertyType::Float;
}

}  // namespace engine

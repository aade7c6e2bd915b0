#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class ShaderPropertyType { Color, Vector, Float, Texture };

// The properties every built-in shader draws with. A slot may answer to several names
// ("_Color" and "_BaseColor" are one colour).
enum class ShaderSlot { Color = 0, MainTexture = 1, MainTextureST = 2 };
inline constexpr int kShaderSlotCount = 3;

// One of the built-in shaders: "Standard" (lit: one directional light, ambient and fog),
// "Unlit", "Lines" (unlit, vertex colours, two-sided, transparent) and "UI".
class Shader {
  public:
    struct Property {
        std::string name;
        int id;
        ShaderPropertyType type;
        ShaderSlot slot;
    };

    // None when no shader has that name.
    static const Shader* Find(std::string_view name);
    static const Shader* Standard();
    // A number for a property name, the same for the whole run.
    static int PropertyToID(std::string_view name);
    // The name PropertyToID gave the id, empty when unknown.
    static std::string IDToName(int id);

    const std::string& name() const { return name_; }
    bool HasProperty(int id) const { return SlotOf(id) >= 0; }
    bool HasProperty(std::string_view name) const { return HasProperty(PropertyToID(name)); }
    // The slot index of a property id, -1 when the shader lacks it.
    int SlotOf(int id) const;
    ShaderPropertyType TypeOf(int id) const;
    const std::vector<Property>& properties() const { return properties_; }
    // Every property id that names a slot, in lookup order.
    const std::vector<int>& SlotIds(ShaderSlot slot) const {
        return slot_ids_[static_cast<size_t>(slot)];
    }

    int renderQueue() const { return render_queue_; }
    bool lit() const { return lit_; }
    bool TwoSided() const { return two_sided_; }
    bool VertexColors() const { return vertex_colors_; }

    Shader(std::string name, int queue, bool lit, bool two_sided, bool vertex_colors);
    // A shader drawn like `base` that has only the named properties of it (a shader family whose
    // base map is "_MainTex" alone, or one without a texture).
    Shader(const Shader& base, std::string name, const std::vector<std::string>& keep);

  private:
    std::string name_;
    std::vector<Property> properties_;
    std::array<std::vector<int>, kShaderSlotCount> slot_ids_;
    int render_queue_;
    bool lit_;
    bool two_sided_;
    bool vertex_colors_;
};

// Render queues: lower numbers draw first; from kTransparentQueueStart on, back to front and
// blended.
namespace RenderQueue {
inline constexpr int kBackground = 1000;
inline constexpr int kGeometry = 2000;
inline constexpr int kAlphaTest = 2450;
inline constexpr int kTransparentStart = 2501;
inline constexpr int kTransparent = 3000;
inline constexpr int kOverlay = 4000;
}  // namespace RenderQueue

}  // namespace engine

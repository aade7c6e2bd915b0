#pragma once

#include <string_view>

#include "platform/render/material_property_block.h"
#include "platform/render/render_asset.h"
#include "platform/render/shader.h"

namespace engine {

// A shader with property values and a render queue. Scene data makes one as a data asset:
//   {"type": "Material", "fields": {"shader": "Standard", "color": "#D04020",
//    "mainTexture": {"asset": "textures/Brick.png"}, "mainTextureScale": [4, 4],
//    "renderQueue": 2000, "floats": {"_X": 1}, "colors": {"_Tint": [1, 1, 1]}}}
class Material : public RenderAsset {
  public:
    // The "Standard" shader.
    Material();
    // None gives "Standard" (logged).
    explicit Material(const Shader* shader);
    // A copy of the source's shader, values and queue, named like it.
    explicit Material(const Material* source);

    const Shader* shader() const { return shader_; }
    void SetShader(const Shader* shader);

    // Whether the shader has the property; values can be set for others too.
    bool HasProperty(int id) const { return shader_->HasProperty(id); }
    bool HasProperty(std::string_view name) const { return shader_->HasProperty(name); }

    void SetColor(int id, Color value);
    void SetColor(std::string_view name, Color value) {
        SetColor(Shader::PropertyToID(name), value);
    }
    Color GetColor(int id) const;
    Color GetColor(std::string_view name) const { return GetColor(Shader::PropertyToID(name)); }
    void SetFloat(int id, float value);
    void SetFloat(std::string_view name, float value) {
        SetFloat(Shader::PropertyToID(name), value);
    }
    float GetFloat(int id) const;
    float GetFloat(std::string_view name) const { return GetFloat(Shader::PropertyToID(name)); }
    void SetVector(int id, Vector4 value);
    void SetVector(std::string_view name, Vector4 value) {
        SetVector(Shader::PropertyToID(name), value);
    }
    Vector4 GetVector(int id) const;
    Vector4 GetVector(std::string_view name) const { return GetVector(Shader::PropertyToID(name)); }
    void SetTexture(int id, Texture* texture);
    void SetTexture(std::string_view name, Texture* texture) {
        SetTexture(Shader::PropertyToID(name), texture);
    }
    // None when unset or destroyed.
    Ref<Texture> GetTexture(int id) const;
    Ref<Texture> GetTexture(std::string_view name) const {
        return GetTexture(Shader::PropertyToID(name));
    }

    // The main colour, texture and its tiling ("_Color", "_MainTex", "_MainTex_ST").
    Color color() const { return GetColor(SlotId(ShaderSlot::Color)); }
    void SetColor(Color c) { SetColor(SlotId(ShaderSlot::Color), c); }
    Ref<Texture> MainTexture() const { return GetTexture(SlotId(ShaderSlot::MainTexture)); }
    void SetMainTexture(Texture* t) { SetTexture(SlotId(ShaderSlot::MainTexture), t); }
    Vector2 MainTextureScale() const;
    void SetMainTextureScale(Vector2 scale);
    Vector2 MainTextureOffset() const;
    void SetMainTextureOffset(Vector2 offset);

    // The drawing order: the value set, else the shader's.
    int renderQueue() const { return render_queue_ >= 0 ? render_queue_ : shader_->renderQueue(); }
    // -1 goes back to the shader's queue; other values are clamped to 0..5000.
    void SetRenderQueue(int queue);
    bool transparent() const { return renderQueue() >= RenderQueue::kTransparentStart; }

    // A slot's value while drawing: the block's when it sets one, else the material's.
    Color ResolveColor(const MaterialPropertyBlock* block) const;
    Texture* ResolveTexture(const MaterialPropertyBlock* block) const;
    Vector4 ResolveTextureST(const MaterialPropertyBlock* block) const;

    static void Fields(TypeBuilder<Material>& t);

  private:
    // The id values of a shader property are kept under (its slot's first name).
    int Canonical(int id) const;
    static int SlotId(ShaderSlot slot);
    void SetDefaults();

    const Shader* shader_;
    PropertySheet sheet_;
    int render_queue_ = -1;
};

}  // namespace engine

#pragma once

#include <string_view>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/ref.h"
#include "platform/render/color.h"
#include "platform/render/shader.h"
#include "platform/render/texture.h"

namespace engine {

// Property values by id: what a material holds and what a property block overrides.
class PropertySheet {
  public:
    struct Entry {
        int id;
        ShaderPropertyType type;
        Vector4 value;  // colours and vectors; a float in x
        Ref<Texture> texture;
    };

    void Set(int id, ShaderPropertyType type, Vector4 value);
    void SetTexture(int id, Texture* texture);
    const Entry* Find(int id) const;
    const Entry* Find(int id, ShaderPropertyType type) const;
    bool Remove(int id);
    void Clear() { entries_.clear(); }
    bool empty() const { return entries_.empty(); }
    const std::vector<Entry>& entries() const { return entries_; }

  private:
    std::vector<Entry> entries_;
};

// Per-renderer overrides of material properties, set on one material slot of a renderer. Values
// stay until changed or cleared; a missing one reads as its type's zero.
class MaterialPropertyBlock {
  public:
    void SetColor(int id, Color value);
    void SetColor(std::string_view name, Color value) {
        SetColor(Shader::PropertyToID(name), value);
    }
    void SetFloat(int id, float value);
    void SetFloat(std::string_view name, float value) {
        SetFloat(Shader::PropertyToID(name), value);
    }
    void SetVector(int id, Vector4 value);
    void SetVector(std::string_view name, Vector4 value) {
        SetVector(Shader::PropertyToID(name), value);
    }
    void SetTexture(int id, Texture* texture);
    void SetTexture(std::string_view name, Texture* texture) {
        SetTexture(Shader::PropertyToID(name), texture);
    }

    Color GetColor(int id) const;
    Color GetColor(std::string_view name) const { return GetColor(Shader::PropertyToID(name)); }
    float GetFloat(int id) const;
    float GetFloat(std::string_view name) const { return GetFloat(Shader::PropertyToID(name)); }
    Vector4 GetVector(int id) const;
    Vector4 GetVector(std::string_view name) const { return GetVector(Shader::PropertyToID(name)); }
    // None when unset or destroyed.
    Ref<Texture> GetTexture(int id) const;
    Ref<Texture> GetTexture(std::string_view name) const {
        return GetTexture(Shader::PropertyToID(name));
    }
    bool HasProperty(int id) const { return sheet_.Find(id) != nullptr; }
    bool HasProperty(std::string_view name) const {
        return HasProperty(Shader::PropertyToID(name));
    }

    bool IsEmpty() const { return sheet_.empty(); }
    void Clear() { sheet_.Clear(); }
    const PropertySheet& sheet() const { return sheet_; }

  private:
    PropertySheet sheet_;
};

}  // namespace engine

/*
 * Keeps property values in a flat list searched by id, and wraps that list as a block of overrides
 * with typed access. Both setters overwrite an existing entry before they append, so an id occurs
 * at most once and a lookup can stop at its first match. Ids are used as given, without merging a
 * shader's alternative names.
 */
#include "platform/render/material_property_block.h"

#include <algorithm>

namespace engine {

void PropertySheet::Set(int id, ShaderPropertyType type, Vector4 value) {
    for (Entry& e : entries_) {
        if (e.id == id) {
            e.type = type;
            e.value = value;
            // An id can change type; letting go of the texture here keeps a number entry from
            // still referring to one.
            e.texture.Reset();
            return;
        }
    }
    entries_.push_back({id, type, value, {}});
}

void PropertySheet::SetTexture(int id, Texture* texture) {
    for (Entry& e : entries_) {
        if (e.id == id) {
            e.type = ShaderPropertyType::Texture;
            // A null texture still leaves an entry, so HasProperty stays true. The old numbers
            // remain in value, but the getters ignore them while the type is Texture.
            e.texture = Ref<Texture>(texture);
            return;
        }
    }
    entries_.push_back({id, ShaderPropertyType::Texture, Vector4(0), Ref<Texture>(texture)});
}

// The result points into the vector, so it must not be kept across a call that adds or removes
// entries.
const PropertySheet::Entry* PropertySheet::Find(int id) const {
    for (const Entry& e : entries_)
        if (e.id == id)
            return &e;
    return nullptr;
}

const PropertySheet::Entry* PropertySheet::Find(int id, ShaderPropertyType type) const {
    const Entry* e = Find(id);
    return e && e->type == type ? e : nullptr;
}

bool PropertySheet::Remove(int id) {
    return std::erase_if(entries_, [id](const Entry& e) { return e.id == id; }) > 0;
}

void MaterialPropertyBlock::SetColor(int id, Color value) {
    sheet_.Set(id, ShaderPropertyType::Color, value.ToVector());
}

void MaterialPropertyBlock::SetFloat(int id, float value) {
    sheet_.Set(id, ShaderPropertyType::Float, Vector4(value, 0, 0, 0));
}

void MaterialPropertyBlock::SetVector(int id, Vector4 value) {
    sheet_.Set(id, ShaderPropertyType::Vector, value);
}

void MaterialPropertyBlock::SetTexture(int id, Texture* texture) {
    sheet_.SetTexture(id, texture);
}

// Missing entries and textures read as clear; other types are converted from their four numbers.
Color MaterialPropertyBlock::GetColor(int id) const {
    const auto* e = sheet_.Find(id);
    return e && e->type != ShaderPropertyType::Texture ? Color::FromVector(e->value)
                                                       : Color::clear();
}

float MaterialPropertyBlock::GetFloat(int id) const {
    const auto* e = sheet_.Find(id);
    return e && e->type != ShaderPropertyType::Texture ? e->value.x : 0.0f;
}

Vector4 MaterialPropertyBlock::GetVector(int id) const {
    const auto* e = sheet_.Find(id);
    return e && e->type != ShaderPropertyType::Texture ? e->value : Vector4(0);
}

Ref<Texture> MaterialPropertyBlock::GetTexture(int id) const {
    const auto* e = sheet_.Find(id, ShaderPropertyType::Texture);
    return e ? e->texture : Ref<Texture>();
}

}  // namespace engine

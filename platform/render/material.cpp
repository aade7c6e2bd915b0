#include "platform/render/material.h"

#include <algorithm>

#include "platform/core/log.h"
#include "platform/data/type_registry.h"

namespace engine {

Material::Material() : Material(Shader::Standard()) {}

Material::Material(const Shader* shader) : shader_(shader) {
    if (!shader_) {
        Log::Error("[Render] A material needs a shader; using Standard");
        shader_ = Shader::Standard();
    }
    SetName("Material");
    SetDefaults();
}

Material::Material(const Material* source) : shader_(Shader::Standard()) {
    if (!source) {
        Log::Error("[Render] A material copy needs a source; made a Standard material");
        SetName("Material");
        SetDefaults();
        return;
    }
    shader_ = source->shader_;
    sheet_ = source->sheet_;
    render_queue_ = source->render_queue_;
    SetName(source->name());
}

void Material::SetDefaults() {
    sheet_.Set(SlotId(ShaderSlot::Color), ShaderPropertyType::Color, Vector4(1));
    // Scale is in xy and offset in zw. Without this entry the scale would read as (0, 0), the
    // value GetVector gives for a missing property.
    sheet_.Set(SlotId(ShaderSlot::MainTextureST), ShaderPropertyType::Vector, Vector4(1, 1, 0, 0));
}

void Material::SetShader(const Shader* shader) {
    if (!shader) {
        Log::Error("[Render] Material '" + name() + "': a shader can't be none");
        return;
    }
    shader_ = shader;
}

// The id comes from Standard whichever shader this material uses, and the slot must have at least
// one name there.
int Material::SlotId(ShaderSlot slot) {
    return Shader::Standard()->SlotIds(slot).front();
}

// An id outside the shader's slots is returned unchanged, which is what lets a material hold
// values for properties its shader doesn't have.
int Material::Canonical(int id) const {
    const int slot = shader_->SlotOf(id);
    return slot < 0 ? id : shader_->SlotIds(static_cast<ShaderSlot>(slot)).front();
}

void Material::SetColor(int id, Color value) {
    sheet_.Set(Canonical(id), ShaderPropertyType::Color, value.ToVector());
}

// Every type but Texture is read from the same four numbers, so a float of 0.5 gives the colour
// made from (0.5, 0, 0, 0). A missing entry or a texture reads as clear.
Color Material::GetColor(int id) const {
    const auto* e = sheet_.Find(Canonical(id));
    return e && e->type != ShaderPropertyType::Texture ? Color::FromVector(e->value)
                                                       : Color::clear();
}

void Material::SetFloat(int id, float value) {
    sheet_.Set(Canonical(id), ShaderPropertyType::Float, Vector4(value, 0, 0, 0));
}

// Takes the first component whatever the stored type, so a vector (3, 4, 0, 0) reads as 3.
float Material::GetFloat(int id) const {
    const auto* e = sheet_.Find(Canonical(id));
    return e && e->type != ShaderPropertyType::Texture ? e->value.x : 0.0f;
}

void Material::SetVector(int id, Vector4 value) {
    sheet_.Set(Canonical(id), ShaderPropertyType::Vector, value);
}

Vector4 Material::GetVector(int id) const {
    const auto* e = sheet_.Find(Canonical(id));
    return e && e->type != ShaderPropertyType::Texture ? e->value : Vector4(0);
}

void Material::SetTexture(int id, Texture* texture) {
    sheet_.SetTexture(Canonical(id), texture);
}

Ref<Texture> Material::GetTexture(int id) const {
    // The typed lookup makes an entry last set as a number or colour count as no texture.
    const auto* e = sheet_.Find(Canonical(id), ShaderPropertyType::Texture);
    return e ? e->texture : Ref<Texture>();
}

Vector2 Material::MainTextureScale() const {
    const Vector4 st = GetVector(SlotId(ShaderSlot::MainTextureST));
    return {st.x, st.y};
}

void Material::SetMainTextureScale(Vector2 scale) {
    Vector4 st = GetVector(SlotId(ShaderSlot::MainTextureST));
    SetVector(SlotId(ShaderSlot::MainTextureST), Vector4(scale.x, scale.y, st.z, st.w));
}

Vector2 Material::MainTextureOffset() const {
    const Vector4 st = GetVector(SlotId(ShaderSlot::MainTextureST));
    return {st.z, st.w};
}

void Material::SetMainTextureOffset(Vector2 offset) {
    Vector4 st = GetVector(SlotId(ShaderSlot::MainTextureST));
    SetVector(SlotId(ShaderSlot::MainTextureST), Vector4(st.x, st.y, offset.x, offset.y));
}

void Material::SetRenderQueue(int queue) {
    render_queue_ = queue < 0 ? -1 : std::min(queue, 5000);
}

namespace {

// The first of a slot's names the block sets, in the shader's order.
const PropertySheet::Entry* BlockEntry(const Shader& shader, ShaderSlot slot,
                                       const MaterialPropertyBlock* block,
                                       ShaderPropertyType type) {
    if (!block || block->IsEmpty())
        return nullptr;
    for (int id : shader.SlotIds(slot))
        if (const auto* e = block->sheet().Find(id, type))
            return e;
    return nullptr;
}

}  // namespace

Color Material::ResolveColor(const MaterialPropertyBlock* block) const {
    if (const auto* e = BlockEntry(*shader_, ShaderSlot::Color, block, ShaderPropertyType::Color))
        return Color::FromVector(e->value);
    return color();
}

Texture* Material::ResolveTexture(const MaterialPropertyBlock* block) const {
    if (const auto* e =
            BlockEntry(*shader_, ShaderSlot::MainTexture, block, ShaderPropertyType::Texture))
        return e->texture.get();
    return MainTexture().get();
}

Vector4 Material::ResolveTextureST(const MaterialPropertyBlock* block) const {
    if (const auto* e =
            BlockEntry(*shader_, ShaderSlot::MainTextureST, block, ShaderPropertyType::Vector))
        return e->value;
    return GetVector(SlotId(ShaderSlot::MainTextureST));
}

namespace {

// Calls fn for each member of a JSON object, holding a scope with the member's name while fn runs.
// Anything but an object is reported and applies nothing.
template <class Fn>
void ReadNamed(const Json& j, ReadContext& ctx, Fn fn) {
    if (!j.is_object()) {
        ctx.Error("expected an object of property names, " + DescribeJson(j));
        return;
    }
    for (auto it = j.begin(); it != j.end(); ++it) {
        auto scope = ctx.Enter(it.key());
        fn(it.key(), it.value());
    }
}

}  // namespace

void Material::Fields(TypeBuilder<Material>& t) {
    t.Custom("shader", [](Material& m, const Json& j, ReadContext& ctx) {
        std::string name;
        if (!FieldCodec<std::string>::Read(j, name, ctx))
            return;
        if (const Shader* s = Shader::Find(name))
            m.shader_ = s;
        else
            ctx.Error("unknown shader '" + name + "' (known: Standard, Unlit, Lines, UI)");
    });
    t.Custom("color", [](Material& m, const Json& j, ReadContext& ctx) {
        Color c;
        if (FieldCodec<Color>::Read(j, c, ctx))
            m.SetColor(c);
    });
    t.Custom("mainTexture", [](Material& m, const Json& j, ReadContext& ctx) {
        Ref<Material> self(&m);
        ctx.RequestObject(j, WantOf<Texture>(), [self](Object* o) {
            if (self)
                self->SetMainTexture(dynamic_cast<Texture*>(o));
        });
    });
    t.Custom("mainTextureScale", [](Material& m, const Json& j, ReadContext& ctx) {
        Vector2 v(1);
        if (FieldCodec<Vector2>::Read(j, v, ctx))
            m.SetMainTextureScale(v);
    });
    t.Custom("mainTextureOffset", [](Material& m, const Json& j, ReadContext& ctx) {
        Vector2 v(0);
        if (FieldCodec<Vector2>::Read(j, v, ctx))
            m.SetMainTextureOffset(v);
    });
    t.Custom("renderQueue", [](Material& m, const Json& j, ReadContext& ctx) {
        int q = -1;
        if (FieldCodec<int>::Read(j, q, ctx))
            m.SetRenderQueue(q);
    });
    t.Custom("colors", [](Material& m, const Json& j, ReadContext& ctx) {
        ReadNamed(j, ctx, [&](const std::string& name, const Json& v) {
            Color c;
            if (FieldCodec<Color>::Read(v, c, ctx))
                m.SetColor(name, c);
        });
    });
    t.Custom("floats", [](Material& m, const Json& j, ReadContext& ctx) {
        ReadNamed(j, ctx, [&](const std::string& name, const Json& v) {
            float f = 0;
            if (FieldCodec<float>::Read(v, f, ctx))
                m.SetFloat(name, f);
        });
    });
    t.Custom("vectors", [](Material& m, const Json& j, ReadContext& ctx) {
        ReadNamed(j, ctx, [&](const std::string& name, const Json& v) {
            Vector4 vec(0);
            if (FieldCodec<Vector4>::Read(v, vec, ctx))
                m.SetVector(name, vec);
        });
    });
    t.Custom("textures", [](Material& m, const Json& j, ReadContext& ctx) {
        ReadNamed(j, ctx, [&](const std::string& name, const Json& v) {
            Ref<Material> self(&m);
            const int id = Shader::PropertyToID(name);
            ctx.RequestObject(v, WantOf<Texture>(), [self, id](Object* o) {
                if (self)
                    self->SetTexture(id, dynamic_cast<Texture*>(o));
            });
        });
    });
}

ENGINE_REGISTER_ASSET(Material);

}  // namespace engine

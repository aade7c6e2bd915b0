/*
 * Builds, searches and counts a tree of scene objects and converts it to and from JSON. Generators
 * nest children by value, then ToJson walks the tree into the form the loader reads; FromJson does
 * the reverse and puts keys it has no field for in extra, so they survive a read and a write. A
 * null value or an empty string or list means the key is unset, and ToJson leaves it out.
 */
#include "tools/town_builder/scene_object.h"

namespace game {

Json Vec3Json(Vec3 v) {
    return Json::array({Tidy(v.x), Tidy(v.y), Tidy(v.z)});
}

Json Color(double r, double g, double b) {
    return Json::array({r, g, b, 1.0});
}

Json Component(const std::string& type, Json fields) {
    Json c = Json::object();
    c["type"] = type;
    c["fields"] = std::move(fields);
    return c;
}

SceneObject& SceneObject::Solid() {
    return With(Component("BoxCollider"));
}

SceneObject* SceneObject::FindId(const std::string& wanted) {
    if (id == wanted)
        return this;
    // Depth first in child order, so a match deep inside the first child wins over the second
    // child itself. The pointer leads into a children vector and goes stale if that vector
    // reallocates.
    for (SceneObject& child : children)
        if (SceneObject* found = child.FindId(wanted))
            return found;
    return nullptr;
}

Json* SceneObject::FindComponent(const std::string& type) {
    // FromJson takes array entries unchecked, so one may not be an object, and value() throws on
    // those.
    for (Json& c : components)
        if (c.is_object() && c.value("type", "") == type)
            return &c;
    return nullptr;
}

void SceneObject::SetLayerDeep(const std::string& layer_name) {
    // Replaces layers the descendants already had, so a child meant to sit on another layer must
    // get it after this call.
    layer = layer_name;
    for (SceneObject& child : children)
        child.SetLayerDeep(layer_name);
}

size_t SceneObject::CountDeep() const {
    size_t n = 1;
    for (const SceneObject& child : children)
        n += child.CountDeep();
    return n;
}

size_t SceneObject::CountRenderers() const {
    size_t n = 0;
    for (const Json& c : components)
        if (c.is_object() && c.value("type", "") == "MeshRenderer")
            ++n;
    for (const SceneObject& child : children)
        n += child.CountRenderers();
    return n;
}

Json SceneObject::ToJson() const {
    Json o = Json::object();
    o["name"] = name;
    if (!id.empty())
        o["id"] = id;
    if (!tag.empty())
        o["tag"] = tag;
    if (!layer.is_null())
        o["layer"] = layer;
    if (!position.is_null())
        o["position"] = position;
    if (!rotation.is_null())
        o["rotation"] = rotation;
    if (!scale.is_null())
        o["scale"] = scale;
    // FromJson sends the keys written above to their own fields, so what it leaves here can't
    // overwrite them.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        o[it.key()] = it.value();
    if (!components.empty())
        o["components"] = components;
    if (!children.empty()) {
        Json list = Json::array();
        for (const SceneObject& child : children)
            list.push_back(child.ToJson());
        o["children"] = std::move(list);
    }
    return o;
}

bool SceneObject::FromJson(const Json& json, SceneObject* out, std::string* error) {
    if (!json.is_object()) {
        *error = "an object must be a JSON object, got " + std::string(json.type_name());
        return false;
    }
    // Filled locally and moved to *out only on success, so a failure, even deep in the children,
    // leaves the caller's object unchanged.
    SceneObject o(json.value("name", "GameObject"));
    for (auto it = json.begin(); it != json.end(); ++it) {
        const std::string& key = it.key();
        const Json& v = it.value();
        if (key == "name") {
            if (!v.is_string()) {
                *error = "\"name\" must be a string";
                return false;
            }
        } else if (key == "id" || key == "tag") {
            if (!v.is_string()) {
                *error = "\"" + key + "\" of '" + o.name + "' must be a string";
                return false;
            }
            (key == "id" ? o.id : o.tag) = v.get<std::string>();
        } else if (key == "layer") {
            // The layer and the transform values are kept without a look at their shape. An
            // explicit null counts as unset, so ToJson drops the key.
            o.layer = v;
        } else if (key == "position") {
            o.position = v;
        } else if (key == "rotation") {
            o.rotation = v;
        } else if (key == "scale") {
            o.scale = v;
        } else if (key == "components") {
            if (!v.is_array()) {
                *error = "\"components\" of '" + o.name + "' must be an array";
                return false;
            }
            o.components.assign(v.begin(), v.end());
        } else if (key == "children") {
            if (!v.is_array()) {
                *error = "\"children\" of '" + o.name + "' must be an array";
                return false;
            }
            for (const Json& child : v) {
                SceneObject c;
                if (!FromJson(child, &c, error))
                    return false;
                o.children.push_back(std::move(c));
            }
        } else {
            o.extra[key] = v;
        }
    }
    *out = std::move(o);
    return true;
}

SceneObject MeshPart(std::string name, const Json& mesh, const Json& material, Vec3 position,
                     Vec3 scale, Vec3 euler) {
    SceneObject part(std::move(name));
    part.At(position).Scaled(scale);
    // An unturned part gets no rotation key: the default euler of 0, 0, 0 skips this, while 0, 90,
    // 0 sets one.
    if (euler.x != 0 || euler.y != 0 || euler.z != 0)
        part.Turned(euler);
    part.With(Component("MeshFilter", {{"mesh", mesh}}));
    part.With(Component("MeshRenderer", {{"sharedMaterials", Json::array({material})}}));
    return part;
}

}  // namespace game

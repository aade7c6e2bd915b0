#pragma once

#include <string>
#include <vector>

#include "tools/town_builder/asset_json.h"

namespace game {

struct Vec3 {
    double x = 0;
    double y = 0;
    double z = 0;
};

Json Vec3Json(Vec3 v);
// An opaque colour, [r, g, b, 1].
Json Color(double r, double g, double b);

// One object of a scene or template as the loader reads it. Keys are written in a fixed order
// (name, id, tag, layer, position, rotation, scale, components, children) and only when set.
struct SceneObject {
    std::string name;
    std::string id;
    std::string tag;
    Json layer;     // a name or a number; null: not written
    Json position;  // null: not written
    Json rotation;
    Json scale;
    // Keys the generator doesn't know, kept as read, written after the scale.
    Json extra = Json::object();
    std::vector<Json> components;
    std::vector<SceneObject> children;

    explicit SceneObject(std::string object_name = "GameObject") : name(std::move(object_name)) {}

    SceneObject& At(Vec3 p) {
        position = Vec3Json(p);
        return *this;
    }
    SceneObject& Turned(Vec3 euler) {
        rotation = Vec3Json(euler);
        return *this;
    }
    SceneObject& Scaled(Vec3 s) {
        scale = Vec3Json(s);
        return *this;
    }
    SceneObject& OnLayer(std::string layer_name) {
        layer = std::move(layer_name);
        return *this;
    }
    SceneObject& With(Json component) {
        components.push_back(std::move(component));
        return *this;
    }
    SceneObject& Add(SceneObject child) {
        children.push_back(std::move(child));
        return *this;
    }
    // A box collider filling the object's unit cube (its scale sizes it).
    SceneObject& Solid();

    // The first object of this subtree with that id, or none.
    SceneObject* FindId(const std::string& wanted);
    // The first component of that type, or none.
    Json* FindComponent(const std::string& type);

    // Every object of the subtree on that layer.
    void SetLayerDeep(const std::string& layer_name);
    // Objects in the subtree, this one included.
    size_t CountDeep() const;
    // Objects in the subtree with a MeshRenderer.
    size_t CountRenderers() const;

    Json ToJson() const;
    // An OBJECT of scene data; false with *error when it isn't one.
    static bool FromJson(const Json& json, SceneObject* out, std::string* error);
};

// {"type": type, "fields": fields}
Json Component(const std::string& type, Json fields = Json::object());

// A mesh (a primitive's name, "Cube", "Cylinder", ..., or an asset reference) drawn with a
// material reference.
SceneObject MeshPart(std::string name, const Json& mesh, const Json& material, Vec3 position,
                     Vec3 scale, Vec3 euler = {});

}  // namespace game

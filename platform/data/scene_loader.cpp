#include "platform/data/scene_loader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <exception>

#include "platform/core/files.h"
#include "platform/core/log.h"
#include "platform/data/object_builder.h"
#include "platform/data/type_registry.h"
#include "platform/scene/time.h"
#include "platform/scene/world.h"

namespace engine {

// ---- project settings ----

namespace {

// Each string of an array; elements of another kind are logged and skipped.
template <class Fn>
void ForEachString(const Json& v, ReadContext& ctx, Fn&& fn) {
    if (!v.is_array()) {
        ctx.Error("expected an array of strings, " + DescribeJson(v));
        return;
    }
    for (size_t i = 0; i < v.size(); ++i) {
        // The scope adds the index to the field path while it lives, so errors logged inside fn
        // name the element too, as in 'tags[1]'.
        auto scope = ctx.EnterIndex(i);
        std::string text;
        if (FieldCodec<std::string>::Read(v[i], text, ctx))
            fn(text);
    }
}

void ReadScenes(const Json& v, ProjectSettings& s, ReadContext& ctx) {
    // A list in the file replaces the scenes already in the settings; a value of another kind
    // leaves them as they were.
    if (v.is_array())
        s.scenes.clear();
    ForEachString(v, ctx, [&](const std::string& name) {
        // The list was cleared above, so a name that is found again comes from this same array:
        // ["A", "A", "B"] logs the second A and leaves A, B.
        if (!IsSafeFileName(name))
            ctx.Error("'" + name + "' can't be a scene name");
        else if (s.SceneIndex(name) >= 0)
            ctx.Error("scene '" + name + "' is listed twice");
        else
            s.scenes.push_back(name);
    });
}

void ReadTags(const Json& v, ProjectSettings& s, ReadContext& ctx) {
    // Adds to the tags already defined and clears nothing, so the built-in ones stay.
    ForEachString(v, ctx, [&](const std::string& tag) {
        if (tag.empty())
            ctx.Error("a tag can't be empty");
        else
            s.AddTag(tag);
    });
}

void ReadLayers(const Json& v, ProjectSettings& s, ReadContext& ctx) {
    if (!v.is_object()) {
        ctx.Error("expected an object {\"8\": \"Name\"}, " + DescribeJson(v));
        return;
    }
    for (auto it = v.begin(); it != v.end(); ++it) {
        auto scope = ctx.Enter(it.key());
        const std::string& key = it.key();
        int index = -1;
        auto [end, ec] = std::from_chars(key.data(), key.data() + key.size(), index);
        // from_chars stops at the first character that doesn't fit, so the comparison with the end
        // is what refuses "8x". "x8" and numbers too large for an int already come back with an
        // error code.
        if (ec != std::errc() || end != key.data() + key.size() || index < 0 || index > 31) {
            ctx.Error("a layer number is 0..31, got '" + key + "'");
            continue;
        }
        std::string name;
        if (!FieldCodec<std::string>::Read(it.value(), name, ctx))
            continue;
        const int other = s.NameToLayer(name);
        // Giving a layer the name it already has passes, since other equals index. "UI" for layer
        // 8 fails, because layer 5 holds that name. An empty name skips the check.
        if (!name.empty() && other >= 0 && other != index) {
            ctx.Error("layer name '" + name + "' is already layer " + std::to_string(other));
            continue;
        }
        s.SetLayer(index, name);
    }
}

void ReadFixedStep(const Json& v, ProjectSettings& s, ReadContext& ctx) {
    // Read into a local first, so a step that can't be read or is out of range leaves the previous
    // one in place.
    float step = 0;
    if (!FieldCodec<float>::Read(v, step, ctx))
        return;
    if (!IsValidFixedStep(step)) {
        ctx.Error(FixedStepRangeError(step));
        return;
    }
    s.fixed_step = step;
}

// Turns a layer's name or number into its index. A negative result means that the error is already
// logged, so the caller only has to drop the entry.
int LayerOf(const Json& v, const ProjectSettings& s, ReadContext& ctx) {
    if (v.is_string()) {
        const int layer = s.NameToLayer(v.get<std::string>());
        if (layer < 0)
            ctx.Error("layer '" + v.get<std::string>() + "' is not defined");
        return layer;
    }
    int layer = -1;
    if (!FieldCodec<int>::Read(v, layer, ctx))
        return -1;
    if (layer < 0 || layer > 31) {
        ctx.Error("layer " + std::to_string(layer) + " is outside 0..31");
        return -1;
    }
    return layer;
}

void ReadCameraHiddenLayers(const Json& v, ProjectSettings& s, ReadContext& ctx) {
    if (!v.is_array()) {
        ctx.Error("expected an array of layers, " + DescribeJson(v));
        return;
    }
    for (size_t i = 0; i < v.size(); ++i) {
        auto scope = ctx.EnterIndex(i);
        const int layer = LayerOf(v[i], s, ctx);
        if (layer >= 0)
            s.camera_hidden_layers |= 1u << layer;
    }
}

void ReadCollisions(const Json& v, ProjectSettings& s, ReadContext& ctx) {
    if (!v.is_array()) {
        ctx.Error("expected an array of [layer, layer, collide], " + DescribeJson(v));
        return;
    }
    for (size_t i = 0; i < v.size(); ++i) {
        auto scope = ctx.EnterIndex(i);
        const Json& e = v[i];
        if (!e.is_array() || e.size() != 3 || !e[2].is_boolean()) {
            ctx.Error("expected [layer, layer, true or false], " + DescribeJson(e));
            continue;
        }
        // Both layers are looked up before either result is tested, so an entry with two bad
        // layers logs both.
        const int a = LayerOf(e[0], s, ctx);
        const int b = LayerOf(e[1], s, ctx);
        if (a >= 0 && b >= 0)
            s.SetLayersCollide(a, b, e[2].get<bool>());
    }
}

}  // namespace

bool LoadProjectSettings(const std::filesystem::path& file, ProjectSettings& settings,
                         std::string* error) {
    LogCapture capture;
    const std::string shown = file.string();
    std::string read_error;
    std::optional<Json> doc = ReadJsonFile(file, shown, &read_error);
    if (!doc) {
        Log::Error(read_error);
    } else if (!doc->is_object()) {
        Log::Error(shown + ": expected the project settings object, " + DescribeJson(*doc));
    } else {
        ReadContext ctx(shown, "project settings");
        // Layers before the collisions that name them.
        static constexpr std::pair<const char*,
                                   void (*)(const Json&, ProjectSettings&, ReadContext&)>
            kSections[] = {{"scenes", &ReadScenes},
                           {"tags", &ReadTags},
                           {"layers", &ReadLayers},
                           {"fixedStep", &ReadFixedStep},
                           {"layerCollisions", &ReadCollisions},
                           {"cameraHiddenLayers", &ReadCameraHiddenLayers}};
        for (const auto& [key, read] : kSections) {
            auto it = doc->find(key);
            if (it == doc->end())
                continue;
            auto scope = ctx.Enter(key);
            read(*it, settings, ctx);
        }
        // Sections that a layer above the runtime reads for itself.
        static constexpr const char* kLayerSections[] = {"ads", "quality"};
        for (auto it = doc->begin(); it != doc->end(); ++it) {
            bool known = false;
            for (const auto& section : kSections)
                known = known || it.key() == section.first;
            if (known)
                continue;
            if (std::find(std::begin(kLayerSections), std::end(kLayerSections), it.key()) !=
                std::end(kLayerSections)) {
                settings.sections[it.key()] = it->dump();
                continue;
            }
            auto scope = ctx.Enter(it.key());
            ctx.Error("no such setting");
        }
    }
    const std::vector<std::string> errors = capture.Lines(LogLevel::Error);
    if (error && !errors.empty())
        *error = errors.front();
    return errors.empty();
}

// ---- scenes ----

namespace {

// Carries the parsed document from Prepare to Build, with the file's path for error messages.
class JsonPreparedScene : public PreparedScene {
  public:
    JsonPreparedScene(std::string file, Json doc) : file(std::move(file)), doc(std::move(doc)) {}
    std::string file;
    Json doc;
};

}  // namespace

JsonSceneLoader::JsonSceneLoader(std::filesystem::path assets_root)
    : root_(std::move(assets_root)) {}

std::string JsonSceneLoader::ScenePath(const std::string& name) {
    return "scenes/" + name + ".json";
}

std::shared_ptr<PreparedScene> JsonSceneLoader::Prepare(const std::string& name,
                                                        std::string* error) {
    std::string why;
    auto fail = [&](std::string text) -> std::shared_ptr<PreparedScene> {
        if (error)
            *error = std::move(text);
        return nullptr;
    };
    // Comes before the name becomes part of a path, so "../project" doesn't reach the file system.
    if (!IsSafeFileName(name))
        return fail("'" + name + "' can't be a scene name");
    const std::string file = ScenePath(name);
    std::optional<Json> doc = ReadJsonFile(root_ / file, file, &why);
    if (!doc)
        return fail(why);
    if (!doc->is_object())
        return fail(file + ": expected {\"objects\": [..]}, " + DescribeJson(*doc));
    auto objects = doc->find("objects");
    // The end test has to come first, here and in the message below, because an end iterator must
    // not be dereferenced.
    if (objects == doc->end() || !objects->is_array())
        return fail(file + ": a scene needs \"objects\": an array of objects, " +
                    (objects == doc->end() ? std::string("got none") : DescribeJson(*objects)));
    return std::make_shared<JsonPreparedScene>(file, std::move(*doc));
}

bool JsonSceneLoader::Build(PreparedScene& prepared, World& world,
                            std::vector<GameObject*>* created, std::string* error) {
    auto* scene = dynamic_cast<JsonPreparedScene*>(&prepared);
    if (!scene) {
        if (error)
            *error = "the scene was not prepared by the JSON loader";
        return false;
    }
    // An unknown key is logged but doesn't stop the build.
    for (auto it = scene->doc.begin(); it != scene->doc.end(); ++it)
        if (it.key() != "objects")
            Log::Error(scene->file + ": no such key in a scene: '" + it.key() + "'");

    ObjectBuilder builder(world, scene->file);
    try {
        // Prepare has made sure that this key exists and holds an array; on a document without it,
        // this operator[] would insert a null.
        const Json& objects = scene->doc["objects"];
        for (size_t i = 0; i < objects.size(); ++i)
            builder.Build(objects[i], nullptr, "objects[" + std::to_string(i) + "]");
        // Waits until the loop is done, because a reference may point to an object further down
        // the file.
        builder.ResolveReferences();
    } catch (const std::exception& e) {
        // An exception gives up the whole scene: the objects made so far are destroyed and the
        // caller's list is left unwritten.
        builder.DestroyCreated();
        if (error)
            *error = scene->file + ": building failed: " + e.what();
        return false;
    }
    if (created)
        *created = builder.created();
    return true;
}

}  // namespace engine

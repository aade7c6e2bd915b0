#include "platform/data/scene_loader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "platform/core/file_test_support.h"
#include "platform/core/log.h"
#include "platform/data/testing.h"
#include "platform/data/type_registry.h"
#include "platform/scene/game_object.h"
#include "platform/scene/world.h"

namespace engine {
namespace {

using Lines = std::vector<std::string>;

// One list for the whole process, built on first use. Probes append to it as their callbacks run,
// so the order of its lines is the order of the calls.
Lines& Journal() {
    static Lines journal;
    return journal;
}

// Has no callbacks, so it can be the target of references without adding lines to the journal.
class SceneMarker : public Component {
  public:
    int n = 0;
    static void Fields(TypeBuilder<SceneMarker>& t) { t.Field("n", &SceneMarker::n); }
};
ENGINE_REGISTER_COMPONENT(SceneMarker);

// Records its callbacks and offers Ref fields of several types, so one component can try the
// different forms of reference. The defaults matter: tests read "probe" and the empty refs to see
// that a value which failed to load left its field alone.
class SceneProbe : public Component {
  public:
    std::string label = "probe";
    int value = 0;
    Ref<GameObject> other;
    Ref<Transform> anchor;
    Ref<SceneProbe> peer;
    Ref<SceneMarker> marker;
    Ref<SceneMarker> second;
    Ref<SceneMarker> byId;
    Ref<GameObject> ownerOfMarker;
    Ref<Object> anything;
    std::vector<Ref<GameObject>> list;
    Ref<GameObject> early;

    void Awake() override {
        // The other object's name is added only when the ref is set, so the line "dash.Awake
        // other=Truck" shows that references were resolved before Awake ran.
        Journal().push_back(label + ".Awake" + (other ? " other=" + other->name() : ""));
    }
    void OnEnable() override { Journal().push_back(label + ".OnEnable"); }

    static void Fields(TypeBuilder<SceneProbe>& t) {
        t.Field("label", &SceneProbe::label);
        t.Field("value", &SceneProbe::value);
        t.Field("other", &SceneProbe::other);
        t.Field("anchor", &SceneProbe::anchor);
        t.Field("peer", &SceneProbe::peer);
        t.Field("marker", &SceneProbe::marker);
        t.Field("second", &SceneProbe::second);
        t.Field("byId", &SceneProbe::byId);
        t.Field("ownerOfMarker", &SceneProbe::ownerOfMarker);
        t.Field("anything", &SceneProbe::anything);
        t.Field("list", &SceneProbe::list);
        t.Field("early", &SceneProbe::early);
    }
};
ENGINE_REGISTER_COMPONENT(SceneProbe);

// A registered type that is not a component. It draws the error for an asset listed among
// components, and names the type in the data file that is nested too deep.
class SceneTestAsset : public Object {};
ENGINE_REGISTER_ASSET(SceneTestAsset);

// OnePerObject returns true, so a second one on the same object has to be refused. The number n
// tells which of the two was kept.
class SoleMarker : public Component {
  public:
    int n = 0;
    bool OnePerObject() const override { return true; }
    static void Fields(TypeBuilder<SoleMarker>& t) { t.Field("n", &SoleMarker::n); }
};
ENGINE_REGISTER_COMPONENT(SoleMarker);

TestEngineOptions TestAssets() {
    return {TestEngine::DefaultAssetsRoot() / "test", "project.json"};
}

// True when a single error line contains all the fragments; fragments spread over two lines don't
// count. With no fragments any error line matches, but an empty log still gives false.
bool ErrorWith(const LogCapture& log, const std::vector<std::string>& fragments) {
    for (const std::string& line : log.Lines(LogLevel::Error)) {
        bool all = true;
        for (const auto& f : fragments)
            all = all && line.find(f) != std::string::npos;
        if (all)
            return true;
    }
    return false;
}

std::string AllErrors(const LogCapture& log) {
    std::string out;
    for (const auto& line : log.Lines(LogLevel::Error))
        out += line + "\n";
    return out;
}

// Returns the first match in the order of LiveObjects, or null when there is none. Inactive
// objects are found as well, which the checks on "Hidden" and "Deep" depend on.
GameObject* Named(World& w, std::string_view name) {
    for (GameObject* o : w.LiveObjects())
        if (o->name() == name)
            return o;
    return nullptr;
}

class SceneLoaderTest : public ::testing::Test {
  protected:
    // The journal outlives a single test, so lines left by an earlier one have to go first.
    void SetUp() override { Journal().clear(); }
    // Hands over the lines so far and leaves the journal empty, so the next call shows only what
    // happened in between.
    Lines Take() { return std::exchange(Journal(), {}); }
    TestEngine test{TestAssets()};
};

TEST_F(SceneLoaderTest, BuildCreatesEveryObjectInDataOrderAndRunsNoCallback) {
    std::string error;
    auto prepared = test.loader().Prepare("Layout", &error);
    ASSERT_TRUE(prepared) << error;
    std::vector<GameObject*> created;
    ASSERT_TRUE(test.loader().Build(*prepared, test.world(), &created, &error)) << error;
    Lines names;
    for (GameObject* o : created)
        names.push_back(o->name());
    // A parent comes before its children and a whole branch before the next root. "GameObject" is
    // the name an entry gets when it gives none.
    EXPECT_EQ(names, (Lines{"World", "Truck", "Hidden", "Deep", "Kept", "GameObject"}));
    EXPECT_TRUE(Take().empty()) << "fields are set but no callback runs before creation";

    test.world().RunCreation(created);
    // Both Awakes of the truck run before its one OnEnable: the second probe is disabled, so it
    // gets Awake alone. Nothing comes from Hidden or Deep, which are not active in the hierarchy.
    EXPECT_EQ(Take(), (Lines{"world.Awake", "world.OnEnable", "truck.a.Awake", "truck.b.Awake",
                             "truck.a.OnEnable", "kept.Awake", "kept.OnEnable"}));
}

TEST_F(SceneLoaderTest, ObjectsGetTheirPoseTagLayerAndActivation) {
    ASSERT_TRUE(test.LoadScene("Layout"));
    World& w = test.world();
    EXPECT_EQ(w.ActiveScene().name, "Layout");
    GameObject* world = Named(w, "World");
    GameObject* truck = Named(w, "Truck");
    GameObject* hidden = Named(w, "Hidden");
    GameObject* deep = Named(w, "Deep");
    GameObject* kept = Named(w, "Kept");
    ASSERT_TRUE(world && truck && hidden && deep && kept);

    EXPECT_EQ(truck->transform()->parent(), world->transform());
    EXPECT_EQ(deep->transform()->parent(), hidden->transform());
    EXPECT_EQ(world->transform()->ChildCount(), 2u);
    EXPECT_EQ(truck->transform()->LocalPosition(), Vector3(1, 2, 3));
    EXPECT_LT(math::Angle(truck->transform()->LocalRotation(), math::Euler(0, 90, 0)), 0.01f);
    EXPECT_EQ(truck->transform()->LocalScale(), Vector3(2, 2, 2));
    EXPECT_TRUE(truck->CompareTag("Truck"));
    EXPECT_EQ(world->tag(), "Untagged");
    EXPECT_EQ(truck->layer(), 8);
    EXPECT_EQ(hidden->layer(), 9);
    EXPECT_EQ(world->layer(), 0);

    EXPECT_FALSE(hidden->ActiveSelf());
    EXPECT_TRUE(deep->ActiveSelf());
    EXPECT_FALSE(deep->ActiveInHierarchy());
    auto probes = truck->GetComponents<SceneProbe>();
    ASSERT_EQ(probes.size(), 2u);
    EXPECT_TRUE(probes[0]->enabled());
    EXPECT_FALSE(probes[1]->enabled());

    EXPECT_EQ(kept->scene(), &w.KeptScene());
    EXPECT_EQ(world->scene(), &w.ActiveScene());
    EXPECT_EQ(w.ActiveScene().objects.size(), 5u);

    Take();
    hidden->SetActive(true);
    EXPECT_EQ(Take(), (Lines{"hidden.Awake", "hidden.OnEnable", "deep.Awake", "deep.OnEnable"}));
}

TEST_F(SceneLoaderTest, ReferencesResolveToTheObjectsOfTheScene) {
    ASSERT_TRUE(test.LoadScene("Refs"));
    World& w = test.world();
    GameObject* dash = Named(w, "Dash");
    GameObject* truck = Named(w, "Truck");
    GameObject* wheel = Named(w, "Wheel");
    GameObject* late = Named(w, "Late");
    ASSERT_TRUE(dash && truck && wheel && late);
    auto* p = dash->GetComponent<SceneProbe>();
    ASSERT_NE(p, nullptr);
    // Two markers on one object tell the lookups apart: by type the first is found, by component
    // id the second.
    auto markers = truck->GetComponents<SceneMarker>();
    ASSERT_EQ(markers.size(), 2u);

    EXPECT_EQ(p->other.get(), truck);
    EXPECT_EQ(p->anchor.get(), wheel->transform()) << "a transform field gets the transform";
    EXPECT_EQ(p->peer.get(), truck->GetComponent<SceneProbe>());
    EXPECT_EQ(p->marker.get(), markers[0]) << "the first component of the type";
    EXPECT_EQ(p->second.get(), markers[0]) << "the first component named by type";
    EXPECT_EQ(p->byId.get(), markers[1]) << "a component by its own id";
    EXPECT_EQ(p->ownerOfMarker.get(), truck) << "a component id names its object too";
    EXPECT_EQ(p->anything.get(), wheel);
    EXPECT_EQ(p->early.get(), late) << "references may point forward";
    ASSERT_EQ(p->list.size(), 4u);
    EXPECT_EQ(p->list[0].get(), truck);
    // An element that refers to nothing keeps its place, so the list has 4 entries and the later
    // ones don't move up.
    EXPECT_FALSE(p->list[1]);
    EXPECT_EQ(p->list[2].get(), dash);
    EXPECT_EQ(p->list[3].get(), wheel);

    EXPECT_EQ(Journal().front(), "dash.Awake other=Truck")
        << "references are resolved before Awake";
}

TEST_F(SceneLoaderTest, ErrorsNameTheFileTheObjectAndTheFieldAndTheRestLoads) {
    LogCapture log;
    Log::SetTerminalOutput(false);
    const bool loaded = test.LoadScene("Errors");
    Log::SetTerminalOutput(true);
    EXPECT_TRUE(loaded);
    const std::vector<Lines> expected = {
        {"object 'Broken'", "field 'tag'", "tag 'Nonexistent' is not defined"},
        {"object 'Broken'", "field 'layer'", "layer 'NoSuchLayer' is not defined"},
        {"object 'Broken'", "field 'colour'", "no such field in an object"},
        {"object 'Broken'", "field 'components[0]'", "unknown component type 'NoSuchComponent'"},
        {"object 'Broken'", "field 'components[1]'", "the Transform is built in"},
        {"object 'Broken'", "field 'components[2]'",
         "'SceneTestAsset' is an asset type, not a component"},
        {"object 'Broken'", "component SceneProbe, field 'label'", "expected a string, got 5"},
        {"object 'Broken'", "component SceneProbe, field 'valeu'", "no such field in SceneProbe"},
        {"object 'Broken'", "component SceneProbe, field 'other'",
         "no object or component has the id 'ghost'"},
        {"object 'Broken'", "component SceneProbe, field 'marker'",
         "object 'Plain' (id 'plain') has no SceneMarker"},
        {"object 'Broken'", "field 'components[4]'", "a component needs \"type\""},
        {"object 'Broken'", "component SceneMarker, field 'colour'", "no such key in a component"},
        {"object 'Broken'", "field 'components[6]'", "expected a component"},
        {"object 'Child'", "field 'dontDestroyOnLoad'", "only root objects"},
        {"object 'Broken', children[1]", "expected an object"},
        {"object 'Twin'", "field 'id'", "id 'broken' is used twice"},
        {"object 'Twin'", "field 'position'", "expected 3 numbers"},
        {"object 'Plain'", "field 'layer'", "layer 40 is outside 0..31"},
        {"no such key in a scene: 'extra'"},
    };
    for (Lines fragments : expected) {
        fragments.push_back("scenes/Errors.json: ");
        EXPECT_TRUE(ErrorWith(log, fragments))
            << fragments[0] << " / " << fragments.back() << "\nlogged:\n"
            << AllErrors(log);
    }
    EXPECT_EQ(log.Count(LogLevel::Error), expected.size()) << AllErrors(log);

    World& w = test.world();
    GameObject* broken = Named(w, "Broken");
    ASSERT_NE(broken, nullptr);
    EXPECT_EQ(broken->tag(), "Untagged");
    EXPECT_EQ(broken->components().size(), 3u) << "transform, SceneProbe, SceneMarker";
    auto* p = broken->GetComponent<SceneProbe>();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->value, 3) << "good fields are still set";
    EXPECT_EQ(p->label, "probe");
    EXPECT_FALSE(p->other);
    EXPECT_FALSE(p->marker);
    EXPECT_NE(broken->GetComponent<SceneMarker>(), nullptr);
    GameObject* child = Named(w, "Child");
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->scene(), &w.ActiveScene());
    EXPECT_EQ(Named(w, "Twin")->transform()->LocalPosition(), Vector3(0, 0, 0));
    EXPECT_EQ(Named(w, "Plain")->layer(), 0);
}

TEST_F(SceneLoaderTest, AMissingOrDamagedSceneIsRefusedWithItsFile) {
    const struct {
        const char* scene;
        Lines fragments;
    } cases[] = {
        {"Missing", {"scenes/Missing.json", "can't be read"}},
        {"Damaged", {"scenes/Damaged.json", "not valid JSON", "parse error"}},
        {"NoObjects", {"scenes/NoObjects.json", "a scene needs \"objects\"", "got none"}},
        {"../project", {"'../project' can't be a scene name"}},
        {"", {"'' can't be a scene name"}},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(test.loader().Prepare(c.scene, &error)) << c.scene;
        for (const auto& f : c.fragments)
            EXPECT_NE(error.find(f), std::string::npos) << error;
    }

    ASSERT_TRUE(test.LoadScene("Layout"));
    LogCapture log;
    Log::SetTerminalOutput(false);
    EXPECT_FALSE(test.LoadScene("Damaged"));
    EXPECT_FALSE(test.LoadScene("NotInTheBuild"));
    Log::SetTerminalOutput(true);
    EXPECT_TRUE(ErrorWith(log, {"Damaged", "scenes/Damaged.json", "not valid JSON"}));
    EXPECT_EQ(test.world().ActiveScene().name, "Layout") << "a failed load keeps the scene";
    EXPECT_NE(Named(test.world(), "World"), nullptr);
}

// A folder of assets made by a test.
class TempAssets {
  public:
    const std::filesystem::path& root() const { return folder_.path(); }
    void Write(const std::string& file, const std::string& text) const {
        // An ofstream doesn't create folders, so the parent folder has to exist before the file is
        // opened. It is no error when the folder is already there.
        std::filesystem::create_directories((root() / file).parent_path());
        // The temporary stream is closed at the end of the statement, so the text is written out
        // before a reader opens the file.
        std::ofstream(root() / file) << text;
    }

  private:
    engine::testing::TempFolder folder_;
};

// Prepares and builds a scene, the terminal quiet; false with *error when either fails.
bool BuildQuietly(TestEngine& test, const std::string& scene, std::string* error) {
    Log::SetTerminalOutput(false);
    std::vector<GameObject*> created;
    auto prepared = test.loader().Prepare(scene, error);
    // When Prepare fails, Build is skipped and *error keeps Prepare's reason. RunCreation is not
    // called here, so a test sees the fields as loaded, before any Awake.
    const bool built = prepared && test.loader().Build(*prepared, test.world(), &created, error);
    Log::SetTerminalOutput(true);
    return built;
}

TEST(SceneLoaderOnePerObjectTest, ASecondOfAOnePerObjectTypeIsRefusedWithItsFileAndObject) {
    TempAssets assets;
    // The marker between the two SoleMarkers shows that the refusal doesn't end the list early or
    // depend on the two being neighbours. The object "Other" shows that the limit counts per
    // object and not per scene.
    assets.Write("scenes/Twice.json", R"({"objects": [
        {"name": "Panel", "components": [{"type": "SoleMarker", "fields": {"n": 1}},
                                         {"type": "SceneMarker"},
                                         {"type": "SoleMarker", "fields": {"n": 2}}]},
        {"name": "Other", "components": [{"type": "SoleMarker", "fields": {"n": 3}}]}]})");
    TestEngine test({assets.root(), {}});
    LogCapture log;
    std::string error;
    ASSERT_TRUE(BuildQuietly(test, "Twice", &error)) << error;
    EXPECT_TRUE(ErrorWith(log, {"scenes/Twice.json: object 'Panel', field 'components[2]'",
                                "'Panel' already has a SoleMarker (one per object)"}))
        << AllErrors(log);
    EXPECT_EQ(log.Count(LogLevel::Error), 1u) << AllErrors(log);
    GameObject* panel = Named(test.world(), "Panel");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->GetComponents<SoleMarker>().size(), 1u);
    EXPECT_EQ(panel->GetComponent<SoleMarker>()->n, 1) << "the first one stays as it was";
    EXPECT_NE(panel->GetComponent<SceneMarker>(), nullptr);
    EXPECT_EQ(Named(test.world(), "Other")->GetComponent<SoleMarker>()->n, 3);
}

TEST(ReaderDepthTest, EveryReaderRefusesAFileNestedPastTheLimit) {
    // 100000 levels are a hundred times the limit of 1000. The brackets are balanced, so depth is
    // the only reason left to refuse the text.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    TempAssets assets;
    // In the project, template and data files the nested value sits inside an outer object; the
    // scene file is nothing but the nesting.
    assets.Write("project.json", R"({"scenes": ["Deep"], "tags": )" + deep + "}");
    assets.Write("scenes/Deep.json", deep);
    assets.Write("templates/Deep.json", R"({"name": "T", "children": )" + deep + "}");
    assets.Write("data/Deep.json", R"({"type": "SceneTestAsset", "fields": )" + deep + "}");
    const std::string too_deep = "arrays and objects nested deeper than 1000 levels";

    ProjectSettings settings;
    std::string error;
    LogCapture log;
    Log::SetTerminalOutput(false);
    EXPECT_FALSE(LoadProjectSettings(assets.root() / "project.json", settings, &error));
    EXPECT_NE(error.find("project.json: not valid JSON: " + too_deep), std::string::npos) << error;

    // The engine is given no project file, since the one in this folder is among the files that
    // can't be read.
    TestEngine test({assets.root(), {}});
    EXPECT_FALSE(test.loader().Prepare("Deep", &error));
    EXPECT_NE(error.find("scenes/Deep.json: not valid JSON: " + too_deep), std::string::npos)
        << error;
    // These two calls take no error string, so their messages are looked for in the captured log
    // further down.
    EXPECT_FALSE(test.assets().LoadTemplate("templates/Deep.json"));
    EXPECT_FALSE(test.assets().LoadAsset("data/Deep.json"));
    Log::SetTerminalOutput(true);
    EXPECT_TRUE(ErrorWith(log, {"templates/Deep.json: not valid JSON: " + too_deep}))
        << AllErrors(log);
    EXPECT_TRUE(ErrorWith(log, {"data/Deep.json: not valid JSON: " + too_deep})) << AllErrors(log);
}

TEST(ReaderDepthTest, ADeepValueOfTheWrongKindIsDescribedBriefly) {
    // 900 levels plus the 6 objects and arrays around them make 906, which stays under the limit
    // of 1000. The file therefore parses and the value gets as far as the label's string codec.
    const std::string deep = std::string(900, '[') + std::string(900, ']');
    TempAssets assets;
    assets.Write("scenes/Deep.json", std::string(R"({"objects": [{"name": "A", "components": [)") +
                                         R"({"type": "SceneProbe", "fields": {"label": )" + deep +
                                         "}}]}]}");
    TestEngine test({assets.root(), {}});
    LogCapture log;
    std::string error;
    ASSERT_TRUE(BuildQuietly(test, "Deep", &error)) << error;
    // The message gives the kind and size of the outermost array, which has one element, and
    // leaves out the levels within.
    EXPECT_TRUE(ErrorWith(log, {"scenes/Deep.json: object 'A', component SceneProbe, field "
                                "'label': expected a string, got an array of 1"}))
        << AllErrors(log);
}

// ---- project settings ----

std::filesystem::path WriteTemp(const std::string& name, const std::string& text) {
    // Test files share one folder here, so a name used again overwrites the earlier file. Each
    // case therefore needs a name of its own.
    std::filesystem::path file = std::filesystem::path(::testing::TempDir()) / name;
    std::ofstream(file) << text;
    return file;
}

TEST(ProjectSettingsFileTest, FillsScenesTagsLayersStepAndCollisions) {
    ProjectSettings s;
    std::string error;
    ASSERT_TRUE(
        LoadProjectSettings(TestEngine::DefaultAssetsRoot() / "test/project.json", s, &error))
        << error;
    EXPECT_EQ(s.scenes.front(), "Layout");
    // Indexes count from 0 in the order of the file: Layout is 0 and Refs is 1.
    EXPECT_EQ(s.SceneIndex("Refs"), 1);
    EXPECT_TRUE(s.IsTagDefined("Truck"));
    EXPECT_TRUE(s.IsTagDefined("Player")) << "built-in tags stay";
    EXPECT_EQ(s.NameToLayer("MinimapIcon"), 8);
    EXPECT_EQ(s.NameToLayer("Wheels"), 9);
    EXPECT_EQ(s.NameToLayer("UI"), 5);
    EXPECT_FLOAT_EQ(s.fixed_step, 0.025f);
    // A pair has no direction, so 8 with 0 and 0 with 8 must give the same answer. A layer can
    // also be kept from touching itself, as 9 is, while 8 with 8 and 0 with 9 show that other
    // pairs of these layers still collide.
    EXPECT_FALSE(s.LayersCollide(8, 0));
    EXPECT_FALSE(s.LayersCollide(0, 8));
    EXPECT_FALSE(s.LayersCollide(9, 9));
    EXPECT_TRUE(s.LayersCollide(8, 8));
    EXPECT_TRUE(s.LayersCollide(0, 9));

    // Reads the same project through an engine, to see that the step also arrives in its time
    // settings.
    TestEngine test(TestAssets());
    EXPECT_FLOAT_EQ(test.engine().time().fixed_delta_time, 0.025f);
    EXPECT_EQ(test.project().SceneIndex("Bindings"), 6);
}

TEST(ProjectSettingsFileTest, BadSettingsAreNamedAndSkipped) {
    const struct {
        const char* text;
        Lines fragments;
    } cases[] = {
        {R"({"scenes": "Garage"})", {"field 'scenes'", "expected an array of strings"}},
        {R"({"tags": ["A", 3]})", {"field 'tags[1]'", "expected a string, got 3"}},
        {R"({"scenes": ["A", "A"]})", {"field 'scenes[1]'", "'A' is listed twice"}},
        {R"({"scenes": ["b/c"]})", {"field 'scenes[0]'", "'b/c' can't be a scene name"}},
        {R"({"tags": [""]})", {"field 'tags[0]'", "a tag can't be empty"}},
        {R"({"layers": {"32": "X"}})", {"field 'layers.32'", "0..31, got '32'"}},
        {R"({"layers": {"x8": "X"}})", {"field 'layers.x8'", "0..31"}},
        {R"({"layers": {"8": 5}})", {"field 'layers.8'", "expected a string"}},
        {R"({"layers": {"8": "UI"}})", {"field 'layers.8'", "'UI' is already layer 5"}},
        {R"({"fixedStep": 0})", {"field 'fixedStep'", "between 0.001 and 0.1 seconds, got 0"}},
        {R"({"fixedStep": 1e-30})", {"field 'fixedStep'", "got 1e-30"}},
        {R"({"fixedStep": 0.0001})", {"field 'fixedStep'", "got 0.0001"}},
        {R"({"fixedStep": 0.5})", {"field 'fixedStep'", "got 0.5"}},
        {R"({"fixedStep": -0.02})", {"field 'fixedStep'", "got -0.02"}},
        {R"({"fixedStep": "fast"})", {"field 'fixedStep'", "expected a number"}},
        {R"({"layerCollisions": [["Nope", "Default", false]]})",
         {"field 'layerCollisions[0]'", "layer 'Nope' is not defined"}},
        {R"({"layerCollisions": [["Default", "Default"]]})",
         {"field 'layerCollisions[0]'", "expected [layer, layer, true or false]"}},
        {R"({"cameraHiddenLayers": "UI"})", {"field 'cameraHiddenLayers'", "an array of layers"}},
        {R"({"cameraHiddenLayers": ["UI", "Nope"]})",
         {"field 'cameraHiddenLayers[1]'", "layer 'Nope' is not defined"}},
        {R"({"fixedstep": 0.01})", {"field 'fixedstep'", "no such setting"}},
        {"[1]", {"expected the project settings object"}},
        {"{\"scenes\": [", {"not valid JSON"}},
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string name = "project_" + std::to_string(n++) + ".json";
        const auto file = WriteTemp(name, c.text);
        ProjectSettings s;
        std::string error;
        LogCapture log;
        Log::SetTerminalOutput(false);
        EXPECT_FALSE(LoadProjectSettings(file, s, &error)) << c.text;
        Log::SetTerminalOutput(true);
        EXPECT_NE(error.find(name), std::string::npos) << error;
        for (const auto& f : c.fragments)
            EXPECT_NE(error.find(f), std::string::npos) << error;
        EXPECT_EQ(log.Count(LogLevel::Error), 1u) << c.text;
        EXPECT_FLOAT_EQ(s.fixed_step, 0.02f) << c.text;
        EXPECT_EQ(s.NameToLayer("UI"), 5);
    }

    ProjectSettings s;
    std::string error;
    Log::SetTerminalOutput(false);
    EXPECT_FALSE(LoadProjectSettings(WriteTemp("project_mixed.json",
                                               R"({"scenes": ["A", "A", "B"], "fixedStep": 0.01,
                                                   "tags": ["Truck", 3]})"),
                                     s, &error));
    EXPECT_FALSE(
        LoadProjectSettings(std::filesystem::path(::testing::TempDir()) / "none.json", s, &error));
    Log::SetTerminalOutput(true);
    EXPECT_NE(error.find("none.json: the file can't be read"), std::string::npos) << error;
    EXPECT_EQ(s.scenes, (Lines{"A", "B"})) << "the good settings still apply";
    EXPECT_FLOAT_EQ(s.fixed_step, 0.01f);
    EXPECT_TRUE(s.IsTagDefined("Truck")) << "good elements of a list still apply";
}

}  // namespace
}  // namespace engine

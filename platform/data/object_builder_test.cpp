#include "platform/data/object_builder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/core/log.h"
#include "platform/data/template.h"
#include "platform/data/testing.h"
#include "platform/data/type_registry.h"
#include "platform/scene/game_object.h"
#include "platform/scene/world.h"

namespace engine {
namespace {

using Lines = std::vector<std::string>;

// The function-local static outlives a single test, so entries stay until SetUp clears them or
// Take moves them out.
Lines& Journal() {
    static Lines journal;
    return journal;
}

// Carries one field for each kind of value the tests follow through instancing: plain values,
// references to an object, a Transform and a component, and a list of references. Awake records
// the label as it stands at that moment, so the journal shows both the callback order and whether
// overrides were applied before callbacks ran.
class InstanceProbe : public Component {
  public:
    // The defaults here and on value are asserted on: a label override of the wrong type must
    // leave "probe", and probes no override reaches must still hold 0.
    std::string label = "probe";
    int value = 0;
    Ref<GameObject> self;
    Ref<Transform> wheel;
    Ref<InstanceProbe> peer;
    // Compared as a whole vector, so the order of the references counts as well as their targets.
    std::vector<Ref<GameObject>> parts;

    void Awake() override { Journal().push_back(label); }

    // These strings are the keys that component data and overrides use, and error messages quote
    // them. A misspelt key such as 'valeu' is reported, not ignored.
    static void Fields(TypeBuilder<InstanceProbe>& t) {
        t.Field("label", &InstanceProbe::label);
        t.Field("value", &InstanceProbe::value);
        t.Field("self", &InstanceProbe::self);
        t.Field("wheel", &InstanceProbe::wheel);
        t.Field("peer", &InstanceProbe::peer);
        t.Field("parts", &InstanceProbe::parts);
    }
};
ENGINE_REGISTER_COMPONENT(InstanceProbe);

// A second registered type, which lets an override name a known component that the target object
// lacks. That error differs from the one for an unknown type name.
class InstanceMarker : public Component {
  public:
    int n = 0;
    static void Fields(TypeBuilder<InstanceMarker>& t) { t.Field("n", &InstanceMarker::n); }
};
ENGINE_REGISTER_COMPONENT(InstanceMarker);

// Takes the first live object of that name without a parent, so a nested object sharing the name
// doesn't match. Gives nullptr when there is none, which tests also use to prove that an object
// was left out.
GameObject* Root(World& w, std::string_view name) {
    for (GameObject* o : w.LiveObjects())
        if (o->name() == name && !o->transform()->parent())
            return o;
    return nullptr;
}

// Accepts a null object and passes the null on, so lookups can be chained and checked once at the
// end.
GameObject* Child(GameObject* go, std::string_view path) {
    Transform* t = go ? go->transform()->Find(path) : nullptr;
    return t ? t->gameObject() : nullptr;
}

// An empty path means the object itself. A missing object gives nullptr, but callers mostly
// dereference the result directly, so a wrong path there crashes the test instead of failing one
// expectation.
InstanceProbe* Probe(GameObject* go, std::string_view path = {}) {
    GameObject* at = path.empty() ? go : Child(go, path);
    return at ? at->GetComponent<InstanceProbe>() : nullptr;
}

std::string AllErrors(const LogCapture& log) {
    std::string out;
    for (const auto& line : log.Lines(LogLevel::Error))
        out += line + "\n";
    return out;
}

class TemplateInstanceTest : public ::testing::Test {
  protected:
    // Without this, labels from a test that never calls Take would show up in the next one run in
    // the same process.
    void SetUp() override { Journal().clear(); }
    // Leaves an empty journal behind, so a second call returns only what was recorded since the
    // first.
    Lines Take() { return std::exchange(Journal(), {}); }
    // Loads a scene that should load without errors.
    void Load(const std::string& scene) {
        // Must exist before the load to catch its errors. A failed ASSERT below returns from this
        // helper only; the calling test carries on.
        LogCapture log;
        ASSERT_TRUE(test.LoadScene(scene));
        ASSERT_EQ(log.Count(LogLevel::Error), 0u) << AllErrors(log);
    }
    // GoogleTest builds a new fixture object for each test, so every test gets its own engine and
    // world.
    TestEngine test{{TestEngine::DefaultAssetsRoot() / "test", "project.json"}};
};

TEST_F(TemplateInstanceTest, AnInstanceTakesItsNameSettingsAndPoseFromTheEntryOverTheTemplate) {
    Load("Instances");
    const struct {
        const char* name;
        Vector3 position;
        float yaw;
        Vector3 scale;
        const char* tag;
        int layer;
        bool active;
    } cases[] = {
        {"Player Rig", {5, 0, 0}, 45, {2, 2, 2}, "Truck", 8, true},
        {"Rig", {1, 2, 3}, 45, {2, 2, 2}, "Truck", 0, true},
        {"Parked", {1, 2, 3}, 90, {1, 1, 1}, "Untagged", 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject* go = Root(test.world(), c.name);
        ASSERT_NE(go, nullptr);
        Transform* t = go->transform();
        EXPECT_EQ(t->LocalPosition(), c.position);
        EXPECT_LT(math::Angle(t->LocalRotation(), math::Euler(0, c.yaw, 0)), 0.01f);
        EXPECT_EQ(t->LocalScale(), c.scale);
        EXPECT_EQ(go->tag(), c.tag);
        EXPECT_EQ(go->layer(), c.layer);
        EXPECT_EQ(go->ActiveSelf(), c.active);
        EXPECT_EQ(Child(go, "Body/Wheel")->transform()->LocalPosition(), Vector3(0, -1, 0));
        EXPECT_FALSE(Child(go, "Lamp")->ActiveSelf());
        EXPECT_EQ(go->scene(), &test.world().ActiveScene());
    }
    EXPECT_EQ(Root(test.world(), "Rig (Clone)"), nullptr);
}

TEST_F(TemplateInstanceTest, EachInstanceRefersToItsOwnPartsAndTheSceneToItsRoot) {
    Load("Instances");
    GameObject* player = Root(test.world(), "Player Rig");
    GameObject* other = Root(test.world(), "Rig");
    GameObject* parked = Root(test.world(), "Parked");
    ASSERT_TRUE(player && other && parked);
    for (GameObject* rig : {other, parked}) {
        SCOPED_TRACE(rig->name());
        GameObject* wheel = Child(rig, "Body/Wheel");
        ASSERT_NE(wheel, nullptr);
        EXPECT_EQ(Probe(rig)->self.get(), rig);
        EXPECT_EQ(Probe(rig)->wheel.get(), wheel->transform());
        EXPECT_EQ(Probe(rig)->parts, (std::vector<Ref<GameObject>>{wheel, Child(rig, "Lamp")}));
        EXPECT_EQ(Probe(rig, "Body")->peer.get(), Probe(wheel));
        EXPECT_EQ(Probe(wheel)->self.get(), rig);
    }
    EXPECT_EQ(Probe(player, "Body/Wheel")->self.get(), player);

    auto* before = Probe(Root(test.world(), "Before"));
    EXPECT_EQ(before->self.get(), player) << "the entry's id names the instance root";
    EXPECT_EQ(before->peer.get(), Probe(player)) << "and a component of it";
    EXPECT_EQ(Probe(Root(test.world(), "After"))->self.get(), other);

    GameObject* trailer = Child(player, "Trailer");
    ASSERT_NE(trailer, nullptr) << "extra children go under the instance root";
    EXPECT_EQ(player->transform()->ChildCount(), 3u);
    EXPECT_EQ(player->transform()->GetChild(2), trailer->transform());
    EXPECT_EQ(Probe(trailer)->self.get(), player);
}

TEST_F(TemplateInstanceTest, OverridesReplaceTheTemplateValuesOfTheFirstComponentOfTheType) {
    Load("Instances");
    GameObject* player = Root(test.world(), "Player Rig");
    ASSERT_NE(player, nullptr);
    auto* rig = Probe(player);
    EXPECT_EQ(rig->label, "player");
    EXPECT_EQ(rig->value, 1);
    EXPECT_EQ(rig->self.get(), player) << "fields not overridden keep the template's";
    EXPECT_FALSE(rig->wheel) << "an override to none is not undone by the template's reference";
    EXPECT_EQ(rig->parts, (std::vector<Ref<GameObject>>{Root(test.world(), "Before")}));

    auto* wheel = Probe(player, "Body/Wheel");
    EXPECT_EQ(wheel->label, "player.wheel");
    EXPECT_EQ(wheel->peer.get(), Probe(Root(test.world(), "Before")))
        << "override references resolve in the scene";

    // Body holds two probes. The override names only a type and must reach the first, which ends
    // with value 3, while the second keeps 0.
    auto bodies = Child(player, "Body")->GetComponents<InstanceProbe>();
    ASSERT_EQ(bodies.size(), 2u);
    EXPECT_EQ(bodies[0]->value, 3) << "the later override of the same field wins";
    EXPECT_EQ(bodies[0]->label, "body");
    EXPECT_EQ(bodies[1]->value, 0);
    EXPECT_EQ(Probe(Root(test.world(), "Rig"))->label, "rig") << "other instances are untouched";
}

TEST_F(TemplateInstanceTest, CallbacksRunInDataOrderWithEachInstanceWhereItsEntryStands) {
    Load("Instances");
    // Depth-first order: a rig, then its Body with two probes, then the wheel, with the entry's
    // extra Trailer after the template's children. Parked is inactive, so it adds nothing yet.
    EXPECT_EQ(Take(), (Lines{"before", "player", "body", "body.b", "player.wheel", "trailer", "rig",
                             "body", "body.b", "wheel", "after"}));
    // Activating the root runs the Awake calls held back until now, in the same order as for the
    // other rigs. Lamp is inactive itself and still adds no line.
    Root(test.world(), "Parked")->SetActive(true);
    EXPECT_EQ(Take(), (Lines{"rig", "body", "body.b", "wheel"}));
}

TEST_F(TemplateInstanceTest, InstancesNestAndTheOutermostOverrideWins) {
    Load("NestedInstances");
    GameObject* convoy = Root(test.world(), "Convoy");
    ASSERT_NE(convoy, nullptr);
    GameObject* lead = Child(convoy, "Lead");
    GameObject* tail = Child(convoy, "Tail");
    ASSERT_TRUE(lead && tail);
    EXPECT_EQ(Probe(convoy)->self.get(), lead);
    EXPECT_EQ(Probe(lead)->wheel.get(), Child(lead, "Body/Wheel")->transform());
    EXPECT_EQ(Probe(tail)->wheel.get(), Child(tail, "Body/Wheel")->transform());
    EXPECT_EQ(tail->transform()->LocalPosition(), Vector3(0, 0, -10));
    EXPECT_EQ(Probe(lead, "Body/Wheel")->label, "lead.wheel") << "the template's own override";
    EXPECT_EQ(Probe(lead, "Body/Wheel")->value, 6) << "the scene's override over the template's";
    EXPECT_EQ(Probe(tail, "Body/Wheel")->value, 0);

    GameObject* big = Root(test.world(), "Big Rig");
    ASSERT_NE(big, nullptr) << "a variant is named by its own root entry";
    EXPECT_EQ(big->transform()->LocalScale(), Vector3(3, 3, 3));
    EXPECT_EQ(big->transform()->LocalPosition(), Vector3(1, 2, 3));
    EXPECT_EQ(Probe(big)->label, "big");
    EXPECT_EQ(Probe(big)->value, 9);
    EXPECT_EQ(Probe(big)->self.get(), big);
    EXPECT_EQ(big->scene(), &test.world().KeptScene());
    EXPECT_EQ(Child(big, "Body/Wheel")->scene(), &test.world().KeptScene());

    GameObject* copy =
        InstantiateUnder(test.assets().LoadTemplate("templates/Convoy.json"), nullptr);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->name(), "Convoy (Clone)");
    EXPECT_NE(Child(copy, "Lead"), nullptr) << "only the outer root is a clone";
    EXPECT_EQ(Probe(copy)->self.get(), Child(copy, "Lead"));
    EXPECT_EQ(Probe(copy, "Lead/Body/Wheel")->value, 5);
}

TEST_F(TemplateInstanceTest, BadEntriesAndOverridesAreNamedAndTheRestLoads) {
    LogCapture log;
    Log::SetTerminalOutput(false);
    const bool loaded = test.LoadScene("InstanceErrors");
    Log::SetTerminalOutput(true);
    EXPECT_TRUE(loaded);
    const std::string bad = "scenes/InstanceErrors.json: object 'Bad Rig', ";
    const std::string over = bad + "override '', component InstanceProbe, field ";
    const Lines expected = {
        bad + "field 'components': a template instance lists no components",
        bad + "field 'colour': no such field in a template instance",
        bad + "field 'overrides[0]': the instance has no object at path 'Body/Nope'",
        bad + "field 'overrides[1]': object 'Lamp' (path 'Lamp') has no InstanceMarker",
        bad + "field 'overrides[2].component': unknown component type 'NoSuchType'",
        over + "'valeu': no such field in InstanceProbe",
        over + "'label': expected a string, got 5",
        bad + "field 'overrides[4]': an override needs \"fields\"",
        bad + "field 'overrides[5].path': expected a path of child names",
        bad + "field 'overrides[6]': expected an override",
        bad +
            "override 'Body', component InstanceProbe, field 'peer': "
            "no object or component has the id 'wheel'",
        bad + "field 'overrides[8].colour': no such key in an override",
        "scenes/InstanceErrors.json: object 'Ghost', field 'template': template "
        "'templates/Nope.json' could not be loaded; the object is left out",
        "templates/Nope.json: the file can't be read",
        "scenes/InstanceErrors.json: object 'Outside', field 'template': '../outside.json' "
        "leaves the assets folder; the object is left out",
        "scenes/InstanceErrors.json: objects[3], field 'template': expected a template path, "
        "got 5",
        "scenes/InstanceErrors.json: object 'Watcher', component InstanceProbe, field 'self': "
        "no object or component has the id 'ghost'",
    };
    for (const std::string& line : expected)
        EXPECT_TRUE(log.HasContaining(LogLevel::Error, line)) << line << "\nlogged:\n"
                                                              << AllErrors(log);
    EXPECT_EQ(log.Count(LogLevel::Error), expected.size()) << AllErrors(log);

    GameObject* rig = Root(test.world(), "Bad Rig");
    ASSERT_NE(rig, nullptr);
    EXPECT_EQ(Probe(rig)->value, 4) << "good fields of an override are still set";
    EXPECT_EQ(Probe(rig)->label, "probe") << "a field an override fails to set keeps its default";
    EXPECT_EQ(Probe(rig, "Lamp")->value, 9);
    EXPECT_FALSE(Probe(rig, "Body")->peer) << "template ids are not seen from the scene";
    EXPECT_EQ(Probe(Root(test.world(), "Watcher"))->peer.get(), Probe(rig));
    for (const char* gone : {"Ghost", "Lost", "Outside"})
        EXPECT_EQ(Root(test.world(), gone), nullptr) << gone << ": a missing template skips it";
    EXPECT_EQ(test.world().ActiveScene().objects.size(), 5u) << "the rig's four and Watcher";
}

TEST_F(TemplateInstanceTest, ATemplateThatIncludesItselfIsRefused) {
    const struct {
        const char* file;
        const char* nested;  // the path to the last object built below the root
        std::string error;
    } cases[] = {
        {"templates/Self.json", "Inner",
         "templates/Self.json: object 'Again', field 'template': template 'templates/Self.json' "
         "includes itself (templates/Self.json -> templates/Self.json); the object is left out"},
        {"templates/LoopA.json", "LoopB",
         "templates/LoopB.json: object 'LoopB', children[0], field 'template': template "
         "'templates/LoopA.json' includes itself (templates/LoopA.json -> templates/LoopB.json "
         "-> templates/LoopA.json)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        LogCapture log;
        Log::SetTerminalOutput(false);
        GameObject* copy = InstantiateUnder(test.assets().LoadTemplate(c.file), nullptr);
        Log::SetTerminalOutput(true);
        ASSERT_NE(copy, nullptr);
        EXPECT_TRUE(log.HasContaining(LogLevel::Error, c.error)) << AllErrors(log);
        EXPECT_EQ(log.Count(LogLevel::Error), 1u) << AllErrors(log);
        ASSERT_EQ(copy->transform()->ChildCount(), 1u);
        GameObject* nested = Child(copy, c.nested);
        ASSERT_NE(nested, nullptr);
        EXPECT_EQ(nested->transform()->ChildCount(), 0u);
    }
}

TEST(TemplateInstanceDepthTest, TemplatesNestedTooDeepStopWithAnError) {
    const std::filesystem::path root =
        std::filesystem::path(::testing::TempDir()) / "instance_chain_assets";
    std::filesystem::create_directories(root / "templates");
    for (int i = 0; i < 20; ++i)
        std::ofstream(root / ("templates/T" + std::to_string(i) + ".json"))
            << R"({"name": "T)" << i << R"(", "children": [{"template": "templates/T)" << i + 1
            << R"(.json"}]})";

    TestEngine test({root, {}});
    LogCapture log;
    Log::SetTerminalOutput(false);
    GameObject* top = InstantiateUnder(test.assets().LoadTemplate("templates/T0.json"), nullptr);
    Log::SetTerminalOutput(true);
    ASSERT_NE(top, nullptr);
    EXPECT_TRUE(log.HasContaining(LogLevel::Error,
                                  "templates/T15.json: object 'T15', children[0], field "
                                  "'template': templates are nested more than 15 deep"))
        << AllErrors(log);
    EXPECT_EQ(log.Count(LogLevel::Error), 1u) << AllErrors(log);
    EXPECT_EQ(test.world().ObjectCount(), 16u);
}

}  // namespace
}  // namespace engine

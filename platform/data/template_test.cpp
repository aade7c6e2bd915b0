#include "platform/data/template.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/core/log.h"
#include "platform/data/testing.h"
#include "platform/data/type_registry.h"
#include "platform/scene/game_object.h"
#include "platform/scene/world.h"

namespace engine {
namespace {

using Lines = std::vector<std::string>;

// One journal serves the whole process, because the components that write to it are created by the
// engine and have no link to the test. It therefore outlives a single test, and SetUp has to clear
// it.
Lines& Journal() {
    static Lines journal;
    return journal;
}

class TemplateSkin : public Object {
  public:
    int shade = 0;
    static void Fields(TypeBuilder<TemplateSkin>& t) { t.Field("shade", &TemplateSkin::shade); }
};
ENGINE_REGISTER_ASSET(TemplateSkin);

// Carries one reference of each kind that a copy has to rewire or share: an object, a transform, a
// component and an asset. Its label tells apart the probes of one tree in the journal.
class TemplateProbe : public Component {
  public:
    std::string label = "probe";
    Ref<GameObject> self;
    Ref<Transform> wheel;
    Ref<TemplateProbe> wheelProbe;
    Ref<TemplateSkin> skin;

    void Awake() override {
        // The name is added only when self has resolved, so a line such as "body.Awake self=Truck
        // (Clone)" proves that renaming and reference resolving both came before Awake.
        Journal().push_back(label + ".Awake" + (self ? " self=" + self->name() : ""));
    }
    void OnEnable() override { Journal().push_back(label + ".OnEnable"); }

    static void Fields(TypeBuilder<TemplateProbe>& t) {
        t.Field("label", &TemplateProbe::label);
        t.Field("self", &TemplateProbe::self);
        t.Field("wheel", &TemplateProbe::wheel);
        t.Field("wheelProbe", &TemplateProbe::wheelProbe);
        t.Field("skin", &TemplateProbe::skin);
    }
};
ENGINE_REGISTER_COMPONENT(TemplateProbe);

// Holds templates in its fields. The names tell the cases apart: a usable template, the spawner's
// own template, an asset of another type and a file that isn't there.
class TemplateSpawner : public Component {
  public:
    Ref<Template> prefab;
    Ref<Template> again;
    Ref<Template> wrong;
    Ref<Template> missing;
    static void Fields(TypeBuilder<TemplateSpawner>& t) {
        t.Field("prefab", &TemplateSpawner::prefab);
        t.Field("again", &TemplateSpawner::again);
        t.Field("wrong", &TemplateSpawner::wrong);
        t.Field("missing", &TemplateSpawner::missing);
    }
};
ENGINE_REGISTER_COMPONENT(TemplateSpawner);

bool Near(Vector3 a, Vector3 b) {
    // World positions under a turned parent come out of float arithmetic, so they are compared by
    // distance and not for exact equality.
    return glm::length(a - b) < 1e-4f;
}

class TemplateTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Journal().clear();
        truck = test.assets().LoadTemplate("templates/Truck.json");
        ASSERT_TRUE(truck);
    }
    // Hands over the lines and leaves the journal empty, so the next call returns only what
    // happened in between.
    Lines Take() { return std::exchange(Journal(), {}); }

    // Declared before truck on purpose: members are destroyed in reverse order, so the reference
    // is released while the engine and its asset database still exist. The relative project file
    // is looked up under the test assets root.
    TestEngine test{{TestEngine::DefaultAssetsRoot() / "test", "project.json"}};
    Ref<Template> truck;
};

TEST_F(TemplateTest, InstantiateNamesTheCopyAndRunsAwakeAndOnEnableInsideTheCall) {
    GameObject* copy = Instantiate(truck, Vector3(0, 0, 0), math::Identity());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(Take(), (Lines{"body.Awake self=Truck (Clone)", "body.OnEnable",
                             "wheel.Awake self=Truck (Clone)", "wheel.OnEnable"}));
    EXPECT_EQ(copy->name(), "Truck (Clone)");
    ASSERT_EQ(copy->transform()->ChildCount(), 2u);
    EXPECT_EQ(copy->transform()->GetChild(0)->gameObject()->name(), "Wheel");
    GameObject* spare = copy->transform()->GetChild(1)->gameObject();
    EXPECT_EQ(spare->name(), "Spare");
    EXPECT_FALSE(spare->ActiveSelf());
    EXPECT_TRUE(copy->CompareTag("Truck"));
    EXPECT_EQ(copy->scene(), &test.world().ActiveScene());

    spare->SetActive(true);
    EXPECT_EQ(Take(), (Lines{"spare.Awake", "spare.OnEnable"}));
    test.Step(1);
    EXPECT_EQ(truck->name(), "Truck") << "the template itself is not renamed";
}

TEST_F(TemplateTest, ReferencesInsideACopyPointAtThatCopyAndAssetsAreShared) {
    GameObject* a = InstantiateUnder(truck, nullptr);
    GameObject* b = InstantiateUnder(truck, nullptr);
    ASSERT_TRUE(a && b);
    ASSERT_NE(a, b);
    Ref<TemplateSkin> skin = test.assets().Load<TemplateSkin>("data/Skin.json");
    ASSERT_TRUE(skin);
    EXPECT_EQ(skin->shade, 3);
    // Two copies are needed here: with a single one, references that all led to the first copy
    // would go unnoticed.
    for (GameObject* copy : {a, b}) {
        auto* body = copy->GetComponent<TemplateProbe>();
        GameObject* wheel = copy->transform()->Find("Wheel")->gameObject();
        ASSERT_TRUE(body);
        EXPECT_EQ(body->self.get(), copy);
        EXPECT_EQ(body->wheel.get(), wheel->transform());
        EXPECT_EQ(body->wheelProbe.get(), wheel->GetComponent<TemplateProbe>());
        EXPECT_EQ(wheel->GetComponent<TemplateProbe>()->self.get(), copy);
        EXPECT_EQ(body->skin, skin);
    }
    // Two copies with three probes each (body, wheel and the inactive spare) make 6. A template
    // living in the world would raise the number.
    EXPECT_EQ(FindObjectsOfType<TemplateProbe>(true).size(), 6u)
        << "the template is not an object of the world";
}

TEST_F(TemplateTest, InstantiatePlacesTheRootInTheWorldAndKeepsTheTemplateScale) {
    GameObject* parent = GameObject::Create("Parent");
    parent->transform()->SetPosition(Vector3(10, 0, 0));
    parent->transform()->SetRotation(math::Euler(0, 90, 0));
    const Quaternion turn = math::Euler(0, 30, 0);
    GameObject* copy = Instantiate(truck, Vector3(5, 1, 0), turn, parent->transform());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->transform()->parent(), parent->transform());
    EXPECT_TRUE(Near(copy->transform()->position(), Vector3(5, 1, 0)));
    EXPECT_LT(math::Angle(copy->transform()->rotation(), turn), 0.01f);
    EXPECT_EQ(copy->transform()->LocalScale(), Vector3(2, 2, 2));
    EXPECT_EQ(copy->transform()->Find("Wheel")->LocalPosition(), Vector3(0, -1, 0));

    GameObject* under = InstantiateUnder(truck, parent->transform());
    ASSERT_NE(under, nullptr);
    EXPECT_EQ(under->transform()->parent(), parent->transform());
    EXPECT_EQ(under->transform()->LocalPosition(), Vector3(1, 2, 3));
    EXPECT_LT(math::Angle(under->transform()->LocalRotation(), math::Euler(0, 45, 0)), 0.01f);

    GameObject* root = InstantiateUnder(truck, nullptr);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->transform()->parent(), nullptr);
    EXPECT_EQ(root->transform()->position(), Vector3(1, 2, 3));
}

TEST_F(TemplateTest, AMissingTemplateOrParentGivesNullptrAndAnError) {
    LogCapture log;
    Log::SetTerminalOutput(false);
    EXPECT_EQ(Instantiate(Ref<Template>(), Vector3(0, 0, 0), math::Identity()), nullptr);
    EXPECT_EQ(InstantiateUnder(test.assets().LoadTemplate("templates/Nope.json"), nullptr),
              nullptr);
    GameObject* parent = GameObject::Create("Gone");
    Destroy(parent);
    // No frame runs between Destroy and this call, so the parent must be refused as soon as its
    // destruction is requested.
    EXPECT_EQ(InstantiateUnder(truck, parent->transform()), nullptr);
    Log::SetTerminalOutput(true);
    EXPECT_TRUE(log.HasContaining(LogLevel::Error, "Instantiate: the template is missing"));
    EXPECT_TRUE(log.HasContaining(LogLevel::Error, "templates/Nope.json: the file can't be read"));
    EXPECT_TRUE(log.HasContaining(LogLevel::Error,
                                  "Instantiate templates/Truck.json: the parent is destroyed"));
    // A refused call must leave no trace: no callback has run and no probe exists, not even an
    // inactive one.
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(FindObjectsOfType<TemplateProbe>(true).size(), 0u);
}

TEST_F(TemplateTest, AReferenceThatDoesNotResolveNamesTheTemplateAndTheObject) {
    LogCapture log;
    Log::SetTerminalOutput(false);
    GameObject* bad =
        InstantiateUnder(test.assets().LoadTemplate("templates/BadRef.json"), nullptr);
    Log::SetTerminalOutput(true);
    // An unknown id is not fatal: the object is still built and returned, with just that field
    // left empty.
    ASSERT_NE(bad, nullptr);
    EXPECT_EQ(bad->name(), "Bad (Clone)");
    EXPECT_FALSE(bad->GetComponent<TemplateProbe>()->self);
    EXPECT_TRUE(log.HasContaining(LogLevel::Error,
                                  "templates/BadRef.json: object 'Bad', component TemplateProbe, "
                                  "field 'self': no object or component has the id 'nowhere'"));
    // The Awake line has no " self=" part because the reference stayed null.
    EXPECT_EQ(Take(), (Lines{"bad.Awake", "bad.OnEnable"}));
}

TEST_F(TemplateTest, TemplateFieldsShareTheTemplateAndRefuseOtherAssets) {
    LogCapture log;
    Log::SetTerminalOutput(false);
    Ref<Template> spawner_tpl = test.assets().LoadTemplate("templates/Spawner.json");
    GameObject* spawner = InstantiateUnder(spawner_tpl, nullptr);
    Log::SetTerminalOutput(true);
    ASSERT_NE(spawner, nullptr);
    auto* s = spawner->GetComponent<TemplateSpawner>();
    EXPECT_EQ(s->prefab, test.assets().LoadTemplate("templates/Crate.json"));
    // The self-reference works because a field points at the shared template and builds nothing by
    // itself, so there is no endless nesting.
    EXPECT_EQ(s->again, spawner_tpl) << "a template may name itself";
    EXPECT_FALSE(s->wrong);
    EXPECT_FALSE(s->missing);
    const std::string where = "templates/Spawner.json: object 'Spawner', component TemplateSpawner";
    EXPECT_TRUE(log.HasContaining(
        LogLevel::Error,
        where + ", field 'wrong': 'data/Skin.json' holds a TemplateSkin, not a Template"));
    EXPECT_TRUE(log.HasContaining(
        LogLevel::Error, where + ", field 'missing': template 'templates/Nope.json' could not be"));
    EXPECT_TRUE(log.HasContaining(LogLevel::Error, "templates/Nope.json: the file can't be read"));
    // One error comes from the field with the wrong type. The missing file accounts for two: one
    // for the failed read and one for the field that wanted it.
    EXPECT_EQ(log.Count(LogLevel::Error), 3u);

    GameObject* crate = InstantiateUnder(s->prefab, spawner->transform());
    ASSERT_NE(crate, nullptr);
    EXPECT_EQ(crate->transform()->parent(), spawner->transform());
}

TEST(TemplateDepthTest, ADamagedFileNestedTooDeepStopsWithAnError) {
    const std::filesystem::path root = std::filesystem::path(::testing::TempDir()) / "deep_assets";
    std::filesystem::create_directories(root / "templates");
    std::string text;
    for (int i = 0; i < 300; ++i)
        text += R"({"name": "n", "children": [)";
    text += "{}";
    for (int i = 0; i < 300; ++i)
        text += "]}";
    std::ofstream(root / "templates/Deep.json") << text;

    TestEngine test({root, {}});
    LogCapture log;
    Log::SetTerminalOutput(false);
    GameObject* top = InstantiateUnder(test.assets().LoadTemplate("templates/Deep.json"), nullptr);
    Log::SetTerminalOutput(true);
    ASSERT_NE(top, nullptr);
    EXPECT_TRUE(log.HasContaining(LogLevel::Error,
                                  "templates/Deep.json: object 'n', children[0]: "
                                  "objects are nested more than 200 deep"));
    EXPECT_EQ(test.world().ObjectCount(), 201u);
}

TEST_F(TemplateTest, ATemplateOutlivedByItsDatabaseCanNoLongerBeInstantiated) {
    Ref<Template> gone;
    {
        // A second database local to this block, so that it can end while the fixture's engine and
        // world keep running.
        AssetDatabase own(TestEngine::DefaultAssetsRoot() / "test");
        gone = own.LoadTemplate("templates/Crate.json");
        ASSERT_TRUE(gone);
        GameObject* crate = InstantiateUnder(gone, nullptr);
        ASSERT_NE(crate, nullptr);
        EXPECT_EQ(crate->name(), "Crate (Clone)");
    }
    LogCapture log;
    Log::SetTerminalOutput(false);
    // The reference outlives its database but now yields null, so the call stops at the first
    // check and logs a single error.
    EXPECT_EQ(InstantiateUnder(gone, nullptr), nullptr);
    Log::SetTerminalOutput(true);
    EXPECT_EQ(log.Count(LogLevel::Error), 1u);
}

}  // namespace
}  // namespace engine

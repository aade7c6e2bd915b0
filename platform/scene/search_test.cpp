#include <gtest/gtest.h>

#include "platform/scene/engine.h"
#include "platform/scene/test_probe.h"

namespace engine {
namespace {

using testing::Probe;

struct Marker : Component {
    int id = 0;
};
// Not added to any object here, so a search for it must find nothing.
struct OtherMarker : Component {};

class SearchTest : public ::testing::Test {
  protected:
    // The id lets a test tell which marker a search returned.
    Marker* Add(GameObject* go, int id) {
        auto* m = go->AddComponent<Marker>();
        m->id = id;
        return m;
    }
    Engine engine;
};

TEST_F(SearchTest, SceneSearchesFollowListingOrderWithKeptObjectsFirst) {
    GameObject* a = GameObject::Create("a");
    GameObject* hidden = GameObject::Create("hidden");
    GameObject* kept = GameObject::Create("kept");
    Add(a, 1);
    Add(hidden, 2);
    Add(kept, 3);
    hidden->SetActive(false);
    DontDestroyOnLoad(kept);

    // Comparing ids checks in one step which markers were found and in what order.
    auto ids = [](const std::vector<Marker*>& ms) {
        std::vector<int> out;
        for (auto* m : ms)
            out.push_back(m->id);
        return out;
    };
    // The kept object was created last but is listed first: 3, then 1 and 2 in creation order. The
    // search without inactive objects only drops 2.
    EXPECT_EQ(ids(FindObjectsOfType<Marker>(true)), (std::vector<int>{3, 1, 2}));
    EXPECT_EQ(ids(FindObjectsOfType<Marker>(false)), (std::vector<int>{3, 1}));
    EXPECT_EQ(FindFirstObjectOfType<Marker>(false)->id, 3);
    EXPECT_EQ(FindFirstObjectOfType<OtherMarker>(true), nullptr);
}

TEST_F(SearchTest, TagsAndLayersFromTheProjectAndUndefinedNamesFindNothing) {
    GameObject* truck = GameObject::Create("truck");
    GameObject* inactive = GameObject::Create("inactive");
    inactive->SetTag("Player");
    inactive->SetActive(false);
    EXPECT_TRUE(truck->SetTag("Player"));
    EXPECT_EQ(FindWithTag("Player"), truck);
    EXPECT_TRUE(truck->CompareTag("Player"));
    EXPECT_FALSE(truck->SetTag("NoSuchTag"));
    EXPECT_EQ(truck->tag(), "Player");
    EXPECT_FALSE(truck->CompareTag("NoSuchTag"));
    EXPECT_EQ(FindWithTag("NoSuchTag"), nullptr);
    EXPECT_EQ(engine.project().NameToLayer("NoSuchLayer"), -1);
    EXPECT_EQ(engine.project().NameToLayer("UI"), 5);
}

TEST_F(SearchTest, HierarchySearchesSeeInactiveObjectsOnlyWhenAsked) {
    GameObject* root = GameObject::Create("root");
    GameObject* off = engine.world().CreateObject("off", root->transform());
    GameObject* deep = engine.world().CreateObject("deep", off->transform());
    GameObject* on = engine.world().CreateObject("on", root->transform());
    Add(deep, 1);
    Add(on, 2);
    off->SetActive(false);
    // Marker 1 sits on deep, under the inactive off, which is the first child. Including inactive
    // objects finds it first; leaving them out passes over that branch and reaches on with marker
    // 2.
    EXPECT_EQ(root->GetComponentInChildren<Marker>(true)->id, 1);
    EXPECT_EQ(root->GetComponentInChildren<Marker>(false)->id, 2);
    EXPECT_EQ(root->GetComponentsInChildren<Marker>(true).size(), 2u);
    // The upward search starts at the object itself, so deep finds its own marker.
    EXPECT_EQ(deep->GetComponentInParent<Marker>(true)->id, 1);
    Add(root, 0);
    // Both on and root now carry a marker, and the nearer one wins.
    EXPECT_EQ(on->GetComponentInParent<Marker>()->id, 2);
    EXPECT_EQ(deep->GetComponentInParent<Marker>(false)->id, 0) << "inactive levels are skipped";
    root->SetActive(false);
    // Switching root off makes on inactive in the hierarchy too, so no marker is left to find.
    EXPECT_EQ(root->GetComponentInChildren<Marker>(false), nullptr);
}

TEST_F(SearchTest, ChildPathsAndDeepFindIncludeInactiveChildren) {
    GameObject* root = GameObject::Create("Truck");
    GameObject* body = engine.world().CreateObject("Body", root->transform());
    GameObject* anchor = engine.world().CreateObject("InteriorAnchor", body->transform());
    GameObject* second = engine.world().CreateObject("InteriorAnchor", root->transform());
    body->SetActive(false);
    EXPECT_EQ(root->transform()->Find("Body/InteriorAnchor"), anchor->transform());
    // A plain name matches direct children only, so the anchor deeper under Body is not
    // considered.
    EXPECT_EQ(root->transform()->Find("InteriorAnchor"), second->transform());
    EXPECT_EQ(root->transform()->FindDeep("InteriorAnchor"), anchor->transform())
        << "depth first: the first child's subtree comes before the second child";
    EXPECT_EQ(root->transform()->Find(""), nullptr);
    EXPECT_EQ(root->transform()->Find("Body/Missing"), nullptr);
    // Names are compared with case.
    EXPECT_EQ(root->transform()->FindDeep("interioranchor"), nullptr);
}

TEST_F(SearchTest, SetParentKeepsWorldPoseOrLocalValues) {
    GameObject* parent = GameObject::Create("parent");
    parent->transform()->SetPosition({10, 0, 0});
    parent->transform()->SetRotation(math::Euler(0, 90, 0));
    GameObject* child = GameObject::Create("child");
    child->transform()->SetPosition({0, 0, 5});
    child->transform()->SetParent(parent->transform(), true);
    Vector3 p = child->transform()->position();
    EXPECT_NEAR(p.x, 0, 1e-4);
    EXPECT_NEAR(p.z, 5, 1e-4);

    GameObject* other = GameObject::Create("other");
    other->transform()->SetLocalPosition({0, 0, 1});
    other->transform()->SetParent(parent->transform(), false);
    p = other->transform()->position();
    EXPECT_NEAR(p.x, 11, 1e-4) << "yaw 90 turns forward to +x";
    EXPECT_NEAR(p.z, 0, 1e-4);
    EXPECT_FALSE(parent->transform()->SetParent(other->transform())) << "no cycles";
}

TEST_F(SearchTest, ParentingUnderAnInactiveObjectDisablesTheChild) {
    Probe::Journal().clear();
    GameObject* off = GameObject::Create("off");
    off->SetActive(false);
    GameObject* child = GameObject::Create("child");
    auto p = std::make_unique<Probe>();
    p->label = "C";
    child->AddComponent(std::move(p));
    child->transform()->SetParent(off->transform());
    EXPECT_FALSE(child->ActiveInHierarchy());
    EXPECT_EQ(Probe::Journal(), (std::vector<std::string>{"C.Awake", "C.OnEnable", "C.OnDisable"}));
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

struct SpecialMarker : Marker {};
struct Tagged {
    virtual ~Tagged() = default;
};
struct TaggedMarker : Component, Tagged {};

// Lookups by type find what a cast of each live component in order would: derived types through
// their bases, other bases across, none of what is being destroyed, and what was added after a
// lookup missed; past the first 64 components too.
TEST(ComponentLookup, FindsWhatACastOfEachLiveComponentFinds) {
    Engine engine;
    GameObject* go = GameObject::Create("go");
    EXPECT_EQ(go->GetComponent<Marker>(), nullptr);
    auto* special = go->AddComponent<SpecialMarker>();
    auto* plain = go->AddComponent<Marker>();
    auto* tagged = go->AddComponent<TaggedMarker>();
    EXPECT_EQ(go->GetComponent<Marker>(), special);
    EXPECT_EQ(go->GetComponent<SpecialMarker>(), special);
    EXPECT_EQ(go->GetComponents<Marker>(), (std::vector<Marker*>{special, plain}));
    EXPECT_EQ(go->GetComponent<Tagged>(), static_cast<Tagged*>(tagged));
    EXPECT_EQ(go->GetComponent<Component>(), go->transform());
    EXPECT_EQ(go->GetComponent<OtherMarker>(), nullptr);
    auto* other = go->AddComponent<OtherMarker>();
    EXPECT_EQ(go->GetComponent<OtherMarker>(), other);

    Destroy(special);
    EXPECT_EQ(go->GetComponent<Marker>(), plain);
    EXPECT_EQ(go->GetComponent<SpecialMarker>(), nullptr);
    engine.Frame(0.01f);  // frees it: the others move up the list
    EXPECT_EQ(go->GetComponent<Marker>(), plain);
    EXPECT_EQ(go->GetComponent<OtherMarker>(), other);
    EXPECT_EQ(go->GetComponentInParent<Tagged>(), static_cast<Tagged*>(tagged));

    GameObject* many = GameObject::Create("many");
    std::vector<Marker*> markers;
    for (int i = 0; i < 70; ++i)
        markers.push_back(many->AddComponent<Marker>());
    auto* last = many->AddComponent<OtherMarker>();
    EXPECT_EQ(many->GetComponents<Marker>(), markers);
    EXPECT_EQ(many->GetComponent<OtherMarker>(), last);
    Destroy(markers[0]);
    EXPECT_EQ(many->GetComponent<Marker>(), markers[1]);
}

}  // namespace
}  // namespace engine

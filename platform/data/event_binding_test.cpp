#include <gtest/gtest.h>

#include <sstream>

#include "platform/core/event.h"
#include "platform/core/log.h"
#include "platform/data/testing.h"
#include "platform/data/type_registry.h"
#include "platform/scene/game_object.h"
#include "platform/scene/world.h"

namespace engine {
namespace {

using Lines = std::vector<std::string>;

Lines& Journal() {
    static Lines journal;
    return journal;
}
void Note(const std::string& s) {
    Journal().push_back(s);
}

// Registers a method on a base class, to show that a listener on the derived component can name
// it.
class BindingTargetBase : public Component {
  public:
    void BasePing() { Note("BasePing"); }
    static void Fields(TypeBuilder<BindingTargetBase>& t) {
        t.Method("BasePing", &BindingTargetBase::BasePing);
    }
};

class BindingTarget : public BindingTargetBase {
  public:
    void Ping() { Note("Ping"); }
    void SetCount(int n) { Note("SetCount " + std::to_string(n)); }
    void SetLevel(float f) {
        // A stream prints 2 and 0.5 in short form, where std::to_string would give 2.000000 and
        // 0.500000.
        std::ostringstream s;
        s << "SetLevel " << f;
        Note(s.str());
    }
    void SetFlag(bool b) { Note(std::string("SetFlag ") + (b ? "true" : "false")); }
    void SetLabel(const std::string& s) { Note("SetLabel " + s); }
    // A listener may pass no object, so the empty reference is written as "none" instead of being
    // followed.
    void SetTarget(Ref<GameObject> go) { Note("SetTarget " + (go ? go->name() : "none")); }
    void SetTransform(Transform* t) {
        Note("SetTransform " + (t ? t->gameObject()->name() : std::string("none")));
    }
    void SetDrag(Vector2 v) {
        std::ostringstream s;
        s << "SetDrag " << v.x << "," << v.y;
        Note(s.str());
    }
    // Accepts whatever the event passes and notes its type. A constant from scene data can't be
    // given to it, which the error test checks.
    void Any(std::any a) {
        Note(std::string("Any ") + (a.type() == typeid(int)       ? "int"
                                    : a.type() == typeid(Vector2) ? "Vector2"
                                                                  : "other"));
    }
    // Two methods share one name, and the argument decides which of them a listener calls.
    void Set(int n) { Note("Set int " + std::to_string(n)); }
    void Set(std::string s) { Note("Set string " + s); }
    // A listener can name a method with a result; the journal shows that it ran and the result
    // goes nowhere.
    int Returns() {
        Note("Returns");
        return 7;
    }

    static void Fields(TypeBuilder<BindingTarget>& t) {
        // Without this BasePing could not be found by name on a BindingTarget.
        t.Inherit<BindingTargetBase>();
        t.Method("Ping", &BindingTarget::Ping);
        t.Method("SetCount", &BindingTarget::SetCount);
        t.Method("SetLevel", &BindingTarget::SetLevel);
        t.Method("SetFlag", &BindingTarget::SetFlag);
        t.Method("SetLabel", &BindingTarget::SetLabel);
        t.Method("SetTarget", &BindingTarget::SetTarget);
        t.Method("SetTransform", &BindingTarget::SetTransform);
        t.Method("SetDrag", &BindingTarget::SetDrag);
        t.Method("Any", &BindingTarget::Any);
        // The cast picks one overload, since the bare name would be ambiguous. Both are registered
        // under the same name.
        t.Method("Set", static_cast<void (BindingTarget::*)(int)>(&BindingTarget::Set));
        t.Method("Set", static_cast<void (BindingTarget::*)(std::string)>(&BindingTarget::Set));
        t.Method("Returns", &BindingTarget::Returns);
    }
};
ENGINE_REGISTER_COMPONENT(BindingTarget);

// An event inside a record inside a list, so binding has to reach below the component's own
// fields.
struct ButtonRow {
    std::string name;
    Event<> pressed;
    static void Fields(TypeBuilder<ButtonRow>& t) {
        t.Field("name", &ButtonRow::name);
        t.Field("pressed", &ButtonRow::pressed);
    }
};

class BindingSource : public Component {
  public:
    Event<> clicked;
    Event<int> changed;
    Event<float> moved;
    Event<bool> toggled;
    Event<const std::string&> typed;
    Event<Ref<GameObject>> picked;
    Event<Vector2> dragged;
    // Carries two arguments, more than "$event" can pass on, so a listener here has to do without
    // them.
    Event<int, int> resized;
    std::vector<ButtonRow> rows;

    static void Fields(TypeBuilder<BindingSource>& t) {
        t.Field("clicked", &BindingSource::clicked);
        t.Field("changed", &BindingSource::changed);
        t.Field("moved", &BindingSource::moved);
        t.Field("toggled", &BindingSource::toggled);
        t.Field("typed", &BindingSource::typed);
        t.Field("picked", &BindingSource::picked);
        t.Field("dragged", &BindingSource::dragged);
        t.Field("resized", &BindingSource::resized);
        t.Field("rows", &BindingSource::rows);
    }
};
ENGINE_REGISTER_COMPONENT(BindingSource);

// Returns the first live object with this name, or null, so names in the test scenes should be
// unique.
GameObject* Named(World& w, std::string_view name) {
    for (GameObject* o : w.LiveObjects())
        if (o->name() == name)
            return o;
    return nullptr;
}

class EventBindingTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Done before the scene loads, so a line from an earlier test can't be mistaken for one of
        // this test.
        Journal().clear();
        ASSERT_TRUE(test.LoadScene("Bindings"));
        panel = Named(test.world(), "Panel");
        receiver = Named(test.world(), "Receiver");
        GameObject* s = Named(test.world(), "Source");
        ASSERT_TRUE(panel && receiver && s);
        source = s->GetComponent<BindingSource>();
        ASSERT_NE(source, nullptr);
    }
    // Hands over the lines so far and leaves the journal empty, so that each check sees just the
    // calls since the last one.
    Lines Take() { return std::exchange(Journal(), {}); }

    // Owns the world in which the three objects below live; the pointers are not owned here.
    TestEngine test{{TestEngine::DefaultAssetsRoot() / "test", "project.json"}};
    GameObject* panel = nullptr;
    GameObject* receiver = nullptr;
    BindingSource* source = nullptr;
};

TEST_F(EventBindingTest, ListenersCallTheirMethodWithTheirConstantEvenOnADisabledTarget) {
    ASSERT_FALSE(receiver->GetComponent<BindingTarget>()->enabled());
    EXPECT_TRUE(panel->ActiveSelf());
    source->clicked.Invoke();
    EXPECT_EQ(Take(),
              (Lines{"Ping", "SetCount 5", "SetLevel 2", "SetLevel 0.5", "SetFlag true",
                     "SetLabel hello", "SetTarget Panel", "SetTarget none", "SetTransform Panel",
                     "Set int 3", "Set string three", "Returns", "BasePing"}));
    EXPECT_FALSE(panel->ActiveSelf()) << "an object target calls its SetActive";
    source->clicked.Invoke();
    EXPECT_EQ(Take().size(), 13u) << "listeners stay for every raise";
}

TEST_F(EventBindingTest, EventListenersPassTheEventsOwnArgument) {
    source->changed.Invoke(42);
    source->moved.Invoke(1.25f);
    source->toggled.Invoke(false);
    source->typed.Invoke("abc");
    source->picked.Invoke(Ref<GameObject>(panel));
    source->dragged.Invoke(Vector2(1, 2));
    source->resized.Invoke(3, 4);
    EXPECT_EQ(Take(),
              (Lines{"SetCount 42", "Any int", "SetLevel 1.25", "SetFlag false", "SetLabel abc",
                     "Set string abc", "SetTarget Panel", "SetDrag 1,2", "Any Vector2", "Ping"}));
}

TEST_F(EventBindingTest, EventsInsideListsOfRecordsAreBound) {
    ASSERT_EQ(source->rows.size(), 2u);
    // Raised in reverse order, so the journal shows that each row kept its own listener.
    source->rows[1].pressed.Invoke();
    source->rows[0].pressed.Invoke();
    EXPECT_EQ(Take(), (Lines{"SetLabel row1", "SetLabel row0"}));
}

TEST_F(EventBindingTest, RemovingAllListenersKeepsThoseFromSceneData) {
    const size_t from_data = source->clicked.PersistentListenerCount();
    EXPECT_EQ(from_data, 14u);
    source->clicked.AddListener([] { Note("code"); });
    source->clicked.Invoke();
    Lines calls = Take();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back(), "code") << "scene-data listeners run first";

    source->clicked.RemoveAllListeners();
    EXPECT_EQ(source->clicked.PersistentListenerCount(), from_data);
    EXPECT_EQ(source->clicked.CodeListenerCount(), 0u);
    source->clicked.Invoke();
    calls = Take();
    EXPECT_EQ(calls.size(), 13u);
    EXPECT_EQ(calls.front(), "Ping");
}

TEST_F(EventBindingTest, AListenerWhoseTargetIsDestroyedIsSkipped) {
    Destroy(receiver);
    source->clicked.Invoke();
    source->changed.Invoke(1);
    EXPECT_TRUE(Take().empty());
    EXPECT_FALSE(panel->ActiveSelf()) << "listeners on other targets still run";
}

TEST(EventBindingErrorsTest, AListenerThatDoesNotFitIsNamedAndLeftOut) {
    Journal().clear();
    TestEngine test{{TestEngine::DefaultAssetsRoot() / "test", "project.json"}};
    LogCapture log;
    Log::SetTerminalOutput(false);
    ASSERT_TRUE(test.LoadScene("BindingErrors"));
    Log::SetTerminalOutput(true);

    const struct {
        const char* field;
        const char* error;
    } cases[] = {
        {"clicked[0]", "method 'Ping' takes no argument, the listener gives 1"},
        {"clicked[1]", "method 'SetCount' takes an int, the listener gives 1.5"},
        {"clicked[2]", "method 'SetCount' takes an int and the listener gives no \"arg\""},
        {"clicked[3]", "method 'SetFlag' takes a bool, the listener gives \"yes\""},
        {"clicked[4]", "method 'SetTarget' takes a GameObject, the listener gives 3"},
        {"clicked[5]", "method 'SetDrag' takes a Vector2, which only \"$event\" can pass"},
        {"clicked[6]", "no component on object 'Receiver' has a method 'Nope'"},
        {"clicked[7]", "no object or component has the id 'missing'"},
        {"clicked[8]", "the event passes no argument for \"$event\""},
        {"clicked[9]", "expected a listener {\"target\": .., \"method\": .., \"arg\": ..}, got 5"},
        {"clicked[10]", "a listener needs \"method\""},
        {"clicked[11]", "unknown key 'args' in a listener"},
        {"clicked[12]", "a listener needs a \"target\""},
        {"clicked[13]", "object 'Receiver' (id 'recv') has no BindingSource"},
        {"clicked[14]", "BindingSource has no method 'Ping'"},
        {"clicked[15]", "no object or component has the id 'ghost'"},
        {"clicked[16]", "method 'SetActive' takes a bool, the listener gives \"no\""},
        {"clicked[17]", "method 'Set' takes an int, the listener gives true"},
        {"clicked[18]", "listener target: expected a reference"},
        {"clicked[19]", "2147483648 is out of range for int"},
        {"clicked[20]",
         "method 'Any' takes event data of any type, which only \"$event\" can pass"},
        {"changed[0]", "method 'SetLabel' takes a string, the event passes an int"},
        {"dragged[0]", "method 'SetCount' takes an int, the event passes a Vector2"},
        {"resized[0]", "the event passes 2 arguments"},
        {"typed", "expected an array of listeners, got 7"},
    };
    const Lines errors = log.Lines(LogLevel::Error);
    for (const auto& c : cases) {
        const std::string where = std::string("scenes/BindingErrors.json: object 'Source', ") +
                                  "component BindingSource, field '" + c.field + "': ";
        bool found = false;
        for (const auto& line : errors)
            found = found || (line.rfind(where, 0) == 0 && line.find(c.error) != std::string::npos);
        EXPECT_TRUE(found) << c.field << ": " << c.error;
    }
    EXPECT_EQ(errors.size(), std::size(cases));

    auto* source = Named(test.world(), "Source")->GetComponent<BindingSource>();
    for (size_t count :
         {source->clicked.PersistentListenerCount(), source->changed.PersistentListenerCount(),
          source->dragged.PersistentListenerCount(), source->resized.PersistentListenerCount(),
          source->typed.PersistentListenerCount()})
        EXPECT_EQ(count, 0u);
    source->clicked.Invoke();
    source->changed.Invoke(1);
    EXPECT_TRUE(Journal().empty());
}

}  // namespace
}  // namespace engine

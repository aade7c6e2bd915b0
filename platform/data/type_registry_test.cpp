#include "platform/data/type_registry.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <sstream>

#include "platform/core/log.h"
#include "platform/scene/game_object.h"

namespace engine {
namespace {

// The values are 0, 1 and 2, so a plain list of names can be matched by position: JSON 1 and
// "Drive" both mean Drive.
enum class DriveMode { Park, Drive, Reverse };
// Has no EnumNames specialization, so JSON must give a number: 2 reads as Two, while the string
// "Two" is refused.
enum class RawLevel { Zero, One, Two };
// The values are not positions in a list, so the name table has to pair each value with its name.
enum class Signal { Low = 10, High = 20 };

}  // namespace

// A specialization must sit in a namespace that encloses its template, so the unnamed namespace is
// closed around these two. They must also come before the Fields function that uses the enums.
template <>
struct EnumNames<DriveMode> {
    // The order must follow the enumerators, because an entry's index is the value it names. The
    // "known:" list in the error for an unknown name shows the same order.
    static constexpr std::array names = {"Park", "Drive", "Reverse"};
};
template <>
struct EnumNames<Signal> {
    static constexpr std::array names = {std::pair{Signal::Low, "Low"},
                                         std::pair{Signal::High, "High"}};
};

namespace {

// The defaults show through wherever JSON leaves a key out: {} reads as gear/1 and {"ratio": 2} as
// gear/2. Tests rely on both values.
struct GearRecord {
    std::string name = "gear";
    float ratio = 1;
    static void Fields(TypeBuilder<GearRecord>& t) {
        t.Field("name", &GearRecord::name);
        t.Field("ratio", &GearRecord::ratio);
    }
};

// One member for each kind of value the field codecs are tested with. A new kind needs a member, a
// Field line, an entry in Dump and cases in the tables below.
class FieldKindsProbe : public Component {
  public:
    bool flag = false;
    // Not zero, so a field that was skipped can be told from one that was read as zero.
    int count = 7;
    int64_t big = 5;
    uint8_t small = 3;
    float speed = 1.5f;
    double precise = 0.25;
    std::string label = "none";
    DriveMode mode = DriveMode::Park;
    RawLevel level = RawLevel::Zero;
    Signal signal = Signal::Low;
    Vector2 size{1, 2};
    Vector3 offset{0, 0, 0};
    Vector4 tint{1, 1, 1, 1};
    // The constructor takes w first, so this is the identity rotation, whereas JSON names the four
    // parts by key.
    Quaternion turn{1, 0, 0, 0};
    glm::ivec2 cell{0, 0};
    std::vector<int> counts;
    std::vector<bool> switches;
    std::vector<Vector3> points;
    GearRecord gear;
    std::vector<GearRecord> gears;
    std::optional<GearRecord> spare;
    std::unique_ptr<GearRecord> extra;
    std::vector<std::optional<GearRecord>> rows;
    std::optional<int> limit;
    // Has no Field line of its own; JSON reaches it only through the custom "kmh" key.
    float metres_per_second = 0;

    static void Fields(TypeBuilder<FieldKindsProbe>& t) {
        t.Field("flag", &FieldKindsProbe::flag);
        t.Field("count", &FieldKindsProbe::count);
        t.Field("big", &FieldKindsProbe::big);
        t.Field("small", &FieldKindsProbe::small);
        t.Field("speed", &FieldKindsProbe::speed);
        t.Field("precise", &FieldKindsProbe::precise);
        t.Field("label", &FieldKindsProbe::label);
        t.Field("mode", &FieldKindsProbe::mode);
        t.Field("level", &FieldKindsProbe::level);
        t.Field("signal", &FieldKindsProbe::signal);
        t.Field("size", &FieldKindsProbe::size);
        t.Field("offset", &FieldKindsProbe::offset);
        t.Field("tint", &FieldKindsProbe::tint);
        t.Field("turn", &FieldKindsProbe::turn);
        t.Field("cell", &FieldKindsProbe::cell);
        t.Field("counts", &FieldKindsProbe::counts);
        t.Field("switches", &FieldKindsProbe::switches);
        t.Field("points", &FieldKindsProbe::points);
        t.Field("gear", &FieldKindsProbe::gear);
        t.Field("gears", &FieldKindsProbe::gears);
        t.Field("spare", &FieldKindsProbe::spare);
        t.Field("extra", &FieldKindsProbe::extra);
        t.Field("rows", &FieldKindsProbe::rows);
        t.Field("limit", &FieldKindsProbe::limit);
        // A custom key converts while reading. The value goes into a local first, and the member
        // is assigned only if the codec succeeds, so a bad value leaves the speed alone. For
        // example 36 is stored as 36 / 3.6 = 10.
        t.Custom("kmh", [](FieldKindsProbe& p, const Json& j, ReadContext& ctx) {
            float kmh = 0;
            if (FieldCodec<float>::Read(j, kmh, ctx))
                p.metres_per_second = kmh / 3.6f;
        });
    }
};
// The component is found under its class name, while the record below is given a separate name,
// which is also the one that errors about its fields print.
ENGINE_REGISTER_COMPONENT(FieldKindsProbe);
ENGINE_REGISTER_RECORD(GearRecord, "Test.GearRecord");

// Has no registration macro. It reaches the registry only as a base of FuelGauge, and the
// duplicate test depends on a lookup by this class finding nothing.
class BaseGauge : public Component {
  public:
    float needle = 0;
    static void Fields(TypeBuilder<BaseGauge>& t) { t.Field("needle", &BaseGauge::needle); }
};
class FuelGauge : public BaseGauge {
  public:
    int tanks = 1;
    static void Fields(TypeBuilder<FuelGauge>& t) {
        // Brings the base's fields into this table, so "needle" and "tanks" can be read from one
        // JSON object.
        t.Inherit<BaseGauge>();
        t.Field("tanks", &FuelGauge::tanks);
    }
};
ENGINE_REGISTER_COMPONENT(FuelGauge);

// Short text form used by the checks. Default stream formatting drops trailing zeros, so a ratio
// of 1 gives "gear/1" and 3.5 gives "gear/3.5".
std::string Gear(const GearRecord& g) {
    std::ostringstream s;
    s << g.name << "/" << g.ratio;
    return s.str();
}

// Every field as text, to tell whether a read changed anything.
std::string Dump(const FieldKindsProbe& p) {
    std::ostringstream s;
    // The casts are needed: a uint8_t would be streamed as a character, and scoped enums have no
    // stream output of their own.
    s << p.flag << "|" << p.count << "|" << p.big << "|" << int(p.small) << "|" << p.speed << "|"
      << p.precise << "|" << p.label << "|" << int(p.mode) << "|" << int(p.level) << "|"
      << int(p.signal) << "|" << p.size.x << "," << p.size.y << "|" << p.offset.x << ","
      << p.offset.y << "," << p.offset.z << "|" << p.tint.x << "," << p.tint.w << "|" << p.turn.w
      << "," << p.turn.x << "," << p.turn.y << "," << p.turn.z << "|" << p.cell.x << "," << p.cell.y
      << "|";
    for (int c : p.counts)
        s << c << ",";
    s << "|";
    for (bool b : p.switches)
        s << b << ",";
    s << "|" << p.points.size() << "|" << Gear(p.gear) << "|";
    for (const auto& g : p.gears)
        s << Gear(g) << ",";
    // Empty optionals and pointers print "-", which keeps them apart from a present record with
    // default values, printed as "gear/1".
    s << "|" << (p.spare ? Gear(*p.spare) : "-") << "|" << (p.extra ? Gear(*p.extra) : "-") << "|";
    for (const auto& r : p.rows)
        s << (r ? Gear(*r) : "-") << ",";
    s << "|" << (p.limit ? std::to_string(*p.limit) : "-") << "|" << p.metres_per_second;
    return s.str();
}

// Only a label here, as the JSON comes from strings in the tests. Errors are expected to repeat it
// so that a reader can find the source of a bad value.
const std::string kFile = "test/kinds.json";

void Read(FieldKindsProbe& p, const std::string& fields) {
    ReadContext ctx(kFile, "object 'Dash'");
    ctx.SetType("component FieldKindsProbe");
    const TypeInfo* info = TypeRegistry::Find("FieldKindsProbe");
    ASSERT_NE(info, nullptr);
    info->table->ReadFields(info->instance_of(&p), Json::parse(fields), ctx, info->name);
}

// True if a single Error line contains all the fragments, in any order. Fragments spread over
// several lines do not count, so a match proves that one message carries the whole context.
bool ErrorWith(const LogCapture& log, const std::vector<std::string>& fragments) {
    for (const std::string& line : log.Lines(LogLevel::Error)) {
        bool all = true;
        // Once a fragment is missing, all stays false for the rest of this line.
        for (const auto& f : fragments)
            all = all && line.find(f) != std::string::npos;
        if (all)
            return true;
    }
    return false;
}

TEST(TypeRegistryTest, FindsRegisteredTypesByNameAndByClass) {
    const TypeInfo* probe = TypeRegistry::Find("FieldKindsProbe");
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(probe->kind, TypeKind::Component);
    EXPECT_EQ(TypeRegistry::FindFor(typeid(FieldKindsProbe)), probe);
    EXPECT_NE(probe->FindField("speed"), nullptr);
    EXPECT_EQ(probe->FindField("Speed"), nullptr) << "field names match exactly";

    const TypeInfo* gear = TypeRegistry::Find("Test.GearRecord");
    ASSERT_NE(gear, nullptr);
    EXPECT_EQ(gear->kind, TypeKind::Record);
    // The factory is a callable that is empty for records, so code that creates objects by type
    // must test it or the kind before calling.
    EXPECT_FALSE(gear->factory) << "records are not made on their own";
    // Labels do not depend on the registry alone: Transform gets one here, although
    // Find("Transform") returns null at the end of this test.
    EXPECT_EQ(TypeLabel<GearRecord>(), "Test.GearRecord");
    EXPECT_EQ(TypeLabel<Transform>(), "Transform");
    EXPECT_EQ(TypeLabel<Vector3>(), "Vector3");

    // Goes from a name to a live object and back again: the factory's result must really be the
    // probe class, and NameOf must return the name it was registered under.
    auto made = probe->factory();
    ASSERT_NE(dynamic_cast<FieldKindsProbe*>(made.get()), nullptr);
    EXPECT_EQ(TypeRegistry::NameOf(*made), "FieldKindsProbe");

    for (const char* unknown : {"", "fieldkindsprobe", "Nope", "Transform"})
        EXPECT_EQ(TypeRegistry::Find(unknown), nullptr) << unknown;
}

// Tries each clash separately: first a known class under a new name, then a new class under a
// taken name. Both must return false and log one error.
TEST(TypeRegistryTest, RefusesANameOrAClassRegisteredTwice) {
    LogCapture log;
    Log::SetTerminalOutput(false);
    EXPECT_FALSE(TypeRegistry::Instance().Add(MakeComponentType<FieldKindsProbe>("AnotherName")));
    EXPECT_FALSE(TypeRegistry::Instance().Add(MakeComponentType<BaseGauge>("FieldKindsProbe")));
    Log::SetTerminalOutput(true);
    EXPECT_EQ(log.Count(LogLevel::Error), 2u);
    // A refused Add must leave no trace: the new name stays unknown, the old name still points to
    // its first class, and BaseGauge cannot be found by class either.
    EXPECT_EQ(TypeRegistry::Find("AnotherName"), nullptr);
    EXPECT_EQ(TypeRegistry::Find("FieldKindsProbe")->type, &typeid(FieldKindsProbe));
    EXPECT_EQ(TypeRegistry::FindFor(typeid(BaseGauge)), nullptr);
}

// Every case must read without an Error line and give the expected value. The inputs include the
// limits of int and uint8_t, a whole number written as 3.0, and enums given by name or number.
TEST(TypeRegistryTest, ReadsEveryFieldKind) {
    using Check = std::function<bool(const FieldKindsProbe&)>;
    // Each row pairs a JSON object with a check on the result. The "big" value is 2^53 + 1, which
    // a double cannot hold, so it passes only if integers are not routed through floating point.
    // Euler rotations are compared by angle, with a tolerance for rounding, while a quaternion
    // with w = 2 must come out scaled to unit length.
    const struct {
        const char* fields;
        Check check;
    } cases[] = {
        {R"({"flag": true})", [](auto& p) { return p.flag; }},
        {R"({"count": -2147483648})", [](auto& p) { return p.count == INT_MIN; }},
        {R"({"count": 2147483647})", [](auto& p) { return p.count == INT_MAX; }},
        {R"({"count": 3.0})", [](auto& p) { return p.count == 3; }},
        {R"({"big": 9007199254740993})", [](auto& p) { return p.big == 9007199254740993LL; }},
        {R"({"small": 255})", [](auto& p) { return p.small == 255; }},
        {R"({"speed": 2})", [](auto& p) { return p.speed == 2.0f; }},
        {R"({"speed": -0.5})", [](auto& p) { return p.speed == -0.5f; }},
        {R"({"precise": 0.1})", [](auto& p) { return p.precise == 0.1; }},
        {R"({"label": "héllo \"x\""})", [](auto& p) { return p.label == "héllo \"x\""; }},
        {R"({"label": ""})", [](auto& p) { return p.label.empty(); }},
        {R"({"mode": "Reverse"})", [](auto& p) { return p.mode == DriveMode::Reverse; }},
        {R"({"mode": 1})", [](auto& p) { return p.mode == DriveMode::Drive; }},
        {R"({"level": 2})", [](auto& p) { return p.level == RawLevel::Two; }},
        {R"({"signal": "High"})", [](auto& p) { return p.signal == Signal::High; }},
        {R"({"signal": 20})", [](auto& p) { return p.signal == Signal::High; }},
        {R"({"size": [3, 4.5]})", [](auto& p) { return p.size == Vector2(3, 4.5f); }},
        {R"({"offset": {"x": 1, "y": 2, "z": 3}})",
         [](auto& p) { return p.offset == Vector3(1, 2, 3); }},
        {R"({"tint": [0.5, 0.25, 0, 1]})",
         [](auto& p) { return p.tint == Vector4(0.5f, 0.25f, 0, 1); }},
        {R"({"turn": [0, 90, 0]})",
         [](auto& p) { return math::Angle(p.turn, math::Euler(0, 90, 0)) < 0.01f; }},
        {R"({"turn": [30, -45, 10]})",
         [](auto& p) { return math::Angle(p.turn, math::Euler(30, -45, 10)) < 0.01f; }},
        {R"({"turn": {"x": 0, "y": 0, "z": 0, "w": 2}})",
         [](auto& p) { return p.turn == Quaternion(1, 0, 0, 0); }},
        {R"({"cell": [2, -3]})", [](auto& p) { return p.cell == glm::ivec2(2, -3); }},
        {R"({"counts": [1, 2, 3]})",
         [](auto& p) {
             return p.counts == std::vector{1, 2, 3};
         }},
        {R"({"counts": []})", [](auto& p) { return p.counts.empty(); }},
        {R"({"switches": [true, false, true]})",
         [](auto& p) {
             return p.switches == std::vector<bool>{true, false, true};
         }},
        {R"({"points": [[1, 2, 3], [4, 5, 6]]})",
         [](auto& p) { return p.points.size() == 2 && p.points[1] == Vector3(4, 5, 6); }},
        {R"({"gear": {"name": "low", "ratio": 3.5}})",
         [](auto& p) { return Gear(p.gear) == "low/3.5"; }},
        {R"({"gear": {}})", [](auto& p) { return Gear(p.gear) == "gear/1"; }},
        {R"({"gears": [{"name": "a"}, {"ratio": 2}]})",
         [](auto& p) {
             // Each element starts from the record's own defaults, not from the element before it:
             // the second one has no name in JSON and gets "gear", not "a".
             return p.gears.size() == 2 && Gear(p.gears[0]) == "a/1" &&
                    Gear(p.gears[1]) == "gear/2";
         }},
        {R"({"spare": {"name": "s"}})", [](auto& p) { return p.spare && p.spare->name == "s"; }},
        {R"({"spare": null})", [](auto& p) { return !p.spare; }},
        {R"({"extra": {"ratio": 9}})", [](auto& p) { return p.extra && p.extra->ratio == 9; }},
        {R"({"rows": [null, {"name": "r"}, null]})",
         [](auto& p) {
             // A null keeps its place in the list as an empty row, so the indexes of later rows do
             // not shift.
             return p.rows.size() == 3 && !p.rows[0] && p.rows[1]->name == "r" && !p.rows[2];
         }},
        {R"({"limit": 4})", [](auto& p) { return p.limit == 4; }},
        {R"({"limit": null})", [](auto& p) { return !p.limit; }},
        {R"({"kmh": 36})", [](auto& p) { return std::abs(p.metres_per_second - 10) < 1e-4f; }},
    };
    // Log and probe are new for each case, so neither a value nor an error can carry over from the
    // row before.
    for (const auto& c : cases) {
        LogCapture log;
        FieldKindsProbe p;
        Read(p, c.fields);
        EXPECT_TRUE(c.check(p)) << c.fields << " gave " << Dump(p);
        EXPECT_EQ(log.Count(LogLevel::Error), 0u) << c.fields;
    }
}

// Each case gives one field a bad value and expects exactly one error that names the place and the
// reason, with the object left as it was.
TEST(TypeRegistryTest, AValueOfTheWrongKindIsNamedAndTheFieldKeepsItsDefault) {
    // The value column is raw JSON text, so a JSON string needs its own quotes inside the literal.
    // The numeric rows step just past a limit, such as 2147483648 for int and 256 for uint8_t. The
    // long label object checks that a large value is described as "an object" and not printed.
    const struct {
        const char* field;
        const char* value;
        const char* error;
        const char* path = nullptr;  // when the error names an element
    } cases[] = {
        {"flag", "1", "expected true or false, got 1"},
        {"flag", R"("true")", "expected true or false, got \"true\""},
        {"count", "1.5", "expected a whole number, got 1.5"},
        {"count", "2147483648", "2147483648 is out of range for int"},
        {"count", "-2147483649", "-2147483649 is out of range for int"},
        {"count", R"("7")", "expected a whole number, got \"7\""},
        {"count", "null", "expected a whole number, got null"},
        {"count", "[7]", "expected a whole number, got [7]"},
        {"label", R"({"text": "a very long value that will not be shown whole"})",
         "expected a string, got an object"},
        {"small", "256", "out of range"},
        {"small", "-1", "out of range"},
        {"speed", R"("fast")", "expected a number, got \"fast\""},
        {"speed", "1e39", "out of range for float"},
        {"speed", "true", "expected a number, got true"},
        {"label", "5", "expected a string, got 5"},
        {"mode", R"("Sideways")", "unknown DriveMode 'Sideways' (known: Park, Drive, Reverse)"},
        {"mode", "true", "expected a name or a number for DriveMode"},
        {"level", R"("Two")", "expected a number for RawLevel"},
        {"signal", R"("Mid")", "unknown Signal 'Mid' (known: Low, High)"},
        {"size", "[1]", "expected 2 numbers [x, y]"},
        {"offset", R"([1, 2, "3"])", "expected 3 numbers [x, y, z]"},
        {"offset", R"({"x": 1, "y": 2})", "expected 3 numbers"},
        {"offset", "5", "expected 3 numbers [x, y, z] or an object {\"x\", \"y\", \"z\"}, got 5"},
        {"cell", "[1.5, 2]", "expected a whole number, got 1.5", "cell[0]"},
        {"turn", "[0, 0, 0, 1]", "expected euler degrees [pitch, yaw, roll]"},
        {"turn", R"({"x": 0, "y": 0, "z": 0, "w": 0})", "length above zero"},
        {"counts", "5", "expected an array, got 5"},
        {"gear", "[]", "expected an object of Test.GearRecord fields, got []"},
        {"spare", "3", "expected an object of Test.GearRecord fields, got 3"},
        {"limit", R"("x")", "expected a whole number"},
        {"sped", "1", "no such field in FieldKindsProbe"},
    };
    // Comparing whole dumps also catches partial writes: offset [1, 2, "3"] must leave 0,0,0 and
    // not 1,2,0.
    const std::string untouched = Dump(FieldKindsProbe());
    for (const auto& c : cases) {
        LogCapture log;
        Log::SetTerminalOutput(false);
        FieldKindsProbe p;
        // Builds a one-key object, for example {"cell": [1.5, 2]}.
        Read(p, std::string("{\"") + c.field + "\": " + c.value + "}");
        Log::SetTerminalOutput(true);
        EXPECT_EQ(log.Count(LogLevel::Error), 1u) << c.field << " " << c.value;
        // The closing quote is part of the field fragment, so "field 'cell'" would not match an
        // error for 'cell[0]'; that row therefore sets path. The first log entry is added to the
        // failure message only if there is one, as front() on an empty container is undefined.
        EXPECT_TRUE(
            ErrorWith(log, {kFile, "object 'Dash'", "component FieldKindsProbe",
                            std::string("field '") + (c.path ? c.path : c.field) + "'", c.error}))
            << c.field << " " << c.value << " logged:\n"
            << (log.entries().empty() ? "" : log.entries().front().text);
        EXPECT_EQ(Dump(p), untouched) << c.field << " " << c.value;
    }
}

// Puts five mistakes at different depths into one object and checks that each is reported with its
// full path while the good values around them are kept.
TEST(TypeRegistryTest, ErrorsInsideListsAndRecordsNameThePathAndTheRestIsRead) {
    LogCapture log;
    Log::SetTerminalOutput(false);
    FieldKindsProbe p;
    Read(p, R"({"counts": [1, "x", 3], "gears": [{"ratio": 2}, {"ratio": "y", "nme": "z"}],
               "rows": [{"name": "a"}, 7], "label": 9, "speed": 4})");
    Log::SetTerminalOutput(true);
    // The list keeps its length: "x" becomes 0, the value of a new int, and 3 stays at index 2.
    // Fixed-size vectors behave differently, since one bad part there rejects the whole field.
    EXPECT_EQ(p.counts, (std::vector{1, 0, 3})) << "a bad element keeps the element default";
    ASSERT_EQ(p.gears.size(), 2u);
    EXPECT_EQ(Gear(p.gears[0]), "gear/2");
    // Both keys of this element are bad, a string ratio and the unknown "nme", yet the element
    // stays in the list with its defaults.
    EXPECT_EQ(Gear(p.gears[1]), "gear/1");
    ASSERT_EQ(p.rows.size(), 2u);
    EXPECT_TRUE(p.rows[0]);
    EXPECT_FALSE(p.rows[1]) << "a malformed row reads as missing";
    EXPECT_EQ(p.label, "none");
    EXPECT_EQ(p.speed, 4.0f) << "fields after a bad one are still read";
    EXPECT_TRUE(ErrorWith(log, {"field 'counts[1]'", "expected a whole number"}));
    EXPECT_TRUE(ErrorWith(log, {"field 'gears[1].ratio'", "expected a number"}));
    EXPECT_TRUE(ErrorWith(log, {"field 'gears[1].nme'", "no such field in Test.GearRecord"}));
    EXPECT_TRUE(ErrorWith(log, {"field 'rows[1]'", "expected an object of Test.GearRecord"}));
    EXPECT_TRUE(ErrorWith(log, {"field 'label'", "expected a string"}));
    // One error for each mistake: counts[1], gears[1].ratio, gears[1].nme, rows[1] and label. A
    // higher count would mean that a failure inside an element was reported again by its list.
    EXPECT_EQ(log.Count(LogLevel::Error), 5u);
}

// Here the top-level value itself has the wrong shape, so there is no field to name. The error
// gives the type instead, and no member may change.
TEST(TypeRegistryTest, FieldsThatAreNotAnObjectAreRefused) {
    LogCapture log;
    Log::SetTerminalOutput(false);
    FieldKindsProbe p;
    Read(p, "[1, 2]");
    Log::SetTerminalOutput(true);
    EXPECT_TRUE(ErrorWith(log, {kFile, "object 'Dash'", "expected an object of FieldKindsProbe"}));
    EXPECT_EQ(Dump(p), Dump(FieldKindsProbe()));
}

// One ReadFields call on the derived type's table must fill the base member and its own member
// alike.
TEST(TypeRegistryTest, ADerivedTypeReadsTheFieldsItInherits) {
    const TypeInfo* info = TypeRegistry::Find("FuelGauge");
    ASSERT_NE(info, nullptr);
    FuelGauge g;
    ReadContext ctx(kFile, "object 'Gauge'");
    info->table->ReadFields(info->instance_of(&g), Json::parse(R"({"needle": 0.5, "tanks": 2})"),
                            ctx, info->name);
    EXPECT_EQ(g.needle, 0.5f);
    EXPECT_EQ(g.tanks, 2);
}

// Calls the reference codec directly, with a context that has no objects to look ids up in. A
// malformed reference makes Read return false, whereas a well-formed one that cannot be resolved
// is only logged.
TEST(TypeRegistryTest, ReferencesOutsideAFileWithIdsAreRefused) {
    struct Holder : Component {
        Ref<GameObject> target;
    } holder;
    LogCapture log;
    Log::SetTerminalOutput(false);
    ReadContext ctx(kFile, "asset Thing");
    // With no field table involved, the test enters the field name itself so that errors can say
    // 'target'. The result is held in a local so that it lives through the reads below.
    auto scope = ctx.Enter("target");
    // Returns true because the shape is right; the missing object shows up only as the "id
    // 'truck'" error and in the target staying empty.
    EXPECT_TRUE(
        FieldCodec<Ref<GameObject>>::Read(Json::parse(R"({"ref": "truck"})"), holder.target, ctx));
    EXPECT_FALSE(
        FieldCodec<Ref<GameObject>>::Read(Json::parse(R"({"reff": "truck"})"), holder.target, ctx));
    EXPECT_FALSE(FieldCodec<Ref<GameObject>>::Read(Json::parse(R"("truck")"), holder.target, ctx));
    // Both keys are known, but a reference may not name an asset and a template at once.
    EXPECT_FALSE(FieldCodec<Ref<GameObject>>::Read(
        Json::parse(R"({"asset": "a.json", "template": "b.json"})"), holder.target, ctx));
    EXPECT_FALSE(
        FieldCodec<Ref<GameObject>>::Read(Json::parse(R"({"ref": ""})"), holder.target, ctx));
    Log::SetTerminalOutput(true);
    // Neither the unresolved id nor the refused shapes may leave anything in the target.
    EXPECT_FALSE(holder.target);
    EXPECT_TRUE(ErrorWith(log, {kFile, "field 'target'", "id 'truck' where no objects exist"}));
    EXPECT_TRUE(ErrorWith(log, {"unknown key 'reff' in a reference"}));
    EXPECT_TRUE(ErrorWith(log, {"expected a reference", "got \"truck\""}));
    EXPECT_TRUE(ErrorWith(log, {"\"ref\" of a reference must be a non-empty string"}));
    // Five reads, five errors. The asset and template case has no text check above, so this count
    // is what shows that it was reported.
    EXPECT_EQ(log.Count(LogLevel::Error), 5u);
}

}  // namespace
}  // namespace engine

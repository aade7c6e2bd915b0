#include "tools/town_builder/town_builder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "platform/core/file_test_support.h"
#include "platform/data/testing.h"
#include "tools/town_builder/truck_catalogue.h"

namespace game {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps line endings as they are, which the byte comparisons need. A file that can't
// be opened reads as an empty string.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

Json TestTruck() {
    // The last two arguments make a syntax error throw and let the template contain comments.
    return Json::parse(ReadFile(engine::TestEngine::DefaultAssetsRoot() / kTestTruckPath), nullptr,
                       true, true);
}

// The result points into `assets`, so it holds only while that object lives and its list is
// unchanged. Null when no file has the path.
const GeneratedFile* FindFile(const TownAssets& assets, const std::string& path) {
    for (const GeneratedFile& f : assets.files)
        if (f.path == path)
            return &f;
    return nullptr;
}

TEST(TownBuilder, TheSameInputGivesTheSameBytes) {
    TownAssets first, second;
    std::string error;
    ASSERT_TRUE(GenerateTownAssets(engine::TestEngine::DefaultAssetsRoot(), &first, &error))
        << error;
    ASSERT_TRUE(GenerateTownAssets(engine::TestEngine::DefaultAssetsRoot(), &second, &error))
        << error;
    // The sizes must agree before the loop, which indexes both lists by the first one's length.
    ASSERT_EQ(first.files.size(), second.files.size());
    for (size_t i = 0; i < first.files.size(); ++i) {
        EXPECT_EQ(first.files[i].path, second.files[i].path);
        // A plain truth check, so that a difference prints the file's path instead of two whole
        // files.
        EXPECT_TRUE(first.files[i].text == second.files[i].text) << first.files[i].path;
    }
}

TEST(TownBuilder, TheAssetsFolderHoldsItsCurrentOutput) {
    const fs::path root = engine::TestEngine::DefaultAssetsRoot();
    TownAssets assets;
    std::string error;
    ASSERT_TRUE(GenerateTownAssets(root, &assets, &error)) << error;
    // Goes through the generated list only. After a change to the generator or to the test truck,
    // this fails until the tool has been run and its output stored.
    for (const GeneratedFile& f : assets.files)
        EXPECT_TRUE(ReadFile(root / f.path) == f.text)
            << f.path << " is out of date: run town_builder";
}

// Every object of the test truck is in the truck under the same name, with the same components
// first. With `same_place` (the first truck of the catalogue) also at the same place with the
// same values; only the steering wheel's tilt may differ, and the controller leaves the reverse
// key to the driving interface's gear button. The other trucks are moved and sized, so only the
// component types must agree.
void ExpectSamePhysics(const Json& test, const Json& built, const std::string& where,
                       bool same_place) {
    ASSERT_TRUE(built.is_object()) << where;
    if (same_place) {
        // A missing key reads as null, so a place left out on both sides agrees, while one given
        // on just one side fails.
        EXPECT_EQ(test.value("position", Json()), built.value("position", Json())) << where;
        if (test.value("id", "") != "steeringWheel") {
            EXPECT_EQ(test.value("rotation", Json()), built.value("rotation", Json())) << where;
        }
    }
    // A named empty array, so that the references below have something lasting to bind to when a
    // key is absent.
    const Json none = Json::array();
    const Json& a = test.contains("components") ? test["components"] : none;
    const Json& b = built.contains("components") ? built["components"] : none;
    // The built object may have extra components after the shared ones. Stopping here when it has
    // fewer keeps b[i] in range.
    ASSERT_GE(b.size(), a.size()) << where;
    for (size_t i = 0; i < a.size(); ++i) {
        // A copy, because the reverse key is taken out of it before the comparison and the built
        // truck must stay as it was.
        Json mine = b[i];
        if (mine.value("type", "") == "SimpleCarController_Mobile") {
            // The built controller must say "None" outright. With the key then erased, the rest of
            // the component has to match the test truck's exactly when `same_place` is set.
            EXPECT_EQ(mine["fields"].value("keyReverse", ""), "None") << where;
            mine["fields"].erase("keyReverse");
        }
        if (same_place)
            EXPECT_EQ(a[i], mine) << where << " component " << i;
        else
            EXPECT_EQ(a[i].value("type", ""), mine.value("type", ""))
                << where << " component " << i;
    }
    if (!test.contains("children"))
        return;
    const Json& built_children = built.contains("children") ? built["children"] : none;
    // The test truck's children lead the search, so extra children in the built truck, such as
    // added bodywork, are allowed.
    for (const Json& child : test["children"]) {
        const std::string name = child.value("name", "GameObject");
        const Json* match = nullptr;
        for (const Json& other : built_children)
            if (other.value("name", "") == name && !match)
                match = &other;
        ASSERT_NE(match, nullptr) << where << "/" << name << " is missing";
        // The path grows with each level, as in "name/InteriorAnchor", so a failure deep in the
        // tree says where it is.
        ExpectSamePhysics(child, *match, where + "/" + name, same_place);
    }
}

TEST(TownBuilder, EveryTruckKeepsTheTestTrucksPhysicsAndTheFirstItsLayout) {
    TownAssets assets;
    std::string error;
    const Json test_truck = TestTruck();
    ASSERT_TRUE(GenerateTownAssets(test_truck, kTownSeed, &assets, &error)) << error;
    for (const TruckDesign& design : TruckCatalogue()) {
        const GeneratedFile* truck = FindFile(assets, DrivingTemplatePath(design));
        ASSERT_NE(truck, nullptr) << design.id;
        const Json built = Json::parse(truck->text);
        EXPECT_EQ(built.value("tag", ""), "Player");
        ExpectSamePhysics(test_truck, built, design.name, &design == &TruckCatalogue().front());
    }
    EXPECT_EQ(DrivingTemplatePath(TruckCatalogue().front()), kTruckPath);
}

// Each case damages a fresh test truck in one way and names a piece of the error it must cause.
TEST(TownBuilder, RefusesATestTruckItCantModel) {
    struct Case {
        const char* what;
        std::function<void(Json&)> damage;
        const char* error;
    };
    // The explicit return type makes this hand out a reference into the truck, so that a case
    // edits the truck itself and not a copy.
    auto child = [](Json& truck, const std::string& id) -> Json& {
        for (Json& c : truck["children"])
            if (c.value("id", "") == id)
                return c;
        // Throwing makes the test fail when the template no longer has the child, rather than
        // letting a case run with nothing damaged.
        throw std::runtime_error("no child " + id);
    };
    const Case cases[] = {
        {"not an object", [](Json& t) { t = Json::array(); }, "must be a JSON object"},
        {"no controller", [](Json& t) { t["components"].erase(1); },
         "no SimpleCarController_Mobile"},
        {"a wheel mesh that isn't there",
         [](Json& t) {
             // Index 1 is the controller's place among the test truck's components; the other
             // cases that edit the controller rely on it too, so reordering them breaks the table.
             t["components"][1]["fields"]["meshRL"] = {{"ref", "nowhere"}};
         },
         "\"meshRL\" names 'nowhere'"},
        {"no steering wheel", [](Json& t) { t["components"][1]["fields"].erase("steeringWheel"); },
         "\"steeringWheel\" names no object"},
        {"a wheel without its collider", [&](Json& t) { child(t, "wheelFR").erase("components"); },
         "has no WheelCollider"},
        {"a wheel of negative size",
         [&](Json& t) { child(t, "wheelRR")["components"][0]["fields"]["radius"] = -1; },
         "radius that isn't a positive number"},
        {"children that aren't a list", [](Json& t) { t["children"] = 3; },
         "\"children\" of 'TestTruck' must be an array"},
        {"no interior anchor",
         [](Json& t) {
             Json& list = t["children"];
             for (size_t i = 0; i < list.size(); ++i)
                 if (list[i].value("name", "") == "InteriorAnchor")
                     list.erase(i);
         },
         "InteriorAnchor"},
    };
    for (const Case& c : cases) {
        Json truck = TestTruck();
        c.damage(truck);
        TownAssets assets;
        std::string error;
        EXPECT_FALSE(GenerateTownAssets(truck, kTownSeed, &assets, &error)) << c.what;
        // Only part of the message is compared, so its wording around that part is free to change.
        EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": " << error;
        // A refusal must hand back no files at all, so a caller can't write half a town.
        EXPECT_TRUE(assets.files.empty()) << c.what;
    }
}

TEST(TownBuilder, AMissingOrDamagedTestTruckIsAnError) {
    engine::testing::TempFolder folder;
    TownAssets assets;
    std::string error;
    EXPECT_FALSE(GenerateTownAssets(folder.path(), &assets, &error));
    EXPECT_NE(error.find("can't read"), std::string::npos) << error;

    fs::create_directories(folder.path() / "templates");
    // The temporary stream closes at the end of the statement, so the cut-off JSON is on disk
    // before the next call reads it. The folder had to be made first, as a stream doesn't create
    // one.
    std::ofstream(folder.path() / kTestTruckPath) << "{\"name\": \"TestTruck\", ";
    EXPECT_FALSE(GenerateTownAssets(folder.path(), &assets, &error));
    EXPECT_NE(error.find("not valid JSON"), std::string::npos) << error;
}

TEST(TownBuilder, WritesItsFilesAndReportsOneItCantReplace) {
    engine::testing::TempFolder folder;
    std::string error;
    // The folder starts empty, so the writer has to create "scenes" itself; the second call then
    // has to replace an existing file.
    ASSERT_TRUE(WriteGeneratedFiles(folder.path(), {{"scenes/A.json", "{}\n"}}, &error)) << error;
    EXPECT_EQ(ReadFile(folder.path() / "scenes/A.json"), "{}\n");
    ASSERT_TRUE(WriteGeneratedFiles(folder.path(), {{"scenes/A.json", "[]\n"}}, &error)) << error;
    EXPECT_EQ(ReadFile(folder.path() / "scenes/A.json"), "[]\n");

    // A folder where the file should go stays as it is.
    fs::create_directories(folder.path() / "scenes/B.json/inside");
    // The folder has something inside it, so it can't simply be swapped for a file.
    EXPECT_FALSE(WriteGeneratedFiles(folder.path(), {{"scenes/B.json", "{}\n"}}, &error));
    EXPECT_NE(error.find("B.json"), std::string::npos) << error;
    EXPECT_TRUE(fs::is_directory(folder.path() / "scenes/B.json/inside"));
    // The failed attempt must not leave its temporary file beside the target.
    EXPECT_FALSE(fs::exists(folder.path() / "scenes/B.json.tmp"));
}

}  // namespace
}  // namespace game

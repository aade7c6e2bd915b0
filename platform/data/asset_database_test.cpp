#include "platform/data/asset_database.h"

#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/data/testing.h"
#include "platform/data/type_registry.h"

namespace engine {
namespace {

class TestPalette : public Object {
  public:
    std::vector<Vector3> colors;
    // Refers to its own type so that two files can point at each other.
    Ref<TestPalette> partner;
    static void Fields(TypeBuilder<TestPalette>& t) {
        t.Field("colors", &TestPalette::colors);
        t.Field("partner", &TestPalette::partner);
    }
};
ENGINE_REGISTER_ASSET(TestPalette);

// A record inside an asset rather than an asset of its own. The defaults matter to the tests: a
// price of 1 shows that the file gave none or that its value was refused.
struct CatalogueRow {
    std::string id = "row";
    int price = 1;
    // Typed as plain Object, so a row can hold either a template or a data asset; the first test
    // has one of each.
    Ref<Object> prefab;
    static void Fields(TypeBuilder<CatalogueRow>& t) {
        t.Field("id", &CatalogueRow::id);
        t.Field("price", &CatalogueRow::price);
        t.Field("prefab", &CatalogueRow::prefab);
    }
};
ENGINE_REGISTER_RECORD(CatalogueRow, "TestCatalogue.Row");

class TestCatalogue : public Object {
  public:
    std::string title = "untitled";
    Ref<TestPalette> palette;
    // Optional elements let a null in the array stay in its place as an empty row.
    std::vector<std::optional<CatalogueRow>> rows;
    // This and the next member are left out of Fields, so data can't set them and they change only
    // through OnLoaded.
    int loaded_calls = 0;
    size_t rows_when_loaded = 0;

    void OnLoaded() {
        ++loaded_calls;
        rows_when_loaded = rows.size();
    }
    static void Fields(TypeBuilder<TestCatalogue>& t) {
        t.Field("title", &TestCatalogue::title);
        t.Field("palette", &TestCatalogue::palette);
        t.Field("rows", &TestCatalogue::rows);
    }
};
ENGINE_REGISTER_ASSET(TestCatalogue);

// A registered type of the wrong kind, for the file that names a component where an asset type is
// expected.
class AssetTestComponent : public Component {};
ENGINE_REGISTER_COMPONENT(AssetTestComponent);

// True when a single error line holds all the fragments. Fragments spread over several lines do
// not count, which ties each reason to its own file and field.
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

class AssetDatabaseTest : public ::testing::Test {
  protected:
    // Must be declared before db, whose initialiser uses it.
    TestEngine test{{TestEngine::DefaultAssetsRoot() / "test", "project.json"}};
    AssetDatabase& db = test.assets();
};

TEST_F(AssetDatabaseTest, ASamePathGivesTheSameObject) {
    Ref<TestCatalogue> a = db.Load<TestCatalogue>("data/Catalogue.json");
    ASSERT_TRUE(a);
    for (const char* same : {"data/Catalogue.json", "./data/Catalogue.json",
                             "data/../data/Catalogue.json", "data//Catalogue.json"})
        EXPECT_EQ(db.Load<TestCatalogue>(same), a) << same;
    EXPECT_EQ(db.LoadAsset("data/Catalogue.json").get(), a.get());
    EXPECT_EQ(a->name(), "Catalogue");
    EXPECT_EQ(a->title, "Trucks");
    EXPECT_EQ(a->loaded_calls, 1) << "OnLoaded runs once, not per load";
    EXPECT_EQ(a->rows_when_loaded, 3u) << "OnLoaded runs after the fields are set";

    Ref<TestPalette> palette = db.Load<TestPalette>("data/Palette.json");
    ASSERT_TRUE(palette);
    EXPECT_EQ(a->palette, palette) << "a reference to an asset shares it";
    ASSERT_EQ(palette->colors.size(), 2u);
    EXPECT_EQ(palette->colors[1], Vector3(0, 1, 0));

    ASSERT_EQ(a->rows.size(), 3u);
    ASSERT_TRUE(a->rows[0]);
    EXPECT_EQ(a->rows[0]->id, "a");
    EXPECT_EQ(a->rows[0]->price, 10);
    EXPECT_EQ(a->rows[0]->prefab.get(), db.LoadTemplate("templates/Crate.json").get());
    EXPECT_FALSE(a->rows[1]) << "null is a missing row";
    ASSERT_TRUE(a->rows[2]);
    EXPECT_EQ(a->rows[2]->price, 1);
    EXPECT_EQ(a->rows[2]->prefab.get(), palette.get());
    EXPECT_TRUE(db.IsLoaded("data/Palette.json"));
    EXPECT_EQ(db.LoadedCount(), 3u);
}

TEST_F(AssetDatabaseTest, AssetsThatReferToEachOtherShareOneObjectEach) {
    // Reading A loads B, which refers back to A while A's fields are still being read. It finds A
    // because the object is cached before that point.
    Ref<TestPalette> a = db.Load<TestPalette>("data/CycleA.json");
    Ref<TestPalette> b = db.Load<TestPalette>("data/CycleB.json");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->partner, b);
    EXPECT_EQ(b->partner, a);
}

TEST_F(AssetDatabaseTest, AFileThatIsNotAnAssetGivesNoneAndNamesTheFile) {
    const struct {
        const char* path;
        std::vector<std::string> fragments;
    } cases[] = {
        {"data/Missing.json", {"data/Missing.json: the file can't be read"}},
        {"data/Damaged.json", {"data/Damaged.json: not valid JSON"}},
        {"data/UnknownType.json", {"data/UnknownType.json: unknown asset type 'NoSuchAsset'"}},
        {"data/ComponentType.json",
         {"data/ComponentType.json: 'AssetTestComponent' is a component type, not an asset"}},
        {"data/NoType.json", {"data/NoType.json: a data asset needs \"type\"", "got none"}},
        {"data/NotAnObject.json", {"data/NotAnObject.json: expected a data asset"}},
        {"../project.json", {"'../project.json' leaves the assets folder"}},
        {"data/../../x.json", {"leaves the assets folder"}},
        {"/etc/hostname", {"'/etc/hostname' is not relative to the assets folder"}},
        {"", {"an asset path can't be empty"}},
    };
    for (const auto& c : cases) {
        LogCapture log;
        Log::SetTerminalOutput(false);
        EXPECT_FALSE(db.LoadAsset(c.path)) << c.path;
        EXPECT_FALSE(db.LoadAsset(c.path)) << "a failure is not kept: " << c.path;
        Log::SetTerminalOutput(true);
        EXPECT_TRUE(ErrorWith(log, c.fragments))
            << c.path << ": " << (log.entries().empty() ? "nothing" : log.entries().front().text);
        EXPECT_FALSE(db.IsLoaded(c.path));
    }
    EXPECT_EQ(db.LoadedCount(), 0u);
}

TEST_F(AssetDatabaseTest, BadFieldsAreNamedAndTheAssetStillLoads) {
    LogCapture log;
    Log::SetTerminalOutput(false);
    Ref<TestCatalogue> c = db.Load<TestCatalogue>("data/WrongKinds.json");
    Log::SetTerminalOutput(true);
    ASSERT_TRUE(c);
    // A refused value leaves the member at its default and reading goes on with the next field.
    EXPECT_EQ(c->title, "untitled");
    ASSERT_EQ(c->rows.size(), 1u);
    EXPECT_EQ(c->rows[0]->id, "ok");
    EXPECT_EQ(c->rows[0]->price, 1);
    EXPECT_FALSE(c->palette);
    EXPECT_EQ(c->loaded_calls, 1);
    const std::string where = "data/WrongKinds.json: asset TestCatalogue, field '";
    EXPECT_TRUE(ErrorWith(log, {where + "title'", "expected a string, got 5"}));
    EXPECT_TRUE(ErrorWith(log, {where + "rows[0].price'", "expected a whole number"}));
    EXPECT_TRUE(ErrorWith(log, {where + "palette'",
                                "'data/Catalogue.json' holds a TestCatalogue, not a TestPalette"}));
    EXPECT_TRUE(ErrorWith(log, {where + "nope'", "no such field in TestCatalogue"}));
    EXPECT_TRUE(ErrorWith(log, {where + "extra'", "no such key in a data asset"}));
    // One error for each of the five checked above. The exact count also catches a problem that is
    // reported twice.
    EXPECT_EQ(log.Count(LogLevel::Error), 5u);
    // The palette field named a catalogue. That file was loaded before its type was found not to
    // fit.
    EXPECT_TRUE(db.Load<TestCatalogue>("data/Catalogue.json")) << "the one it named loaded";
}

TEST_F(AssetDatabaseTest, AReferenceByIdInAnAssetIsRefused) {
    LogCapture log;
    Log::SetTerminalOutput(false);
    Ref<TestPalette> p = db.Load<TestPalette>("data/LocalRef.json");
    Log::SetTerminalOutput(true);
    ASSERT_TRUE(p);
    // An asset is read outside any scene, so there are no objects an id could refer to.
    EXPECT_FALSE(p->partner);
    EXPECT_TRUE(ErrorWith(log, {"data/LocalRef.json: asset TestPalette, field 'partner'",
                                "id 'somewhere' where no objects exist"}));
}

TEST_F(AssetDatabaseTest, LoadOfAnotherTypeGivesNoneAndKeepsTheAsset) {
    LogCapture log;
    Log::SetTerminalOutput(false);
    // The type is compared after the asset is loaded and cached, so asking for the wrong type
    // costs nothing but the log line.
    EXPECT_FALSE(db.Load<TestCatalogue>("data/Palette.json"));
    Log::SetTerminalOutput(true);
    EXPECT_TRUE(ErrorWith(log, {"data/Palette.json", "holds a TestPalette, not a TestCatalogue"}));
    EXPECT_TRUE(db.Load<TestPalette>("data/Palette.json"));
}

TEST_F(AssetDatabaseTest, AssetsLiveAsLongAsTheirDatabase) {
    Ref<TestPalette> kept;
    {
        // A second database over the same folder, which is never made the current one.
        AssetDatabase own(TestEngine::DefaultAssetsRoot() / "test");
        kept = own.Load<TestPalette>("data/CycleA.json");
        ASSERT_TRUE(kept);
        EXPECT_TRUE(kept->partner) << "nested assets load from the same database";
        // Has to come before the next check, which loads CycleA into db and with it CycleB.
        EXPECT_FALSE(db.IsLoaded("data/CycleB.json"));
        EXPECT_NE(kept, db.Load<TestPalette>("data/CycleA.json")) << "each database has its own";
    }
    // The Ref does not keep the asset alive: it turns empty when the owning database goes.
    EXPECT_FALSE(kept);
    // The destructor clears the current database only when it is the one being destroyed.
    EXPECT_EQ(AssetDatabase::Current(), &db);
}

TEST_F(AssetDatabaseTest, ALoaderForAnExtensionMakesThoseAssets) {
    int calls = 0;
    // The loader receives the path both with the root and as the normalised key. It makes an
    // object without opening the file, so no such image is needed.
    db.AddLoader(".png", [&](const std::filesystem::path& file, const std::string& relative) {
        ++calls;
        EXPECT_EQ(relative, "textures/x.png");
        EXPECT_EQ(file, TestEngine::DefaultAssetsRoot() / "test" / "textures/x.png");
        return std::unique_ptr<Object>(std::make_unique<TestPalette>());
    });
    Ref<Object> a = db.LoadAsset("textures/x.png");
    EXPECT_TRUE(a.As<TestPalette>());
    // Normalises to the same key, so the loader is not called a second time.
    EXPECT_EQ(db.LoadAsset("textures/./x.png"), a);
    EXPECT_EQ(calls, 1);
}

TEST_F(AssetDatabaseTest, TemplatesAreSharedAndAMissingOneIsNamed) {
    Ref<Template> t = db.LoadTemplate("templates/Crate.json");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->name(), "Crate");
    EXPECT_EQ(t->file(), "templates/Crate.json");
    EXPECT_EQ(db.LoadTemplate("templates/../templates/Crate.json"), t);
    LogCapture log;
    Log::SetTerminalOutput(false);
    EXPECT_FALSE(db.LoadTemplate("templates/Nope.json"));
    // The same file is refused as an asset in another test; here the message has to be the one for
    // templates.
    EXPECT_FALSE(db.LoadTemplate("data/NotAnObject.json"));
    Log::SetTerminalOutput(true);
    EXPECT_TRUE(ErrorWith(log, {"templates/Nope.json: the file can't be read"}));
    EXPECT_TRUE(ErrorWith(log, {"data/NotAnObject.json: a template is one object"}));
}

}  // namespace
}  // namespace engine

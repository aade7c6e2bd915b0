#include "textures/truck_custom_texture_store.h"

#include "platform/core/log.h"
#include "textures/textures_test_support.h"

namespace game {
namespace {

using namespace textures_test;

class StoreTest : public TexturesTest {};

TEST_F(StoreTest, TheKeyIsThePrefixAndTheIdVerbatim) {
    TruckCustomTextureStore::SavePath("Rusa_Bak", "/x/Rusa_Bak.png");
    EXPECT_EQ(prefs().GetString("trucktex.path.Rusa_Bak"), "/x/Rusa_Bak.png");
    EXPECT_EQ(TruckCustomTextureStore::GetSavedPath("Rusa_Bak"), "/x/Rusa_Bak.png");
    EXPECT_EQ(TruckCustomTextureStore::GetSavedPath("rusa_bak"), "");
}

TEST_F(StoreTest, AnIdNeverSavedReadsEmptyAndMakesNoFolder) {
    EXPECT_EQ(TruckCustomTextureStore::GetSavedPath("rusa_bak"), "");
    EXPECT_FALSE(fs::exists(data() / "CustomTruckTextures"));
}

TEST_F(StoreTest, EveryWriteAndClearIsSavedAtOnce) {
    const int saves = prefs().SaveCount();
    TruckCustomTextureStore::SavePath("a", "");
    EXPECT_TRUE(prefs().HasKey("trucktex.path.a"));
    EXPECT_EQ(prefs().GetString("trucktex.path.a", "missing"), "");
    TruckCustomTextureStore::Clear("a");
    EXPECT_FALSE(prefs().HasKey("trucktex.path.a"));
    TruckCustomTextureStore::Clear("never");
    EXPECT_EQ(prefs().SaveCount(), saves + 3);
}

TEST_F(StoreTest, AStoreThatCannotBeSavedFailsTheSaveAndKeepsTheEarlierKey) {
    TruckCustomTextureStore::SavePath("old", "/x/old.png");
    FailingPrefs failing(data());
    for (const char* id : {"old", "new"}) {
        SCOPED_TRACE(id);
        EXPECT_THROW(TruckCustomTextureStore::SavePath(id, "/x/other.png"), std::runtime_error);
    }
    EXPECT_EQ(failing.store().GetString("trucktex.path.old"), "/x/old.png");
    EXPECT_FALSE(failing.store().HasKey("trucktex.path.new"));
}

TEST_F(StoreTest, ClearLeavesTheFile) {
    const fs::path file = TruckCustomTextureStore::BuildFilePath("a");
    // BuildFilePath only names the file, so the test has to create it.
    WritePng(file, 2, 2, {1, 2, 3, 255});
    TruckCustomTextureStore::SavePath("a", file.string());
    TruckCustomTextureStore::Clear("a");
    EXPECT_TRUE(fs::exists(file));
}

TEST_F(StoreTest, BuildFilePathMakesTheFolderButNoFile) {
    const std::string path = TruckCustomTextureStore::BuildFilePath("rusa_bak");
    EXPECT_EQ(fs::path(path), data() / "CustomTruckTextures" / "rusa_bak.png");
    EXPECT_TRUE(fs::is_directory(data() / "CustomTruckTextures"));
    EXPECT_FALSE(fs::exists(path));
}

TEST_F(StoreTest, AnIdThatWouldLeaveTheFolderIsRefusedWithAWarning) {
    for (const char* id : {"../evil", "a/b", "a\\b", ".."}) {
        engine::LogCapture log;
        EXPECT_EQ(TruckCustomTextureStore::BuildFilePath(id), "") << id;
        EXPECT_TRUE(log.HasContaining(engine::LogLevel::Warning, "[GarageTexture]")) << id;
    }
    // The explicit length of 3 keeps the NUL and the "b"; built from the literal alone, the string
    // would end after "a".
    EXPECT_EQ(TruckCustomTextureStore::BuildFilePath(std::string("a\0b", 3)), "");
}

}  // namespace
}  // namespace game

/*
 * Checks lookup by name against a temporary assets folder: a loaded template is shared, names that
 * lead to no file in the resources folder stay silent, and a damaged file logs one error.
 */
#include "platform/data/resources.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/core/file_test_support.h"
#include "platform/core/log.h"
#include "platform/data/testing.h"

namespace engine {
namespace {

class ResourcesTest : public ::testing::Test {
  protected:
    ResourcesTest() {
        std::filesystem::create_directories(folder.path() / "resources");
        std::ofstream(folder.path() / "resources/Panel.json") << R"({"name": "Panel"})";
        std::ofstream(folder.path() / "resources/Broken.json") << "{";
        // Lies beside the resources folder, so "../Outside" names a file that does exist and is
        // refused for its place, not for being missing.
        std::ofstream(folder.path() / "Outside.json") << R"({"name": "Outside"})";
        std::ofstream(folder.path() / "project.json") << R"({"scenes": []})";
    }
    // Declared before the engine, which takes its path, and therefore destroyed after it.
    testing::TempFolder folder;
    TestEngine test{{folder.path(), "project.json"}};
};

TEST_F(ResourcesTest, ATemplateIsFoundByNameAndShared) {
    Ref<Template> panel = Resources::LoadTemplate("Panel");
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->file(), "resources/Panel.json");
    EXPECT_EQ(Resources::LoadTemplate("Panel"), panel);
}

TEST_F(ResourcesTest, NamesWithoutAFileFindNothingQuietly) {
    LogCapture log;
    for (const char* name : {"Missing", "", "../Outside", "resources/../../x"})
        EXPECT_FALSE(Resources::LoadTemplate(name)) << name;
    EXPECT_TRUE(log.entries().empty());
}

TEST_F(ResourcesTest, ADamagedFileIsLogged) {
    LogCapture log;
    EXPECT_FALSE(Resources::LoadTemplate("Broken"));
    EXPECT_EQ(log.Count(LogLevel::Error), 1u);
}

}  // namespace
}  // namespace engine

#include "platform/render/material.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/core/log.h"
#include "platform/data/testing.h"
#include "platform/render/texture_2d.h"
#include "platform/render/texture_loader.h"

namespace engine {
namespace {

TEST(MaterialTest, PropertyIdsAreStableAndNamesComeBack) {
    const int id = Shader::PropertyToID("_SomethingNew");
    EXPECT_EQ(Shader::PropertyToID("_SomethingNew"), id);
    EXPECT_NE(Shader::PropertyToID("_MainTex"), id);
    EXPECT_EQ(Shader::IDToName(id), "_SomethingNew");
    // An id that stands for no name gives an empty string.
    EXPECT_EQ(Shader::IDToName(-5), "");
}

TEST(MaterialTest, ShadersHaveTheBaseColourAndTextureUnderBothNames) {
    for (const char* name : {"Standard", "Unlit", "Lines", "UI"}) {
        SCOPED_TRACE(name);
        const Shader* s = Shader::Find(name);
        ASSERT_NE(s, nullptr);
        for (const char* p : {"_Color", "_BaseColor", "_MainTex", "_BaseMap"}) {
            EXPECT_TRUE(s->HasProperty(p)) << p;
            // The lookup by id must agree with the lookup by name.
            EXPECT_TRUE(s->HasProperty(Shader::PropertyToID(p))) << p;
        }
        EXPECT_FALSE(s->HasProperty("_BaseColorMap"));
    }
    EXPECT_EQ(Shader::Find("Nope"), nullptr);
}

TEST(MaterialTest, AliasesShareOneValue) {
    Material m;
    Texture2D t(2, 2);
    m.SetColor("_BaseColor", Color(0.2f, 0.4f, 0.6f, 0.5f));
    EXPECT_EQ(m.GetColor("_Color"), Color(0.2f, 0.4f, 0.6f, 0.5f));
    m.SetTexture(Shader::PropertyToID("_BaseMap"), &t);
    EXPECT_EQ(m.GetTexture("_MainTex").get(), &t);
    EXPECT_EQ(m.MainTexture().get(), &t);
}

TEST(MaterialTest, ADestroyedTextureReadsAsNone) {
    Material m;
    auto* t = NewAsset<Texture2D>(2, 2);
    m.SetMainTexture(t);
    Destroy(t);
    EXPECT_FALSE(m.MainTexture());
    EXPECT_EQ(m.ResolveTexture(nullptr), nullptr);
}

TEST(MaterialTest, RenderQueueFollowsTheShaderUntilSet) {
    Material opaque;
    EXPECT_EQ(opaque.renderQueue(), 2000);
    EXPECT_FALSE(opaque.transparent());
    opaque.SetRenderQueue(2010);
    EXPECT_EQ(opaque.renderQueue(), 2010);
    opaque.SetRenderQueue(-1);
    EXPECT_EQ(opaque.renderQueue(), 2000);
    Material lines(Shader::Find("Lines"));
    EXPECT_EQ(lines.renderQueue(), 3000);
    EXPECT_TRUE(lines.transparent());
}

TEST(MaterialTest, ACopyHasTheValuesButItsOwnIdentity) {
    Material source;
    source.SetName("Paint");
    source.SetColor(Color::red());
    source.SetRenderQueue(2450);
    Material copy(&source);
    EXPECT_EQ(copy.name(), "Paint");
    EXPECT_EQ(copy.color(), Color::red());
    EXPECT_EQ(copy.renderQueue(), 2450);
    copy.SetColor(Color::blue());
    EXPECT_EQ(source.color(), Color::red());
}

TEST(MaterialTest, PropertyBlockResolvesOverTheMaterial) {
    Material m;
    Texture2D own(2, 2), other(2, 2);
    m.SetMainTexture(&own);
    m.SetColor(Color::red());
    MaterialPropertyBlock block;
    block.SetTexture("_BaseMap", &other);
    EXPECT_EQ(m.ResolveTexture(&block), &other);
    EXPECT_EQ(m.ResolveColor(&block), Color::red());
    block.SetColor("_Color", Color::green());
    EXPECT_EQ(m.ResolveColor(&block), Color::green());
    EXPECT_EQ(block.GetTexture("_BaseMap").get(), &other);
    EXPECT_FALSE(block.GetTexture("_MainTex"));
}

class MaterialFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id keeps test runs going on at the same time out of each other's folders.
        root_ = std::filesystem::temp_directory_path() /
                ("render-material-" + std::to_string(::getpid()));
        std::filesystem::create_directories(root_ / "materials");
        std::filesystem::create_directories(root_ / "textures");
        Texture2D t(2, 1);
        t.SetPixels32({{255, 0, 0, 255}, {0, 255, 0, 255}});
        std::vector<uint8_t> png = t.EncodeToPNG();
        // The unnamed stream closes at the end of the statement, so the file is complete before a
        // test loads it.
        std::ofstream(root_ / "textures/Pair.png", std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), static_cast<long>(png.size()));
        std::ofstream(root_ / "textures/Pair.png.json") << R"({"readable": true,
            "filterMode": "Point", "wrapMode": "Clamp", "mipmaps": false})";
    }
    void TearDown() override { std::filesystem::remove_all(root_); }
    void Write(const std::string& name, const std::string& text) {
        std::ofstream(root_ / name) << text;
    }
    std::filesystem::path root_;
};

TEST_F(MaterialFileTest, SceneDataMakesAMaterialWithItsTexture) {
    Write("materials/Paint.json", R"({"type": "Material", "fields": {
        "shader": "Unlit", "color": "#FF000080", "renderQueue": 2010,
        "mainTexture": {"asset": "textures/Pair.png"}, "mainTextureScale": [2, 3],
        "floats": {"_Glow": 0.5}}})");
    TestEngine te(TestEngineOptions{root_, {}});
    RegisterTextureLoaders(te.assets());
    Ref<Material> m = te.assets().Load<Material>("materials/Paint.json");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->name(), "Paint");
    EXPECT_EQ(m->shader()->name(), "Unlit");
    EXPECT_EQ(ToColor32(m->color()), (Color32{255, 0, 0, 128}));
    EXPECT_EQ(m->renderQueue(), 2010);
    EXPECT_EQ(m->MainTextureScale(), Vector2(2, 3));
    EXPECT_FLOAT_EQ(m->GetFloat("_Glow"), 0.5f);
    EXPECT_FALSE(m->HasProperty("_Glow"));
    auto* t = dynamic_cast<Texture2D*>(m->MainTexture().get());
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->name(), "Pair");
    EXPECT_EQ(t->width(), 2);
    EXPECT_TRUE(t->IsReadable());
    EXPECT_EQ(t->filterMode(), FilterMode::Point);
    EXPECT_EQ(t->WrapMode(), TextureWrapMode::Clamp);
    EXPECT_EQ(t->GetPixels32()[1], (Color32{0, 255, 0, 255}));
}

TEST_F(MaterialFileTest, BadValuesAreLoggedAndTheRestLoads) {
    Write("materials/Bad.json", R"({"type": "Material", "fields": {
        "shader": "Shiny", "color": "red", "renderQueue": 2001}})");
    Log::SetTerminalOutput(false);
    LogCapture log;
    TestEngine te(TestEngineOptions{root_, {}});
    Ref<Material> m = te.assets().Load<Material>("materials/Bad.json");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->shader()->name(), "Standard");
    EXPECT_EQ(m->color(), Color::white());
    // This field follows the two bad ones, so its value shows that reading went on after them.
    EXPECT_EQ(m->renderQueue(), 2001);
    EXPECT_TRUE(log.HasContaining(LogLevel::Error, "unknown shader 'Shiny'"));
    // One error is for the unknown shader and one for the colour that can't be read.
    EXPECT_EQ(log.Count(LogLevel::Error), 2u);
    Log::SetTerminalOutput(true);
}

}  // namespace
}  // namespace engine

#include "textures/user_texture_routines.h"

#include "textures/textures_test_support.h"

namespace game {
namespace {

using namespace textures_test;
namespace R = UserTextureRoutines;

// A source size, the longest-side limit and the size wanted back.
struct SizeCase {
    int w, h, limit, want_w, want_h;
};

TEST(DownscaleRule, FollowsTheLongestSideRule) {
    // The shorter side is scaled and rounded: 1500 x 1000 at 1024 gives 1000 * 1024 / 1500 =
    // 682.67, so 683. A picture already within the limit keeps its size, as does any picture when
    // the limit is 0.
    const SizeCase cases[] = {
        {3000, 4000, 1024, 768, 1024},  {4000, 3000, 1024, 1024, 768},
        {1500, 1000, 1024, 1024, 683},  {1080, 2400, 1024, 461, 1024},
        {2000, 2000, 1024, 1024, 1024}, {800, 600, 1024, 800, 600},
        {5, 2048, 1024, 2, 1024},  // 2.5 goes to the even neighbour
        {4000, 3000, 2048, 2048, 1536}, {30000, 1, 1024, 1024, 1},  // a side of 0 is 1
        {1, 30000, 1024, 1, 1024},      {4000, 3000, 0, 4000, 3000},
    };
    for (const SizeCase& c : cases) {
        const engine::PictureSize got = engine::ImageResize::FitLongestSide(c.w, c.h, c.limit);
        EXPECT_EQ(got, (engine::PictureSize{c.want_w, c.want_h}))
            << c.w << " x " << c.h << " at " << c.limit << " gave " << got.width << " x "
            << got.height;
    }
}

// Adds nothing to the shared fixture; it gives these tests a suite name of their own.
class RoutinesTest : public TexturesTest {};

TEST_F(RoutinesTest, TheConfiguredSlotWinsThenTheThreeBaseNames) {
    Material* standard = NewMaterial("S");
    EXPECT_EQ(R::ResolveTextureSlotName(standard, "_MainTex"), "_MainTex");
    // The material has no "_Decal", so the first of the fallback names is taken.
    EXPECT_EQ(R::ResolveTextureSlotName(standard, "_Decal"), "_BaseMap");
    Material* mainOnly = NewMaterial("M", ShaderWith({"_MainTex"}));
    EXPECT_EQ(R::ResolveTextureSlotName(mainOnly, "_BaseMap"), "_MainTex");
    Material* bare = NewMaterial("B", ShaderWith({}));
    // With no slot to find, the configured name comes back unchanged.
    EXPECT_EQ(R::ResolveTextureSlotName(bare, "_Decal"), "_Decal");
}

TEST_F(RoutinesTest, TheMaterialIndexByNameAndByIndex) {
    Material* wall = NewMaterial("Wall");
    Material* banner = NewMaterial("Banner_Mat (Instance)");
    MeshRenderer* r = RendererOn(nullptr, "R", {wall, banner});
    struct Case {
        int byIndex;
        const char* name;
        bool preferName;
        int want;
    };
    // Index 5 is past the two materials, so "banner" wins there even without preferName. The
    // "(Instance)" row would give 1 if the suffix weren't removed from the material's name before
    // matching.
    const Case cases[] = {
        {0, "banner", true, 1},   {0, "banner", false, 0},    {5, "banner", false, 1},
        {5, "", true, 0},         {1, "", true, 1},           {0, "BANNER_mat", true, 1},
        {-1, "nothing", true, 0}, {0, "(Instance)", true, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(R::ResolveMaterialIndex(r, c.byIndex, c.name, c.preferName), c.want)
            << c.byIndex << " '" << c.name << "' " << c.preferName;
    MeshRenderer* empty = RendererOn(nullptr, "E", {});
    EXPECT_EQ(R::ResolveMaterialIndex(empty, 0, "", true), -1);
}

TEST_F(RoutinesTest, AlphaIsRaisedToOneWithTheColourKept) {
    Material* m = NewMaterial("M");
    m->SetColor("_BaseColor", engine::Color(0.2f, 0.4f, 0.6f, 0.5f));
    R::ForceAlphaOne(m);
    const engine::Color c = m->GetColor("_BaseColor");
    EXPECT_FLOAT_EQ(c.a, 1.0f);
    EXPECT_FLOAT_EQ(c.r, 0.2f);
    EXPECT_FLOAT_EQ(c.b, 0.6f);
}

TEST_F(RoutinesTest, AReadableCopyOfANonReadableTextureFollowsTheRule) {
    Texture2D* source = SolidTexture(5, 2048, {10, 20, 30, 255}, false);
    Texture2D* copy = R::MakeReadableCopy(source, 1024);
    EXPECT_EQ(copy->width(), 2);
    EXPECT_EQ(copy->height(), 1024);
    EXPECT_TRUE(copy->IsReadable());
    EXPECT_GT(copy->MipmapCount(), 1);
    EXPECT_EQ(copy->GetPixels32()[0].g, 20);
    EXPECT_EQ(render().TemporariesInUse(), 0u);
    EXPECT_NE(R::MakeReadableCopy(source, 0), source);  // always a new texture
}

TEST_F(RoutinesTest, ThePreviewSpriteCoversTheTexture) {
    Texture2D* t = SolidTexture(40, 20, {1, 1, 1, 255});
    engine::Sprite* s = R::MakePreviewSprite(t);
    EXPECT_FLOAT_EQ(s->rect.width, 40);
    EXPECT_FLOAT_EQ(s->rect.height, 20);
    EXPECT_FLOAT_EQ(s->pivot.x, 0.5f);
    EXPECT_FLOAT_EQ(s->pixelsPerUnit, 100);
    // Destroying the sprite must leave the texture alive, since the texture isn't the sprite's to
    // destroy.
    s->Destroy();
    EXPECT_TRUE(t->alive());
}

}  // namespace
}  // namespace game

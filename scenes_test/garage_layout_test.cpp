// The garage's interface on windows of every shape, with the advert banner shown: each control,
// card and panel inside the screen and none over another (nor under the banner), on the main
// menu and in the selection panel; and every label shown whole, for each truck of the catalogue
// and in the dialogs.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "ads/banner_ad.h"
#include "garage/garage_truck_selector.h"
#include "platform/ads/banner_panel.h"
#include "platform/ads/local_ad_network.h"
#include "platform/data/testing.h"
#include "platform/input/scripted_input_source.h"
#include "platform/scene/game_object.h"
#include "platform/scene/world.h"
#include "platform/ui/button.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_rect.h"
#include "platform/ui/ui_system.h"
#include "platform/uidraw/label_checks_test_support.h"

namespace game {
namespace {

using engine::GameObject;

engine::UiRect ScreenRect(GameObject* go) {
    // Corners 0 and 2 are opposite ones, lower-left and upper-right, so their difference is the
    // size. The test compares the result directly with the window's width and height in pixels.
    const auto c = go->GetComponent<engine::RectTransform>()->GetWorldCorners();
    return {c[0].x, c[0].y, c[2].x - c[0].x, c[2].y - c[0].y};
}

bool Within(const GameObject* inner, const GameObject* outer) {
    for (const engine::Transform* t = inner->transform(); t; t = t->parent())
        if (t == outer->transform())
            return true;
    return false;
}

struct Screen {
    int width, height;
};
// Phones and desktops both ways up, from 800 x 600 to 4K, and two smaller ones.
constexpr Screen kScreens[] = {{1920, 1080}, {1280, 720}, {800, 800},   {720, 1280},  {2560, 1080},
                               {640, 360},   {800, 600},  {1280, 1024}, {3840, 2160}, {1080, 2400}};

class GarageLayout : public ::testing::Test {
  protected:
    // The garage on that screen, once its banner shows.
    void Load(Screen s) {
        input.SetScreen(s.width, s.height);
        ASSERT_TRUE(test.LoadScene("Garage"));
        for (int i = 0; i < 100 && !Banner(); ++i) {
            engine::LocalAdNetwork::Current()->WaitIdle();
            test.Step();
        }
        test.Step(2);
    }
    // The strip of the garage's own banner.
    GameObject* Banner() {
        auto* panel = test.world().FindFirst<engine::BannerPanel>(true);
        auto* ad = test.world().FindFirst<BannerAd>(true);
        return panel && ad && ad->bannerView ? panel->StripOf(*ad->bannerView) : nullptr;
    }
    void Browse() {
        test.world().FindByName("MainMenu")->SetActive(false);
        Find("Canvas/SelectionPanel")->SetActive(true);
        test.Step();
    }
    GameObject* Find(const std::string& path) {
        const size_t slash = path.find('/');
        GameObject* root = test.world().FindByName(path.substr(0, slash));
        if (!root || slash == std::string::npos)
            return root;
        engine::Transform* t = root->transform()->Find(path.substr(slash + 1));
        return t ? t->gameObject() : nullptr;
    }
    // The graphics drawn over `top` (a pop-up, a dialog) that are not its own, one a line.
    std::string DrawnOver(GameObject* top) {
        const auto items = engine::UiSystem::Current()->BuildDrawList();
        const engine::UiRect box = ScreenRect(top);
        size_t first = items.size();
        for (size_t i = 0; i < items.size() && first == items.size(); ++i)
            if (Within(items[i].graphic->gameObject(), top))
                first = i;
        std::string over;
        for (size_t i = first; i < items.size(); ++i) {
            GameObject* go = items[i].graphic->gameObject();
            const auto& c = items[i].corners;
            if (!Within(go, top) && c[0].x < box.XMax() && box.XMin() < c[2].x &&
                c[0].y < box.YMax() && box.YMin() < c[2].y)
                over += engine::label_checks::PathOf(go) + "\n";
        }
        return over;
    }
    std::string CutOff() {
        return engine::label_checks::LabelsCutOff(*engine::UiSystem::Current());
    }
    // The labels of a pop-up or dialog that come nearer its left or right edge than its buttons
    // do (40 units of its own), one a line.
    static std::string OffTheMargins(GameObject* box) {
        const engine::UiRect outer = ScreenRect(box);
        const float margin =
            40 * outer.width / box->GetComponent<engine::RectTransform>()->LaidOutRect().width;
        std::string near;
        for (engine::Text* label : box->GetComponentsInChildren<engine::Text>(false)) {
            const engine::UiRect r = ScreenRect(label->gameObject());
            if (r.XMin() < outer.XMin() + margin - 0.5f || r.XMax() > outer.XMax() - margin + 0.5f)
                near += engine::label_checks::PathOf(label->gameObject()) + "\n";
        }
        return near;
    }

    engine::TestEngine test{{.assets_root = {}, .project_file = "project.json"}};
    engine::ScriptedInputSource& input = engine::ScriptedInputSource::Install(test.engine());
};

TEST_F(GarageLayout, FitsAnyWindowWithoutOverlaps) {
    for (const Screen s : kScreens) {
        for (const bool browsing : {false, true}) {
            SCOPED_TRACE(std::to_string(s.width) + " x " + std::to_string(s.height) +
                         (browsing ? ", browsing" : ", main menu"));
            Load(s);
            if (browsing)
                Browse();
            std::vector<GameObject*> parts{Banner()};
            ASSERT_NE(parts[0], nullptr) << "no banner";
            for (const char* name :
                 {"Header", "Cash", "TruckCard", "QualitySetting", "LiveryPanel", "PicturePanel"}) {
                parts.push_back(test.world().FindByName(name));
                EXPECT_NE(parts.back(), nullptr) << name;
            }
            for (engine::Button* b : test.world().FindAll<engine::Button>(false))
                if (b->gameObject()->GetComponent<engine::RectTransform>())
                    parts.push_back(b->gameObject());
            std::vector<std::pair<GameObject*, engine::UiRect>> shown;
            for (GameObject* part : parts) {
                ASSERT_NE(part, nullptr);
                const engine::UiRect r = ScreenRect(part);
                EXPECT_GE(r.XMin(), -0.5f) << part->name();
                EXPECT_GE(r.YMin(), -0.5f) << part->name();
                EXPECT_LE(r.XMax(), s.width + 0.5f) << part->name();
                EXPECT_LE(r.YMax(), s.height + 0.5f) << part->name();
                for (const auto& [other, o] : shown) {
                    if (Within(part, other))  // a panel's own buttons
                        continue;
                    EXPECT_FALSE(r.XMin() < o.XMax() && o.XMin() < r.XMax() &&
                                 r.YMin() < o.YMax() && o.YMin() < r.YMax())
                        << part->name() << " overlaps " << other->name();
                }
                shown.emplace_back(part, r);
            }
            EXPECT_GE(shown.size(), browsing ? 16u : 17u);
            EXPECT_EQ(CutOff(), "");
        }
    }
}

TEST_F(GarageLayout, EveryLabelShowsWholeForEachTruckAndInTheDialogs) {
    for (const Screen s : {Screen{800, 600}, Screen{1280, 720}, Screen{720, 1280},
                           Screen{1080, 2400}, Screen{3840, 2160}}) {
        SCOPED_TRACE(std::to_string(s.width) + " x " + std::to_string(s.height));
        Load(s);
        Browse();
        auto* selector = test.world().FindFirst<GarageTruckSelector>(true);
        ASSERT_NE(selector, nullptr);
        selector->OpenSelection();
        std::vector<std::string> names;
        for (int i = 0; i < 5; ++i) {
            test.Step();
            names.push_back(selector->nameText->text);
            EXPECT_EQ(CutOff(), "") << names.back();
            selector->Next();
        }
        EXPECT_NE(std::find(names.begin(), names.end(), "Pelikan Bak Datar"), names.end());
        EXPECT_NE(names.front(), names.back());
        selector->ShowInsufficientPopup();
        test.Step();
        EXPECT_EQ(CutOff(), "") << "Uang Tidak Cukup";
        EXPECT_EQ(DrawnOver(selector->insufficientPopup.get()), "");
        EXPECT_EQ(OffTheMargins(selector->insufficientPopup.get()), "");
        for (const char* dialog : {"Canvas/ResetConfirm", "Canvas/ExitAndLink/ExitConfirm"}) {
            Find(dialog)->SetActive(true);
            test.Step();
            EXPECT_EQ(CutOff(), "") << dialog;
            EXPECT_EQ(DrawnOver(Find(dialog)), "") << dialog;
            EXPECT_EQ(OffTheMargins(Find(std::string(dialog) + "/Dialog")), "") << dialog;
            Find(dialog)->SetActive(false);
        }
    }
}

}  // namespace
}  // namespace game

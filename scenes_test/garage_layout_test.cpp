// The garage's interface on windows of every shape: each control and card inside the screen and
// none over another, on the main menu and in the selection panel.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/data/testing.h"
#include "platform/input/scripted_input_source.h"
#include "platform/scene/game_object.h"
#include "platform/scene/world.h"
#include "platform/ui/button.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_rect.h"

namespace game {
namespace {

using engine::GameObject;

engine::UiRect ScreenRect(GameObject* go) {
    // Corners 0 and 2 are opposite ones, lower-left and upper-right, so their difference is the
    // size. The test compares the result directly with the window's width and height in pixels.
    const auto c = go->GetComponent<engine::RectTransform>()->GetWorldCorners();
    return {c[0].x, c[0].y, c[2].x - c[0].x, c[2].y - c[0].y};
}

TEST(GarageLayout, FitsAnyWindowWithoutOverlaps) {
    struct Screen {
        int width, height;
    };
    for (const Screen s : {Screen{1920, 1080}, Screen{1280, 720}, Screen{800, 800},
                           Screen{720, 1280}, Screen{2560, 1080}, Screen{640, 360}}) {
        for (const bool browsing : {false, true}) {
            SCOPED_TRACE(std::to_string(s.width) + " x " + std::to_string(s.height) +
                         (browsing ? ", browsing" : ", main menu"));
            // A fresh engine for each window and view, so no layout or opened panel carries over
            // from the round before.
            engine::TestEngine test{{.assets_root = {}, .project_file = "project.json"}};
            auto& input = engine::ScriptedInputSource::Install(test.engine());
            input.SetScreen(s.width, s.height);
            ASSERT_TRUE(test.LoadScene("Garage"));
            test.Step(3);
            if (browsing) {
                test.world().FindByName("MainMenu")->SetActive(false);
                // The panel is reached through the canvas's transform because it starts inactive
                // and a search of the world by name passes over inactive objects.
                test.world()
                    .FindByName("Canvas")
                    ->transform()
                    ->Find("SelectionPanel")
                    ->gameObject()
                    ->SetActive(true);
                test.Step();
            }
            std::vector<GameObject*> parts;
            for (const char* name : {"Header", "Cash", "TruckCard"})
                parts.push_back(test.world().FindByName(name));
            // Inactive buttons are left out, so those of the hidden view aren't compared with the
            // ones on show.
            for (engine::Button* b : test.world().FindAll<engine::Button>(false))
                if (b->gameObject()->GetComponent<engine::RectTransform>())
                    parts.push_back(b->gameObject());
            std::vector<std::pair<GameObject*, engine::UiRect>> shown;
            for (GameObject* part : parts) {
                ASSERT_NE(part, nullptr);
                const engine::UiRect r = ScreenRect(part);
                // Half a pixel of slack on every side allows for rounding when the layout is
                // scaled to the window.
                EXPECT_GE(r.xMin(), -0.5f) << part->name();
                EXPECT_GE(r.yMin(), -0.5f) << part->name();
                EXPECT_LE(r.xMax(), s.width + 0.5f) << part->name();
                EXPECT_LE(r.yMax(), s.height + 0.5f) << part->name();
                // Each part is compared with those before it, so a pair is checked once. The
                // comparisons are strict: parts spanning 0 to 100 and 100 to 200 touch but don't
                // overlap.
                for (const auto& [other, o] : shown)
                    EXPECT_FALSE(r.xMin() < o.xMax() && o.xMin() < r.xMax() &&
                                 r.yMin() < o.yMax() && o.yMin() < r.yMax())
                        << part->name() << " overlaps " << other->name();
                shown.emplace_back(part, r);
            }
            // Keeps the test from passing on a nearly empty screen: the three named parts plus at
            // least five buttons on the main menu, or four while browsing.
            EXPECT_GE(shown.size(), browsing ? 7u : 8u);
        }
    }
}

}  // namespace
}  // namespace game

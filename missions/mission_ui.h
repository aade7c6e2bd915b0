#pragma once

#include <array>
#include <string>

#include "missions/mission_definition.h"
#include "platform/core/ref.h"
#include "platform/data/registration.h"
#include "platform/scene/component.h"
#include "platform/scene/game_object.h"
#include "platform/ui/text.h"

namespace game {

// The mission text of the driving screen: the mission's title, what to do now, and the last
// status line of the manager. Its panel shows only while a line has text: an empty one would
// be a dark box over the road. The panel fits the lines that have text: they stack from its top
// with the spacing the scene gives them, and it ends the scene's bottom margin below the last,
// so a lone status line (a mission offered) is a one-line box.
class MissionUI : public engine::Component {
  public:
    engine::Ref<engine::GameObject> root;
    engine::Ref<engine::Text> titleText;
    engine::Ref<engine::Text> objectiveText;
    engine::Ref<engine::Text> hintText;

    // Empties the three lines.
    void Clear();

    void Start() override;

    static void Fields(engine::TypeBuilder<MissionUI>& t);

  private:
    void OnMissionStarted(MissionDefinition* mission);
    void OnMissionCompleted(MissionDefinition* mission);
    void OnStatusText(const std::string& text);
    void ShowWhileText();
    // Takes the scene's layout of the lines in the panel, the first time only.
    void TakeLayout();
    void FitToLines();

    // Where the scene put a line: its top below the panel's top, its height, the space after it.
    struct LineLayout {
        float top = 0, height = 0, gap = 0;
    };
    std::array<engine::Text*, 3> Lines() const {
        return {titleText.get(), objectiveText.get(), hintText.get()};
    }
    std::array<LineLayout, 3> _lines{};
    float _bottomMargin = 0;
    bool _layoutTaken = false;
    bool _fits = false;
};

}  // namespace game

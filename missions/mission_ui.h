#pragma once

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
// be a dark box over the road.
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
};

}  // namespace game

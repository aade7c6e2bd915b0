#pragma once

#include <string>

#include "platform/data/registration.h"
#include "platform/scene/component.h"

namespace game {

// A button's way to another scene ("Drive" from the garage into the town, back to the garage
// from the driving interface): bound in scene data as
//   {"target": {"ref": "x", "component": "SceneSwitch"}, "method": "LoadSceneByName",
//    "arg": "Town"}
// The scene loads at the start of the next frame, so the pressed button's own click ends first.
// An unknown scene is logged by the scene system and the current scene goes on.
class SceneSwitch : public engine::Component {
  public:
    void LoadSceneByName(std::string sceneName);

    static void Fields(engine::TypeBuilder<SceneSwitch>& t);
};

}  // namespace game

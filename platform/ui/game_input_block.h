#pragma once

#include "platform/scene/component.h"

namespace engine {

// Holds the game's input while it lives (a full-screen panel over the game, such as an advert
// or the gallery browser): the game's static Input reads nothing, the pointers pressed before
// it are let go, and the user interface still gets the pointers.
class GameInputBlock : public Component {
  public:
    void Awake() override;
    void OnDestroy() override;

  private:
    bool blocking_ = false;
};

}  // namespace engine

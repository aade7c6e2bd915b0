#pragma once

#include "missions/mission_definition.h"
#include "platform/core/ref.h"
#include "platform/data/registration.h"
#include "platform/scene/component.h"
#include "platform/scene/game_object.h"
#include "platform/ui/button.h"
#include "platform/ui/text.h"

namespace game {

// The offer dialog: opens on the manager's offer with the mission's title, description and
// reward; accepting shows an advert and starts the mission at once, cancelling declines it. The
// component sits outside its own panel, which hiding would otherwise disable.
class MissionOfferUI : public engine::Component {
  public:
    engine::Ref<engine::GameObject> root;
    engine::Ref<engine::Text> titleText;
    engine::Ref<engine::Text> descText;
    engine::Ref<engine::Text> rewardText;
    engine::Ref<engine::Button> acceptButton;
    engine::Ref<engine::Button> cancelButton;

    // The mission on display; none while closed.
    MissionDefinition* offered() const { return _offered.get(); }

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

    static void Fields(engine::TypeBuilder<MissionOfferUI>& t);

  private:
    void OnOffer(MissionDefinition* mission);
    void OnAccept();
    void OnCancel();
    void Close();

    engine::Ref<MissionDefinition> _offered;
};

}  // namespace game

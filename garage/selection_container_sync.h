#pragma once

#include "garage/garage_truck_selector.h"
#include "platform/core/ref.h"
#include "platform/data/registration.h"
#include "platform/scene/component.h"

namespace game {

// On the garage's selection panel: showing the panel opens the selector's selection mode,
// hiding it closes it, committing the previewed truck or (by default) going back to the
// committed one.
class SelectionContainerSync : public engine::Component {
  public:
    engine::Ref<GarageTruckSelector> selector;
    bool commitOnDisable = false;

    void OnEnable() override;
    void OnDisable() override;

    // For buttons: close the selection, then hide the panel.
    void CloseWithoutCommit();
    void CloseWithCommit();

    static void Fields(engine::TypeBuilder<SelectionContainerSync>& t);

  private:
    void CloseAndHide(bool commit);
};

}  // namespace game

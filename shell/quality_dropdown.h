#pragma once

#include "platform/core/ref.h"
#include "platform/data/registration.h"
#include "platform/scene/component.h"
#include "platform/ui/dropdown.h"
#include "platform/ui/text_dropdown.h"

namespace game {

// The quality setting's control: a dropdown of the project's quality levels showing the saved
// one; a pick applies that level at once and saves it.
class QualityDropdown : public engine::Component {
  public:
    static constexpr const char* PREF_KEY = "qualityIndex";

    // Taken from the same object when unset; when both exist only textDropdown is filled.
    engine::Ref<engine::TextDropdown> textDropdown;
    engine::Ref<engine::Dropdown> basicDropdown;

    void Awake() override;
    void OnDestroy() override;

    // Both dropdowns that exist show the current level, without their change events.
    void RefreshFromCurrent();
    // Sets the level with its costly changes; stores nothing.
    void ApplyQuality(int index);

    void OnDropdownChangedText(int index);
    void OnDropdownChangedBasic(int index);
    void ApplyAndSave(int index);

    static void Fields(engine::TypeBuilder<QualityDropdown>& t);
};

}  // namespace game

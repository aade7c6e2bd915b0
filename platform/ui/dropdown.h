#pragma once

#include <string>
#include <vector>

#include "platform/core/event.h"
#include "platform/core/ref.h"
#include "platform/scene/game_object.h"
#include "platform/ui/image.h"
#include "platform/ui/selectable.h"
#include "platform/ui/sprite.h"
#include "platform/ui/text.h"

namespace engine {

// A list of options of which one (value, its index) is shown in the caption. A click opens the
// list over everything, one item per option, with a screen-wide blocker behind it; clicking an
// item chooses it, clicking elsewhere closes the list.
//
// value is kept in 0..count-1 (0 without options): setValue clamps, and raises onValueChanged
// only when the value changes; SetValueWithoutNotify never raises it. The caption follows every
// change of the value and the options; RefreshShownValue shows it again after other edits.
// TextDropdown is the same control under the text-widget kind's name.
class Dropdown : public Selectable, public IPointerClickHandler {
  public:
    struct OptionData {
        std::string text;
        Ref<Sprite> image;
        static void Fields(TypeBuilder<OptionData>& t);
    };

    Ref<Text> captionText;
    Ref<Image> captionImage;
    // Height of one item of the open list, canvas units.
    float itemHeight = 40;
    // Background of the open list and its items; none draws the item texts only.
    Ref<Sprite> listSprite;
    Event<int> onValueChanged;

    const std::vector<OptionData>& options() const { return options_; }
    void SetOptions(std::vector<OptionData> options);
    // Empties the list; value becomes 0 without the event.
    void ClearOptions();
    void AddOptions(const std::vector<std::string>& texts);
    void AddOptionData(const std::vector<OptionData>& options);

    int value() const { return value_; }
    void SetValue(int v) { Set(v, true); }
    void SetValueWithoutNotify(int v) { Set(v, false); }
    void RefreshShownValue();

    // Opens the list (interactable controls on a canvas only); Hide closes it.
    void Show();
    void Hide();
    bool IsExpanded() const { return static_cast<bool>(list_); }
    // The open list's object; none while closed.
    GameObject* list() const { return list_.get(); }

    void Start() override;
    void OnDisable() override;
    void OnPointerClick(PointerEventData& eventData) override;
    // An item of the open list was clicked (-1: the blocker).
    void OnItemClicked(int index);

    static void Fields(TypeBuilder<Dropdown>& t);

  private:
    void Set(int v, bool notify);
    int Clamped(int v) const;

    std::vector<OptionData> options_;
    int value_ = 0;
    Ref<GameObject> list_;
    Ref<GameObject> blocker_;
};

}  // namespace engine

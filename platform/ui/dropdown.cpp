#include "platform/ui/dropdown.h"

#include <algorithm>

#include "platform/data/type_registry.h"
#include "platform/scene/world.h"
#include "platform/ui/canvas.h"
#include "platform/ui/dropdown_item.h"
#include "platform/ui/rect_transform.h"

namespace engine {

namespace {
// The blocker sorts one below the list, so items get their clicks and the blocker takes those
// beside them.
constexpr int kBlockerOrder = 29999;
constexpr int kListOrder = 30000;
constexpr float kLabelMargin = 10;
const Vector4 kItemColor{1, 1, 1, 1};
const Vector4 kChosenItemColor{0.85f, 0.85f, 0.85f, 1};

RectTransform* AddRect(GameObject* go, Vector2 anchor_min, Vector2 anchor_max, Vector2 pivot,
                       Vector2 position, Vector2 size) {
    auto* rt = go->AddComponent<RectTransform>();
    rt->anchorMin = anchor_min;
    rt->anchorMax = anchor_max;
    rt->pivot = pivot;
    rt->anchoredPosition = position;
    rt->sizeDelta = size;
    return rt;
}

// Without overrideSorting a nested canvas draws with its root and the order would have no effect.
void AddSortingCanvas(GameObject* go, int order) {
    auto* c = go->AddComponent<Canvas>();
    c->overrideSorting = true;
    c->sortingOrder = order;
}
}  // namespace

void Dropdown::OptionData::Fields(TypeBuilder<OptionData>& t) {
    t.Field("text", &OptionData::text);
    t.Field("image", &OptionData::image);
}

ENGINE_REGISTER_RECORD(Dropdown::OptionData, "Dropdown.OptionData");

int Dropdown::Clamped(int v) const {
    // Must come first: with no options the upper bound would be -1, below the lower one, which
    // std::clamp does not allow.
    if (options_.empty())
        return 0;
    return std::clamp(v, 0, static_cast<int>(options_.size()) - 1);
}

void Dropdown::Set(int v, bool notify) {
    const int clamped = Clamped(v);
    // Compared after clamping: with two options and value 1, setting 5 ends here without an event.
    if (clamped == value_)
        return;
    value_ = clamped;
    // Caption and value are up to date before listeners run, so a listener reads the new state.
    RefreshShownValue();
    if (notify)
        onValueChanged.Invoke(value_);
}

void Dropdown::SetOptions(std::vector<OptionData> options) {
    options_ = std::move(options);
    value_ = Clamped(value_);
    RefreshShownValue();
}

void Dropdown::ClearOptions() {
    options_.clear();
    value_ = 0;
    RefreshShownValue();
}

void Dropdown::AddOptions(const std::vector<std::string>& texts) {
    for (const std::string& t : texts)
        options_.push_back({t, {}});
    RefreshShownValue();
}

void Dropdown::AddOptionData(const std::vector<OptionData>& options) {
    options_.insert(options_.end(), options.begin(), options.end());
    RefreshShownValue();
}

void Dropdown::RefreshShownValue() {
    const bool has = value_ >= 0 && value_ < static_cast<int>(options_.size());
    if (Text* caption = captionText.get())
        caption->text = has ? options_[static_cast<size_t>(value_)].text : std::string();
    if (Image* image = captionImage.get()) {
        image->sprite = has ? options_[static_cast<size_t>(value_)].image : Ref<Sprite>();
        image->SetEnabled(static_cast<bool>(image->sprite));
    }
}

void Dropdown::Start() {
    // The registered fields point straight at value_ and options_, past the clamping in Set, so
    // the pair is brought into line here.
    value_ = Clamped(value_);
    RefreshShownValue();
}

void Dropdown::OnDisable() {
    Selectable::OnDisable();
    // The list hangs under the root canvas and not under the dropdown, so it would not vanish
    // along with it.
    Hide();
}

void Dropdown::OnPointerClick(PointerEventData& eventData) {
    if (eventData.button != InputButton::Left || !IsActiveAndEnabled() || !IsInteractable())
        return;
    Show();
}

void Dropdown::Show() {
    if (IsExpanded() || !IsActiveAndEnabled() || !IsInteractable())
        return;
    Canvas* near = GetComponentInParent<Canvas>();
    RectTransform* own = GetComponent<RectTransform>();
    if (!near || !own)
        return;
    Canvas* root = near->rootCanvas();
    RectTransform* root_rect = root->GetComponent<RectTransform>();
    if (!root_rect)
        return;

    // The dropdown's corners in the root canvas's space, whose origin the root's pivot anchors.
    const auto corners = own->GetWorldCorners();
    const Transform* root_t = root_rect->transform();
    const Vector3 bottom_left = root_t->InverseTransformPoint(corners[0]);
    const Vector3 top_left = root_t->InverseTransformPoint(corners[1]);
    const Vector3 top_right = root_t->InverseTransformPoint(corners[2]);
    const float width = top_right.x - top_left.x;
    const float height = itemHeight * static_cast<float>(options_.size());
    const bool above = bottom_left.y - height < root_rect->rect().YMin();

    World& world = gameObject()->world();
    GameObject* blocker = world.CreateObject("Blocker", root->transform());
    AddRect(blocker, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    AddSortingCanvas(blocker, kBlockerOrder);
    blocker->AddComponent<Image>()->color = Vector4(0, 0, 0, 0);
    auto* blocker_item = blocker->AddComponent<DropdownItem>();
    blocker_item->owner = this;
    blocker_item->index = -1;
    blocker_ = blocker;

    GameObject* list = world.CreateObject("Dropdown List", root->transform());
    AddRect(list, root_rect->pivot, root_rect->pivot, above ? Vector2(0, 0) : Vector2(0, 1),
            above ? Vector2(top_left) : Vector2(bottom_left), {width, height});
    AddSortingCanvas(list, kListOrder);
    auto* background = list->AddComponent<Image>();
    background->sprite = listSprite;
    list_ = list;

    const Text* caption = captionText.get();
    for (size_t i = 0; i < options_.size(); ++i) {
        GameObject* item = world.CreateObject("Item " + std::to_string(i) + ": " + options_[i].text,
                                              list->transform());
        AddRect(item, {0, 1}, {1, 1}, {0.5f, 1}, {0, -itemHeight * static_cast<float>(i)},
                {0, itemHeight});
        auto* image = item->AddComponent<Image>();
        image->sprite = listSprite;
        image->color = static_cast<int>(i) == value_ ? kChosenItemColor : kItemColor;
        auto* handler = item->AddComponent<DropdownItem>();
        handler->owner = this;
        handler->index = static_cast<int>(i);

        GameObject* label = world.CreateObject("Item Label", item->transform());
        AddRect(label, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-2 * kLabelMargin, 0});
        auto* text = label->AddComponent<Text>();
        text->text = options_[i].text;
        text->alignment = TextAnchor::MiddleLeft;
        text->raycastTarget = false;
        text->fontSize = caption ? caption->fontSize : 14;
        text->color = caption ? caption->color : Vector4(0, 0, 0, 1);
        text->font = caption ? caption->font : Ref<Object>();
    }
}

void Dropdown::Hide() {
    if (GameObject* l = list_.get())
        Destroy(l);
    if (GameObject* b = blocker_.get())
        Destroy(b);
    // Cleared at once, so IsExpanded is false on return and a second Hide does nothing.
    list_.Reset();
    blocker_.Reset();
}

void Dropdown::OnItemClicked(int index) {
    if (index >= 0)
        SetValue(index);
    Hide();
}

void Dropdown::Fields(TypeBuilder<Dropdown>& t) {
    t.Inherit<Selectable>();
    t.Field("options", &Dropdown::options_);
    t.Field("value", &Dropdown::value_);
    t.Field("captionText", &Dropdown::captionText);
    t.Field("captionImage", &Dropdown::captionImage);
    t.Field("itemHeight", &Dropdown::itemHeight);
    t.Field("listSprite", &Dropdown::listSprite);
    t.Field("onValueChanged", &Dropdown::onValueChanged);
    t.Method("RefreshShownValue", &Dropdown::RefreshShownValue);
    t.Method("Show", &Dropdown::Show);
    t.Method("Hide", &Dropdown::Hide);
    t.Method("ClearOptions", &Dropdown::ClearOptions);
    t.Method("SetValueWithoutNotify", &Dropdown::SetValueWithoutNotify);
}

ENGINE_REGISTER_COMPONENT(Dropdown);

}  // namespace engine

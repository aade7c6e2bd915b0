#include "missions/mission_ui.h"

#include "missions/mission_manager.h"
#include "platform/data/type_registry.h"
#include "platform/ui/rect_transform.h"

namespace game {

void MissionUI::Fields(engine::TypeBuilder<MissionUI>& t) {
    t.Field("root", &MissionUI::root);
    t.Field("titleText", &MissionUI::titleText);
    t.Field("objectiveText", &MissionUI::objectiveText);
    t.Field("hintText", &MissionUI::hintText);
    t.Method("Clear", &MissionUI::Clear);
}

ENGINE_REGISTER_COMPONENT(MissionUI);

void MissionUI::Start() {
    // Never removed: the kept manager skips (and drops) them once this component is gone.
    if (MissionManager* manager = MissionManager::Instance()) {
        manager->onMissionStarted.AddListener(this, &MissionUI::OnMissionStarted);
        manager->onMissionCompleted.AddListener(this, &MissionUI::OnMissionCompleted);
        manager->onMissionStatusChangedText.AddListener(this, &MissionUI::OnStatusText);
    }
    if (root)
        root->SetActive(true);
    // Wipes text set up in the scene, which would otherwise stay until the first event.
    Clear();
}

void MissionUI::Clear() {
    for (const auto* line : {&titleText, &objectiveText, &hintText})
        if (*line)
            (*line)->text.clear();
    ShowWhileText();
}

void MissionUI::ShowWhileText() {
    if (!root)
        return;
    bool any = false;
    for (const auto* line : {&titleText, &objectiveText, &hintText})
        any = any || (*line && !(*line)->text.empty());
    FitToLines();
    root->SetActive(any);
}

namespace {

// A rectangle whose height is its own (both vertical anchors at the parent's top).
bool TopAnchored(const engine::RectTransform* rt) {
    return rt && rt->anchorMin.y == 1 && rt->anchorMax.y == 1;
}

}  // namespace

void MissionUI::TakeLayout() {
    if (_layoutTaken || !root)
        return;
    _layoutTaken = true;
    auto* panel = root->GetComponent<engine::RectTransform>();
    if (!panel || panel->anchorMin.y != panel->anchorMax.y)
        return;
    const std::array<engine::Text*, 3> texts = Lines();
    float end = 0;
    for (size_t i = 0; i < texts.size(); ++i) {
        engine::RectTransform* rt = texts[i] ? texts[i]->rectTransform() : nullptr;
        // Lines laid out otherwise (stretched, or not in the panel) are left where they are.
        if (!TopAnchored(rt) || rt->transform()->parent() != root->transform())
            return;
        const float top = -rt->anchoredPosition.y - (1 - rt->pivot.y) * rt->sizeDelta.y;
        _lines[i] = {top, rt->sizeDelta.y, 0};
        if (i > 0)
            _lines[i - 1].gap = top - end;
        end = top + rt->sizeDelta.y;
    }
    _bottomMargin = panel->sizeDelta.y - end;
    _fits = true;
}

void MissionUI::FitToLines() {
    TakeLayout();
    if (!_fits)
        return;
    auto* panel = root->GetComponent<engine::RectTransform>();
    if (!panel)
        return;
    const std::array<engine::Text*, 3> texts = Lines();
    float y = _lines[0].top, end = 0;
    for (size_t i = 0; i < texts.size(); ++i) {
        engine::RectTransform* rt = texts[i] ? texts[i]->rectTransform() : nullptr;
        if (!rt || texts[i]->text.empty())
            continue;
        rt->anchoredPosition.y = -(y + (1 - rt->pivot.y) * _lines[i].height);
        end = y + _lines[i].height;
        y = end + _lines[i].gap;
    }
    panel->sizeDelta.y = end + _bottomMargin;
}

void MissionUI::OnMissionStarted(MissionDefinition* mission) {
    if (titleText && mission)
        titleText->text = mission->title;
    if (objectiveText)
        objectiveText->text = "Antarkan muatan ke tujuan (Dropoff).";
    ShowWhileText();
}

void MissionUI::OnMissionCompleted(MissionDefinition* /*mission*/) {
    if (objectiveText)
        objectiveText->text = "Selesai!";
    ShowWhileText();
}

void MissionUI::OnStatusText(const std::string& text) {
    if (hintText)
        hintText->text = text;
    ShowWhileText();
}

}  // namespace game

#include "missions/mission_ui.h"

#include "missions/mission_manager.h"
#include "platform/data/type_registry.h"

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
    root->SetActive(any);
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

#include "missions/mission_offer_ui.h"

#include "ads/interstitial_ad_manager.h"
#include "missions/mission_manager.h"
#include "platform/core/format.h"
#include "platform/data/type_registry.h"

namespace game {

void MissionOfferUI::Fields(engine::TypeBuilder<MissionOfferUI>& t) {
    t.Field("root", &MissionOfferUI::root);
    t.Field("titleText", &MissionOfferUI::titleText);
    t.Field("descText", &MissionOfferUI::descText);
    t.Field("rewardText", &MissionOfferUI::rewardText);
    t.Field("acceptButton", &MissionOfferUI::acceptButton);
    t.Field("cancelButton", &MissionOfferUI::cancelButton);
}

ENGINE_REGISTER_COMPONENT(MissionOfferUI);

void MissionOfferUI::Awake() {
    if (root)
        root->SetActive(false);
}

// The manager is looked up only here, so it must be awake by now; one that appears later is not
// heard until the dialog is enabled again.
void MissionOfferUI::OnEnable() {
    if (MissionManager* manager = MissionManager::Instance())
        manager->onMissionOfferRequested.AddListener(this, &MissionOfferUI::OnOffer);
    if (acceptButton)
        acceptButton->onClick.AddListener(this, &MissionOfferUI::OnAccept);
    if (cancelButton)
        cancelButton->onClick.AddListener(this, &MissionOfferUI::OnCancel);
}

// Mirrors OnEnable, so that enabling again does not leave a listener registered twice.
void MissionOfferUI::OnDisable() {
    if (MissionManager* manager = MissionManager::Instance())
        manager->onMissionOfferRequested.RemoveListener(this, &MissionOfferUI::OnOffer);
    if (acceptButton)
        acceptButton->onClick.RemoveListener(this, &MissionOfferUI::OnAccept);
    if (cancelButton)
        cancelButton->onClick.RemoveListener(this, &MissionOfferUI::OnCancel);
}

void MissionOfferUI::OnOffer(MissionDefinition* mission) {
    _offered = mission;
    if (root)
        root->SetActive(true);
    if (titleText)
        titleText->text = mission ? mission->title : "Misi";
    if (descText)
        descText->text = mission ? mission->description : "";
    // N0 groups thousands the way the current culture does: 1000 reads 1.000 in Indonesian and
    // 1,000 in English.
    if (rewardText)
        rewardText->text =
            mission ? engine::Format("Pendapatan : Rp. {0:N0}", mission->rewardCash) : "";
}

void MissionOfferUI::OnAccept() {
    // Nothing waits for the advert: the mission starts while it shows.
    if (InterstitialAdManager* ads = InterstitialAdManager::Instance.get())
        ads->ShowInterstitial();
    if (MissionManager* manager = MissionManager::Instance())
        manager->AcceptOfferedMission();
    // Closes whether or not the mission started; a failure is reported by the manager's status
    // line.
    Close();
}

void MissionOfferUI::OnCancel() {
    if (MissionManager* manager = MissionManager::Instance())
        manager->CancelOfferedMission();
    Close();
}

void MissionOfferUI::Close() {
    _offered.Reset();
    if (root)
        root->SetActive(false);
}

}  // namespace game

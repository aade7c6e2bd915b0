#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_source.h"
#include "platform/core/ref.h"
#include "platform/data/registration.h"
#include "platform/scene/component.h"
#include "platform/scene/game_object.h"
#include "platform/scene/transform.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"

namespace game {

class CameraModesController;
class PhotoModeManager;
class TruckDatabase;

// The garage's truck browser and shop: shows one truck's garage model at spawnPoint with its
// icon, name, price and a select-or-buy button. In selection mode next and previous browse the
// catalogue; select-or-buy selects an owned truck, or buys the shown one and selects it, which
// stores the selection and switches the interface back to the main menu. The shown model is
// handed to the garage camera rig and to photo mode.
class GarageTruckSelector : public engine::Component {
  public:
    engine::Ref<TruckDatabase> database;
    engine::Ref<engine::Transform> spawnPoint;
    bool keepWorldPosition = false;

    engine::Ref<engine::Button> nextButton;
    engine::Ref<engine::Button> prevButton;
    engine::Ref<engine::Button> selectButton;
    engine::Ref<engine::Image> iconImage;
    engine::Ref<engine::Text> nameText;
    engine::Ref<engine::Text> priceText;
    engine::Ref<engine::Text> selectButtonLabel;

    // Never searched for: only what the scene sets.
    engine::Ref<CameraModesController> garageCam;
    engine::Ref<PhotoModeManager> photoMode;

    std::vector<engine::Ref<engine::GameObject>> selectionCanvasesToHide;
    std::vector<engine::Ref<engine::GameObject>> mainMenuCanvasesToShow;

    engine::Ref<engine::GameObject> insufficientPopup;
    engine::Ref<engine::Text> insufficientText;
    std::string insufficientMessage = "Uang Tidak Cukup";
    // Seconds of game time; 0 or less keeps the popup up.
    float autoHidePopupAfter = 1.5f;

    engine::Ref<engine::AudioSource> sfxSource;
    engine::Ref<engine::AudioClip> buySuccessClip;
    engine::Ref<engine::AudioClip> buyFailedClip;
    float sfxVolume = 1;

    void Awake() override;
    void Start() override;

    // Selection mode at the committed truck; called when the selection panel is shown.
    void OpenSelection();
    // Leaves selection mode and shows the committed truck; without commit the preview is dropped.
    void CloseSelection(bool commit = false);
    void Next();
    void Previous();
    // Selects the current truck when owned, else buys it when the cash covers it; then commits.
    void SelectOrBuy();

    void SpawnByIndex(int idx);
    void UpdatePriceUI(int idx);
    void ToggleCanvasesOnCommit();
    void ShowInsufficientPopup();
    void HideInsufficientPopup();
    void PlaySfx(const engine::Ref<engine::AudioClip>& clip);
    // The first of root and its descendants (inactive ones included, root first, depth first)
    // named exactly name; none for a missing root.
    static engine::Transform* FindByNameDeep(engine::Transform* root, std::string_view name);

    int committedIndex() const { return _committedIndex; }
    int previewIndex() const { return _previewIndex; }
    bool inSelectionMode() const { return _inSelectionMode; }
    bool busy() const { return _busy; }
    // The garage model shown now; none once it is destroyed.
    engine::GameObject* current() const { return _current.get(); }

    static void Fields(engine::TypeBuilder<GarageTruckSelector>& t);

  private:
    bool HasRows() const;
    void Commit(int index);

    int _committedIndex = 0;
    int _previewIndex = 0;
    bool _inSelectionMode = false;
    bool _busy = false;
    engine::Ref<engine::GameObject> _current;
    bool _warnedNoSpawnPoint = false;
};

}  // namespace game

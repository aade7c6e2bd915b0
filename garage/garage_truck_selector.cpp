#include "garage/garage_truck_selector.h"

#include <algorithm>

#include "cameras/camera_modes_controller.h"
#include "garage/spawn_point.h"
#include "photo/photo_mode_manager.h"
#include "platform/core/format.h"
#include "platform/core/log.h"
#include "platform/data/template.h"
#include "platform/data/type_registry.h"
#include "platform/render/camera.h"
#include "platform/scene/world.h"
#include "platform/ui/sprite.h"
#include "progress/cash_hud.h"
#include "progress/owned_trucks_store.h"
#include "progress/selected_truck_store.h"
#include "progress/truck_database.h"
#include "progress/wallet.h"

namespace game {

// The registry knows these members by the quoted names, so a C++ member can be renamed freely as
// long as its string stays the same.
void GarageTruckSelector::Fields(engine::TypeBuilder<GarageTruckSelector>& t) {
    t.Field("database", &GarageTruckSelector::database);
    t.Field("spawnPoint", &GarageTruckSelector::spawnPoint);
    t.Field("keepWorldPosition", &GarageTruckSelector::keepWorldPosition);
    t.Field("nextButton", &GarageTruckSelector::nextButton);
    t.Field("prevButton", &GarageTruckSelector::prevButton);
    t.Field("selectButton", &GarageTruckSelector::selectButton);
    t.Field("iconImage", &GarageTruckSelector::iconImage);
    t.Field("nameText", &GarageTruckSelector::nameText);
    t.Field("priceText", &GarageTruckSelector::priceText);
    t.Field("selectButtonLabel", &GarageTruckSelector::selectButtonLabel);
    t.Field("garageCam", &GarageTruckSelector::garageCam);
    t.Field("photoMode", &GarageTruckSelector::photoMode);
    t.Field("selectionCanvasesToHide", &GarageTruckSelector::selectionCanvasesToHide);
    t.Field("mainMenuCanvasesToShow", &GarageTruckSelector::mainMenuCanvasesToShow);
    t.Field("insufficientPopup", &GarageTruckSelector::insufficientPopup);
    t.Field("insufficientText", &GarageTruckSelector::insufficientText);
    t.Field("insufficientMessage", &GarageTruckSelector::insufficientMessage);
    t.Field("autoHidePopupAfter", &GarageTruckSelector::autoHidePopupAfter);
    t.Field("sfxSource", &GarageTruckSelector::sfxSource);
    t.Field("buySuccessClip", &GarageTruckSelector::buySuccessClip);
    t.Field("buyFailedClip", &GarageTruckSelector::buyFailedClip);
    t.Field("sfxVolume", &GarageTruckSelector::sfxVolume);
    t.Method("OpenSelection", &GarageTruckSelector::OpenSelection);
    t.Method("CloseSelection", &GarageTruckSelector::CloseSelection);
    t.Method("Next", &GarageTruckSelector::Next);
    t.Method("Previous", &GarageTruckSelector::Previous);
    t.Method("SelectOrBuy", &GarageTruckSelector::SelectOrBuy);
    t.Method("ShowInsufficientPopup", &GarageTruckSelector::ShowInsufficientPopup);
    t.Method("HideInsufficientPopup", &GarageTruckSelector::HideInsufficientPopup);
}
ENGINE_REGISTER_COMPONENT(GarageTruckSelector);

engine::Transform* GarageTruckSelector::FindByNameDeep(engine::Transform* root,
                                                       std::string_view name) {
    return root ? root->FindDeep(name) : nullptr;
}

// Guards the entry points against a missing or empty database; Next and Previous also need it
// because they take a remainder by Count(), which must not be zero.
bool GarageTruckSelector::HasRows() const {
    return database && database->Count() > 0;
}

void GarageTruckSelector::Awake() {
    struct Binding {
        engine::Button* button;
        void (GarageTruckSelector::*method)();
    };
    for (const Binding& b : {Binding{selectButton.get(), &GarageTruckSelector::SelectOrBuy},
                             Binding{nextButton.get(), &GarageTruckSelector::Next},
                             Binding{prevButton.get(), &GarageTruckSelector::Previous}}) {
        if (!b.button)
            continue;
        // Clears whatever was attached before, so one press runs the method once. Listeners added
        // to these buttons before Awake are lost.
        b.button->onClick.RemoveAllListeners();
        b.button->onClick.AddListener(this, b.method);
    }
    if (engine::GameObject* popup = insufficientPopup.get())
        popup->SetActive(false);
}

void GarageTruckSelector::Start() {
    if (!HasRows())
        return;
    const TruckDatabase* db = database.get();
    // Has to come before the ownership checks, so that a new player already owns the default
    // trucks when the first owned row is looked up.
    OwnedTrucksStore::EnsureDefaults(db);
    int a = SelectedTruckStore::LoadIndex(db, 0);
    const TruckDatabase::Entry* row = db->GetByIndex(a);
    if (!row || !OwnedTrucksStore::IsOwned(row->id))
        a = OwnedTrucksStore::GetFirstOwnedIndex(db, 0);  // shown, not stored
    // Both indices start on the same row, so the button reads "Selected" until the player browses
    // away.
    _committedIndex = _previewIndex = a;
    _inSelectionMode = false;
    SpawnByIndex(a);
    UpdatePriceUI(_committedIndex);
}

void GarageTruckSelector::OpenSelection() {
    if (!HasRows())
        return;
    _inSelectionMode = true;
    // Browsing starts again from the committed row, whatever was previewed before.
    _previewIndex = _committedIndex;
    SpawnByIndex(_committedIndex);
    UpdatePriceUI(_previewIndex);
}

// The flag decides only whether the preview goes back to the committed row; it saves nothing, as
// Commit has done that before calling with true. The committed truck is shown in both cases.
void GarageTruckSelector::CloseSelection(bool commit) {
    if (!HasRows())
        return;
    if (!commit)
        _previewIndex = _committedIndex;
    SpawnByIndex(_committedIndex);
    UpdatePriceUI(_committedIndex);
    _inSelectionMode = false;
}

void GarageTruckSelector::Next() {
    if (!HasRows())
        return;
    // Wraps at the end: with 3 rows, row 2 leads to 3 % 3 = 0.
    _previewIndex = (_previewIndex + 1) % database->Count();
    SpawnByIndex(_previewIndex);
    UpdatePriceUI(_previewIndex);
}

void GarageTruckSelector::Previous() {
    if (!HasRows())
        return;
    const int count = database->Count();
    // Adding count first keeps the value from going negative, since -1 % 3 is -1 in C++. With 3
    // rows, row 0 leads to (0 + 3 - 1) % 3 = 2.
    _previewIndex = (_previewIndex + count - 1) % count;
    SpawnByIndex(_previewIndex);
    UpdatePriceUI(_previewIndex);
}

// An invalid index returns before anything is touched, so the model and labels shown so far stay.
void GarageTruckSelector::SpawnByIndex(int idx) {
    const TruckDatabase* db = database.get();
    const TruckDatabase::Entry* row = db ? db->GetByIndex(idx) : nullptr;
    if (!row)
        return;
    if (engine::GameObject* old = _current.get())
        engine::Destroy(old);
    // Cleared even when no new model follows, so a null _current means that the garage shows no
    // truck.
    _current = nullptr;

    engine::Transform* point = spawnPoint.get();
    // Warns once per selector rather than on each browsing step, and only for a row that has a
    // model to show.
    if (row->garagePrefab && !point && !_warnedNoSpawnPoint) {
        engine::Log::Warning("[Garage] spawnPoint tidak di-assign; model truk tidak ditampilkan.");
        _warnedNoSpawnPoint = true;
    }
    if (row->garagePrefab && point) {
        _current = engine::Instantiate(row->garagePrefab, point->position(), point->rotation());
        // With keepWorldPosition the model keeps the world pose it was just created with and is
        // not placed under the point.
        if (engine::GameObject* model = _current.get(); model && !keepWorldPosition)
            PlaceAtSpawnPoint(model->transform(), point);
    }

    if (engine::Image* icon = iconImage.get())
        icon->sprite = row->icon.As<engine::Sprite>();
    if (engine::Text* label = nameText.get())
        label->text = row->displayName.empty() ? row->id : row->displayName;

    // Null when the row has no model. The camera rig and photo mode are told in that case too, so
    // that they do not hold on to the model destroyed above.
    engine::Transform* shown = _current ? _current->transform() : nullptr;
    if (CameraModesController* rig = garageCam.get())
        rig->SetPlayer(shown, FindByNameDeep(shown, "InteriorAnchor"));
    if (PhotoModeManager* photo = photoMode.get())
        photo->SetPlayerTruck(_current.get());
}

void GarageTruckSelector::UpdatePriceUI(int idx) {
    const TruckDatabase* db = database.get();
    const TruckDatabase::Entry* row = db ? db->GetByIndex(idx) : nullptr;
    if (!row)
        return;
    const bool owned = OwnedTrucksStore::IsOwned(row->id);
    // Compares against the committed row, so _committedIndex must be up to date before the call.
    // With row 0 committed, row 0 reads "Selected", an owned row 1 reads "Select" and an unowned
    // row reads "Buy".
    const char* button = !owned ? "Buy" : idx == _committedIndex ? "Selected" : "Select";
    if (engine::Text* price = priceText.get())
        price->text = owned ? std::string("Owned") : engine::Format("${0:n0}", row->price);
    if (engine::Text* label = selectButtonLabel.get())
        label->text = button;
}

void GarageTruckSelector::SelectOrBuy() {
    if (!HasRows())
        return;
    // Stops a second call that arrives while the first is still at work, for instance from
    // something triggered by the purchase itself.
    if (_busy) {
        engine::Log::Warning("[Garage] SelectOrBuy ignored (busy)");
        return;
    }
    _busy = true;
    // Cleared on every way out, so that one failed step does not lock the shop.
    struct BusyGuard {
        bool& flag;
        ~BusyGuard() { flag = false; }
    } guard{_busy};

    // Outside selection mode the preview is ignored, even if Next or Previous has moved it.
    const int index = _inSelectionMode ? _previewIndex : _committedIndex;
    const TruckDatabase::Entry* row = database->GetByIndex(index);
    if (!row)
        return;
    const std::string id = row->id;
    const bool owned = OwnedTrucksStore::IsOwned(id);
    const bool active = owned && index == _committedIndex;
    engine::Log::Info(engine::Format(
        "[Garage] SelectOrBuy @ idx={0}, id={1}, owned={2}, active={3}", index, id, owned, active));
    if (owned) {
        // Runs for the already active truck too, because the commit also closes the selection and
        // switches the canvases.
        Commit(index);
        engine::Log::Info(
            (active ? "[Garage] SELECTED (already active) -> " : "[Garage] SELECT -> ") + id);
        return;
    }

    // A negative price counts as 0, so a purchase cannot add cash.
    const int price = std::max(0, row->price);
    if (Wallet::TrySpend(price)) {
        PlaySfx(buySuccessClip);
        // Must come before Commit, whose price update asks for ownership again and would otherwise
        // still show "Buy".
        OwnedTrucksStore::Unlock(id);
        engine::Log::Info(engine::Format("[Garage] BUY -> {0} for ${1}. Cash now: {2}", id, price,
                                         Wallet::GetCash(5000)));
        Commit(index);
        if (CashHUD* hud = engine::FindFirstObjectOfType<CashHUD>(true))
            hud->Refresh();
    } else {
        // Nothing is unlocked or committed, so the player stays on the same preview.
        PlaySfx(buyFailedClip);
        ShowInsufficientPopup();
        engine::Log::Warning(engine::Format("[Garage] Not enough cash. Need ${0}, have ${1}", price,
                                            Wallet::GetCash(5000)));
    }
}

void GarageTruckSelector::Commit(int index) {
    // Set first because the price update below and CloseSelection both read it. CloseSelection
    // also ends selection mode, so the canvases are switched after that.
    _committedIndex = index;
    if (const TruckDatabase::Entry* row = database ? database->GetByIndex(index) : nullptr)
        SelectedTruckStore::Save(row->id, index);
    SpawnByIndex(_committedIndex);
    UpdatePriceUI(_committedIndex);
    if (_inSelectionMode)
        CloseSelection(true);
    ToggleCanvasesOnCommit();
}

// Hiding comes before showing, so an object in both lists ends up visible. Empty slots are
// skipped.
void GarageTruckSelector::ToggleCanvasesOnCommit() {
    for (const auto& canvas : selectionCanvasesToHide)
        if (engine::GameObject* go = canvas.get())
            go->SetActive(false);
    for (const auto& canvas : mainMenuCanvasesToShow)
        if (engine::GameObject* go = canvas.get())
            go->SetActive(true);
}

void GarageTruckSelector::ShowInsufficientPopup() {
    engine::GameObject* popup = insufficientPopup.get();
    if (!popup) {
        engine::Log::Warning("[Garage] Uang Tidak Cukup (popup tidak di-assign).");
        return;
    }
    // The text is filled in before the popup appears. With autoHidePopupAfter at zero or below,
    // the popup stays until HideInsufficientPopup is called.
    if (engine::Text* text = insufficientText.get())
        text->text = insufficientMessage;
    popup->SetActive(true);
    // Each showing schedules its own hide; an earlier one may close a later popup early.
    if (autoHidePopupAfter > 0)
        Invoke([this] { HideInsufficientPopup(); }, autoHidePopupAfter);
}

void GarageTruckSelector::HideInsufficientPopup() {
    // The delayed call may arrive when the popup is already closed or gone; the handle is
    // therefore read again here.
    if (engine::GameObject* popup = insufficientPopup.get())
        popup->SetActive(false);
}

// Without a clip it stays silent. The assigned source is preferred; otherwise the clip plays at
// the main camera's position, or at the world origin when there is no main camera.
void GarageTruckSelector::PlaySfx(const engine::Ref<engine::AudioClip>& clip) {
    if (!clip)
        return;
    if (engine::AudioSource* source = sfxSource.get()) {
        source->PlayOneShot(clip, sfxVolume);
        return;
    }
    const engine::Camera* cam = engine::Camera::main();
    engine::AudioSource::PlayClipAtPoint(
        clip, cam ? cam->transform()->position() : engine::Vector3(0, 0, 0), sfxVolume);
}

}  // namespace game

#include "progress/reset_prefs_button.h"

#include "platform/core/format.h"
#include "platform/core/log.h"
#include "platform/data/type_registry.h"
#include "platform/prefs/prefs.h"
#include "platform/scene/world.h"
#include "progress/cash_hud.h"
#include "progress/owned_trucks_store.h"
#include "progress/wallet.h"

namespace game {

void ResetPrefsButton::Fields(engine::TypeBuilder<ResetPrefsButton>& t) {
    using C = ResetPrefsButton;
    t.Method("ResetAll", &C::ResetAll);
    t.Method("ResetCashOnly", static_cast<void (C::*)(int)>(&C::ResetCashOnly));
    t.Method("ResetCashOnly", static_cast<void (C::*)()>(&C::ResetCashOnly));
    t.Method("ResetOwnedTrucks", &C::ResetOwnedTrucks);
}
ENGINE_REGISTER_COMPONENT(ResetPrefsButton);

void ResetPrefsButton::ResetAll() {
    engine::Prefs::DeleteAll();
    engine::Prefs::Save();
    OwnedTrucksStore::Invalidate();
    engine::Log::Info("[ResetPrefsButton] Semua Prefs sudah dihapus.");
    Wallet::SetCash(kDefaultCash);
    if (CashHUD* hud = engine::FindFirstObjectOfType<CashHUD>(true))
        hud->Refresh();
}

void ResetPrefsButton::ResetCashOnly() {
    ResetCashOnly(kDefaultCash);
}

void ResetPrefsButton::ResetCashOnly(int newCash) {
    Wallet::SetCash(newCash);
    engine::Log::Info(engine::Format("[ResetPrefsButton] Cash direset jadi {0}", newCash));
}

void ResetPrefsButton::ResetOwnedTrucks() {
    engine::Prefs::DeleteKey(OwnedTrucksStore::KEY);
    engine::Prefs::Save();
    OwnedTrucksStore::Invalidate();
    engine::Log::Info("[ResetPrefsButton] Daftar owned trucks sudah direset.");
}

}  // namespace game

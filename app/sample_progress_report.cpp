/*
 * Logs the truck catalogue and the player's saved progress once, when the component starts, then
 * hands over to an endless routine that logs a heartbeat. Without a catalogue, only a warning is
 * logged and the heartbeat is not started either. The ownership defaults are put in place before
 * the ownership and selection lookups that follow.
 */
#include "app/sample_progress_report.h"

#include "garage/owned_trucks_store.h"
#include "garage/selected_truck_store.h"
#include "garage/wallet.h"
#include "platform/core/format.h"
#include "platform/core/log.h"
#include "platform/scene/time.h"

namespace game {

void SampleProgressReport::Fields(engine::TypeBuilder<SampleProgressReport>& t) {
    t.Field("database", &SampleProgressReport::database);
    t.Field("interval", &SampleProgressReport::interval);
}
ENGINE_REGISTER_COMPONENT(SampleProgressReport);

void SampleProgressReport::Start() {
    const TruckDatabase* db = database.get();
    if (!db) {
        engine::Log::Warning("[Sample] No truck catalogue assigned");
        return;
    }
    OwnedTrucksStore::EnsureDefaults(db);
    engine::Log::Info(engine::Format("[Sample] Catalogue: {0} trucks", db->Count()));
    for (int i = 0; i < db->Count(); ++i) {
        const TruckDatabase::Entry* e = db->GetByIndex(i);
        if (!e)
            continue;
        // An entry without a display name shows its id twice, so the line still identifies the
        // truck.
        engine::Log::Info(engine::Format("[Sample]   {0}: {1} ${2:n0} owned={3}", e->id,
                                         e->displayName.empty() ? e->id : e->displayName, e->price,
                                         OwnedTrucksStore::IsOwned(e->id)));
    }
    int selected = SelectedTruckStore::LoadIndex(db, OwnedTrucksStore::GetFirstOwnedIndex(db));
    engine::Log::Info(engine::Format("[Sample] Cash {0:N0}, selected truck index {1}",
                                     Wallet::GetCash(50000), selected));
    StartRoutine(Heartbeat());
}

engine::Routine SampleProgressReport::Heartbeat() {
    for (;;) {
        // The interval is read again on each pass, so a change counts from the next wait. Zero or
        // a negative value waits one second, which keeps the loop from running without a pause.
        co_await engine::WaitForSeconds(interval > 0 ? interval : 1.0f);
        engine::Log::Info(engine::Format("[Sample] t={0:F1}s frame {1}", engine::Time::time(),
                                         engine::Time::frameCount()));
    }
}

}  // namespace game

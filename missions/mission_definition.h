#pragma once

#include <string>

#include "platform/core/object.h"
#include "platform/core/ref.h"
#include "platform/data/registration.h"
#include "platform/data/template.h"

namespace game {

// One delivery, a data asset shared by every scene that refers to it: missions are told apart by
// the identity of the asset, so a pickup and a drop-off zone belong together when they refer to
// the same one.
class MissionDefinition : public engine::Object {
  public:
    std::string missionId = "MISSION_001";
    std::string title = "Antar Barang ke Tujuan";
    std::string description = "Ambil muatan di lokasi pickup, lalu antarkan ke dropoff.";
    // None: a mission without cargo.
    engine::Ref<engine::Template> cargoPrefab;
    // Below 1 pays nothing.
    int rewardCash = 1000;
    bool requireTruckToHaveAnchor = true;
    bool destroyCargoOnComplete = true;

    static void Fields(engine::TypeBuilder<MissionDefinition>& t);
};

}  // namespace game

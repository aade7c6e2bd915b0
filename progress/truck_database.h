#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/object.h"
#include "platform/core/ref.h"
#include "platform/data/registration.h"
#include "platform/data/template.h"

namespace game {

// Every truck the player can own, in browsing order. Authored as a data asset; read-only at run
// time. A row's id is the truck id used for ownership, selection and liveries.
class TruckDatabase : public engine::Object {
  public:
    struct Entry {
        std::string id = "truck_01";
        std::string displayName = "Truck 01";
        engine::Ref<engine::Object> icon;  // sprite
        engine::Ref<engine::Template> garagePrefab;
        engine::Ref<engine::Template> gameplayPrefab;
        int price = 0;
        bool unlockedByDefault = false;

        static void Fields(engine::TypeBuilder<Entry>& t);
    };

    // A row that is std::nullopt is a missing row; every reader skips it.
    std::vector<std::optional<Entry>> trucks;

    int Count() const;
    // The row at index clamped to the list; nullptr for an empty list or a missing row.
    const Entry* GetByIndex(int index) const;
    // First present row whose id equals id exactly; -1 for an empty id or no match.
    int IndexOfId(std::string_view id) const;
    const Entry* GetById(std::string_view id) const;

    // index clamped to 0..Count-1; 0 for an empty list.
    int ClampIndex(int index) const;

    // Warns about ids that break the stored owned list: empty, duplicate, holding ',' or
    // surrounding blanks. True when nothing was found.
    bool Validate() const;
    // Runs once the asset has been loaded.
    void OnLoaded();

    static void Fields(engine::TypeBuilder<TruckDatabase>& t);
};

}  // namespace game

#pragma once

#include <string_view>

namespace game {

// The player's cash balance, kept in the preference store; every write is saved at once.
class Wallet {
  public:
    static constexpr std::string_view KEY_CASH = "PLAYER_CASH";

    Wallet() = delete;

    // The stored balance; on the first read ever, defaultIfMissing is written and saved first.
    static int GetCash(int defaultIfMissing = 5000);
    // Stores max(0, value).
    static void SetCash(int value);
    // Adds max(0, amount), saturating at the largest int.
    static void AddCash(int amount);
    // Spends max(0, amount) when the balance covers it; writes nothing otherwise.
    static bool TrySpend(int amount);
};

}  // namespace game

#include "progress/wallet.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "platform/prefs/prefs.h"

namespace game {

int Wallet::GetCash(int defaultIfMissing) {
    if (!engine::Prefs::HasKey(KEY_CASH)) {
        engine::Prefs::SetInt(KEY_CASH, defaultIfMissing);
        engine::Prefs::Save();
    }
    return engine::Prefs::GetInt(KEY_CASH, defaultIfMissing);
}

void Wallet::SetCash(int value) {
    engine::Prefs::SetInt(KEY_CASH, std::max(0, value));
    engine::Prefs::Save();
}

void Wallet::AddCash(int amount) {
    // Summed in 64 bits: a wrap past the largest int would wipe the balance.
    const int64_t sum = int64_t{GetCash(0)} + std::max(0, amount);
    SetCash(static_cast<int>(std::min<int64_t>(sum, std::numeric_limits<int>::max())));
}

bool Wallet::TrySpend(int amount) {
    const int price = std::max(0, amount);
    const int balance = GetCash(0);
    if (balance < price)
        return false;
    SetCash(balance - price);
    return true;
}

}  // namespace game

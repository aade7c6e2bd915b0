#include "progress/start_cash_initializer.h"

#include "platform/data/type_registry.h"
#include "progress/wallet.h"

namespace game {

void StartCashInitializer::Fields(engine::TypeBuilder<StartCashInitializer>& t) {
    t.Field("startingCash", &StartCashInitializer::startingCash);
    t.Field("onlyIfMissing", &StartCashInitializer::onlyIfMissing);
}
ENGINE_REGISTER_COMPONENT(StartCashInitializer);

void StartCashInitializer::Awake() {
    if (onlyIfMissing)
        Wallet::GetCash(startingCash);
    else
        Wallet::SetCash(startingCash);
}

}  // namespace game

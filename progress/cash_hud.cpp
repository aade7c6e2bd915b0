#include "progress/cash_hud.h"

#include "platform/core/format.h"
#include "platform/data/type_registry.h"
#include "platform/scene/time.h"
#include "progress/wallet.h"

namespace game {

void CashHUD::Fields(engine::TypeBuilder<CashHUD>& t) {
    t.Field("cashText", &CashHUD::cashText);
    t.Field("prefix", &CashHUD::prefix);
    t.Field("refreshInterval", &CashHUD::refreshInterval);
    t.Method("Refresh", &CashHUD::Refresh);
}
ENGINE_REGISTER_COMPONENT(CashHUD);

void CashHUD::OnEnable() {
    Refresh();
}

void CashHUD::Update() {
    t += engine::Time::DeltaTime();
    if (t >= refreshInterval) {
        t = 0;
        Refresh();
    }
}

void CashHUD::Refresh() {
    engine::Text* label = cashText.get();
    if (!label)
        return;
    label->text = prefix + engine::Format("{0:N0}", Wallet::GetCash());
}

}  // namespace game

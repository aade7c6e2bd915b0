#include "minimap/minimap_player_arrow_ui.h"

#include "platform/data/type_registry.h"

namespace game {

void MinimapPlayerArrowUI::Fields(engine::TypeBuilder<MinimapPlayerArrowUI>& t) {
    t.Field("player", &MinimapPlayerArrowUI::player);
    t.Field("northUp", &MinimapPlayerArrowUI::northUp);
    t.Method("SetPlayer", &MinimapPlayerArrowUI::SetPlayer);
}
ENGINE_REGISTER_COMPONENT(MinimapPlayerArrowUI);

void MinimapPlayerArrowUI::SetPlayer(engine::GameObject* truck) {
    player = truck ? truck->transform() : nullptr;
}

void MinimapPlayerArrowUI::Awake() {
    _rt = GetComponent<engine::RectTransform>();
}

void MinimapPlayerArrowUI::LateUpdate() {
    engine::Transform* p = player.get();
    engine::RectTransform* rt = _rt.get();
    if (!p || !rt)
        return;
    rt->SetLocalRotation(northUp ? engine::math::Euler(0, 0, -p->EulerAngles().y)
                                 : engine::math::Identity());
}

}  // namespace game

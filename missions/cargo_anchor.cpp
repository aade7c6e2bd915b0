#include "missions/cargo_anchor.h"

#include "platform/core/log.h"
#include "platform/data/type_registry.h"
#include "platform/physics/rigidbody.h"
#include "platform/scene/transform.h"
#include "platform/scene/world.h"

namespace game {

namespace {
// Below this squared length a vector equals zero, as the engine's vector comparison has it.
constexpr float kZeroSqrLength = 9.99999944e-11f;

// An offset of length 3e-6 has a squared length of 9e-12 and counts as zero.
bool IsZero(engine::Vector3 v) {
    return glm::dot(v, v) < kZeroSqrLength;
}
}  // namespace

void CargoAnchor::Fields(engine::TypeBuilder<CargoAnchor>& t) {
    t.Field("parentAndKinematic", &CargoAnchor::parentAndKinematic);
    t.Field("usePrefabLocalTransform", &CargoAnchor::usePrefabLocalTransform);
    t.Field("localPositionOffset", &CargoAnchor::localPositionOffset);
    t.Field("localEulerOffset", &CargoAnchor::localEulerOffset);
    t.Method("Unmount", &CargoAnchor::Unmount);
}

ENGINE_REGISTER_COMPONENT(CargoAnchor);

engine::GameObject* CargoAnchor::Mount(const engine::Ref<engine::Template>& cargoPrefab) {
    if (!cargoPrefab) {
        engine::Log::Warning("[CargoAnchor] Mount gagal: prefab null.");
        return nullptr;
    }
    if (_currentCargo) {
        engine::Log::Warning("[CargoAnchor] Mount gagal: anchor sudah terisi.");
        return _currentCargo.get();
    }
    engine::GameObject* cargo = nullptr;
    if (parentAndKinematic) {
        cargo = engine::InstantiateUnder(cargoPrefab, transform());
        if (!cargo)
            return nullptr;
        engine::Transform* t = cargo->transform();
        if (!usePrefabLocalTransform) {
            t->SetLocalPosition({0, 0, 0});
            t->SetLocalRotation(engine::math::Identity());
            t->SetLocalScale({1, 1, 1});
        }
        if (!IsZero(localPositionOffset))
            t->SetLocalPosition(t->LocalPosition() + localPositionOffset);
        if (!IsZero(localEulerOffset))
            t->SetLocalRotation(t->LocalRotation() * engine::math::Euler(localEulerOffset));
        if (auto* body = cargo->GetComponent<engine::Rigidbody>()) {
            body->isKinematic = true;
            body->useGravity = false;
        }
    } else {
        cargo = engine::Instantiate(cargoPrefab, transform()->position(), transform()->rotation());
        if (!cargo)
            return nullptr;
    }
    _currentCargo = cargo;
    return cargo;
}

void CargoAnchor::Unmount() {
    if (!_currentCargo)
        return;
    engine::Destroy(_currentCargo.get());
    _currentCargo.Reset();
}

}  // namespace game

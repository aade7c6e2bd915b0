#include "platform/scene/component.h"

#include "platform/core/log.h"
#include "platform/scene/game_object.h"
#include "platform/scene/time.h"
#include "platform/scene/world.h"

namespace engine {

Component::~Component() = default;

Transform* Component::transform() const {
    return game_object_ ? game_object_->transform() : nullptr;
}

// The default hooks record that the type does not use them, so the frame lists drop it.
void Component::Update() {
    // An override that calls this base version sets the bit too, and so marks its own component as
    // not using the callback.
    unused_callbacks_ |= kUpdateBit;
}
void Component::LateUpdate() {
    unused_callbacks_ |= kLateUpdateBit;
}
void Component::FixedUpdate() {
    unused_callbacks_ |= kFixedUpdateBit;
}

void Component::SetEnabled(bool value) {
    if (!IsBehaviour() || enabled_ == value)
        return;
    enabled_ = value;
    if (game_object_ && !destroying_)
        game_object_->world().ComponentEnabledChanged(this, value);
}

bool Component::IsActiveAndEnabled() const {
    return alive() && !destroying_ && enabled_ && game_object_ && game_object_->ActiveInHierarchy();
}

std::string Component::TypeName() const {
    return Object::TypeName();
}

std::string Component::Label() const {
    return TypeName() + " on '" + (game_object_ ? game_object_->name() : std::string("?")) + "'";
}

RoutineHandle Component::StartRoutine(Routine routine) {
    if (!game_object_ || destroying_ || !alive() || !game_object_->ActiveInHierarchy()) {
        Log::Error("Coroutine couldn't be started because the game object '" +
                   (game_object_ ? game_object_->name() : std::string("?")) + "' is inactive (" +
                   TypeName() + ")");
        return {};
    }
    return game_object_->world().routines().Start(this, std::move(routine));
}

void Component::StopRoutine(const RoutineHandle& handle) {
    if (game_object_)
        game_object_->world().routines().Stop(handle);
}

void Component::StopAllRoutines() {
    if (game_object_)
        game_object_->world().routines().StopAll(this);
}

void Component::Invoke(std::function<void()> fn, float seconds) {
    if (!game_object_ || destroying_)
        return;
    World& w = game_object_->world();
    // The due time is absolute: 2 seconds asked at time 12.5 gives 14.5. The life value is stored
    // beside the pointer to identify this component, and the rising number records the order of
    // the calls.
    w.delayed_.push_back({this, life(), w.time_.time + static_cast<double>(seconds),
                          w.next_delayed_order_++, std::move(fn)});
}

void Component::CancelInvokes() {
    if (!game_object_)
        return;
    // Matches on the owner, so delayed calls of other components in the same world stay queued.
    std::erase_if(game_object_->world().delayed_,
                  [this](const World::DelayedCall& d) { return d.owner == this; });
}

}  // namespace engine

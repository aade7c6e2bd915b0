#include "minimap/minimap_route_gps.h"

#include <cmath>
#include <limits>

#include "missions/mission_manager.h"
#include "missions/mission_trigger.h"
#include "platform/core/format.h"
#include "platform/core/log.h"
#include "platform/data/layer_mask.h"
#include "platform/data/type_registry.h"
#include "platform/nav/nav_mesh.h"
#include "platform/physics/physics.h"
#include "platform/scene/game_object.h"
#include "platform/scene/project_settings.h"
#include "platform/scene/time.h"
#include "platform/scene/world.h"

namespace game {

namespace {
constexpr const char* kPlayerTag = "Player";
// A coordinate far from any real end, so that the distance test in Refresh can't pass after
// ForgetEnds.
constexpr float kFar = 99999;
constexpr float kTwoPi = 6.2831853f;

// All three must hold: a manager that says it is on a mission but has no definition counts as
// idle, so callers may use currentMission afterwards.
bool MissionRuns(const MissionManager* manager) {
    return manager && manager->IsOnMission() && manager->currentMission;
}
}  // namespace

void MinimapRouteGPS::Fields(engine::TypeBuilder<MinimapRouteGPS>& t) {
    t.Field("visibility", &MinimapRouteGPS::visibility);
    t.Field("areaMask", &MinimapRouteGPS::areaMask);
    // roadLayers is a plain int in the class, so it goes through the layer mask reader instead of
    // being read as an ordinary number.
    t.Custom("roadLayers", [](MinimapRouteGPS& c, const engine::Json& j, engine::ReadContext& ctx) {
        engine::ReadLayerMask(j, c.roadLayers, ctx);
    });
    t.Field("sampleMaxDistance", &MinimapRouteGPS::sampleMaxDistance);
    t.Field("raycastDownStartHeight", &MinimapRouteGPS::raycastDownStartHeight);
    t.Field("yOffset", &MinimapRouteGPS::yOffset);
    t.Field("lineWidth", &MinimapRouteGPS::lineWidth);
    t.Field("maxSegment", &MinimapRouteGPS::maxSegment);
    t.Field("refreshInterval", &MinimapRouteGPS::refreshInterval);
    t.Field("rebuildDistanceThreshold", &MinimapRouteGPS::rebuildDistanceThreshold);
    t.Field("logDebug", &MinimapRouteGPS::logDebug);
}
ENGINE_REGISTER_COMPONENT(MinimapRouteGPS);

void MinimapRouteGPS::Awake() {
    _smoothed.reserve(128);
    _lr = GetComponent<engine::LineRenderer>();
    if (engine::LineRenderer* lr = _lr.get()) {
        lr->useWorldSpace = true;
        lr->SetWidth(lineWidth);
        lr->textureMode = engine::LineTextureMode::Stretch;
        lr->numCapVertices = 4;
        lr->numCornerVertices = 4;
    } else {
        engine::Log::Warning("[MinimapRouteGPS] " + Label() +
                             " has no LineRenderer: the route can't be drawn.");
    }
    const int layer = gameObject()->world().project().NameToLayer("MinimapRoute");
    if (layer >= 0)
        gameObject()->SetLayer(layer);
}

void MinimapRouteGPS::OnEnable() {
    TryBindPlayerNow();
    // The manager subscribed to is remembered, so OnDisable unsubscribes from that same one even
    // if Instance() has changed by then. With no manager here no events arrive, but Refresh still
    // polls the mission state.
    if (MissionManager* manager = MissionManager::Instance()) {
        manager->onMissionStarted.AddListener(this, &MinimapRouteGPS::OnMissionStarted);
        manager->onMissionCompleted.AddListener(this, &MinimapRouteGPS::OnMissionCompleted);
        _listened = manager;
    }
    // A full timer makes the first Update refresh at once instead of one interval later.
    _timer = refreshInterval;
}

void MinimapRouteGPS::OnDisable() {
    if (MissionManager* manager = _listened.get()) {
        manager->onMissionStarted.RemoveListener(this, &MinimapRouteGPS::OnMissionStarted);
        manager->onMissionCompleted.RemoveListener(this, &MinimapRouteGPS::OnMissionCompleted);
    }
    _listened = nullptr;
}

// Cheap to call on each refresh: the tag search runs only while no player is held, which includes
// the time after a bound truck has been destroyed.
void MinimapRouteGPS::TryBindPlayerNow() {
    if (_player)
        return;
    if (engine::GameObject* truck = gameObject()->world().FindWithTag(kPlayerTag))
        _player = truck->transform();
}

void MinimapRouteGPS::Update() {
    _timer += engine::Time::DeltaTime();
    if (_timer < refreshInterval)
        return;
    _timer = 0;
    Refresh();
}

void MinimapRouteGPS::Refresh() {
    ResolveAutoTarget();
    if (visibility == RouteVisibility::AfterPickupOnly &&
        !MissionRuns(MissionManager::Instance())) {
        HideLine();
        if (logDebug)
            engine::Log::Info(
                "[MinimapRouteGPS] AfterPickupOnly: belum ada misi aktif → hide line.");
        return;
    }
    if (!_player || !_currentTarget) {
        if (logDebug)
            engine::Log::Info("[MinimapRouteGPS] Player/Target belum ter-bind → hide line.");
        HideLine();
        return;
    }
    const engine::Vector3 from = _player->position();
    const engine::Vector3 to = _currentTarget->position();
    const bool shown = _lr ? _lr->PositionCount() > 0 : !_smoothed.empty();
    if (shown && glm::distance(_lastFrom, from) < rebuildDistanceThreshold &&
        glm::distance(_lastTo, to) < rebuildDistanceThreshold)
        return;
    if (BuildPath(from, to)) {
        _lastFrom = from;
        _lastTo = to;
        if (logDebug)
            engine::Log::Info(engine::Format("[MinimapRouteGPS] Path OK: {0} pts.",
                                             static_cast<int>(_smoothed.size())));
    } else {
        HideLine();
        if (logDebug)
            engine::Log::Warning(
                "[MinimapRouteGPS] BuildPath gagal. Pastikan FROM/TO reachable (coba naikkan "
                "sampleMaxDistance / cek NavMesh).");
    }
}

void MinimapRouteGPS::HideLine() {
    _smoothed.clear();
    if (_lr)
        _lr->SetPositionCount(0);
}

void MinimapRouteGPS::ResolveAutoTarget() {
    TryBindPlayerNow();
    MissionManager* manager = MissionManager::Instance();
    if (MissionRuns(manager)) {
        MissionDefinition* mission = manager->currentMission.get();
        // A target that already is this mission's drop-off is kept, which saves searching the
        // whole world at every refresh.
        if (!Matches(_currentTarget.get(), MissionTriggerType::Dropoff, mission))
            _currentTarget = FindTriggerTransform(mission, MissionTriggerType::Dropoff);
        return;
    }
    // Chosen afresh each time, so the line can switch to another pickup as the truck drives.
    _currentTarget =
        visibility == RouteVisibility::Always ? FindNearestActivePickupTo(_player.get()) : nullptr;
}

bool MinimapRouteGPS::Matches(engine::Transform* t, MissionTriggerType type,
                              MissionDefinition* mission) const {
    if (!t || !mission)
        return false;
    // The zone on the object itself, whatever its active state, or the nearest above it.
    const MissionTrigger* zone = t->gameObject()->GetComponentInParent<MissionTrigger>(true);
    return zone && zone->triggerType == type && zone->mission == mission;
}

engine::Transform* MinimapRouteGPS::FindTriggerTransform(MissionDefinition* mission,
                                                         MissionTriggerType type) const {
    // Inactive zones are included, because a drop-off may still be switched off when its mission
    // starts. The null check stops a null mission from matching zones that have none.
    for (MissionTrigger* zone : gameObject()->world().FindAll<MissionTrigger>(true))
        if (zone->mission == mission && mission && zone->triggerType == type)
            return zone->transform();
    return nullptr;
}

engine::Transform* MinimapRouteGPS::FindNearestActivePickupTo(engine::Transform* pivot) const {
    if (!pivot)
        return nullptr;
    const engine::Vector3 at = pivot->position();
    float best = std::numeric_limits<float>::max();
    engine::Transform* winner = nullptr;
    for (MissionTrigger* zone : gameObject()->world().FindAll<MissionTrigger>(true)) {
        if (zone->triggerType != MissionTriggerType::Pickup || !zone->mission ||
            !zone->gameObject()->ActiveInHierarchy())
            continue;
        const engine::Vector3 d = zone->transform()->position() - at;
        const float d2 = glm::dot(d, d);
        if (d2 < best) {
            best = d2;
            winner = zone->transform();
        }
    }
    return winner;
}

// Returns false before touching _smoothed, so the old points survive a failure until the caller
// hides the line.
bool MinimapRouteGPS::BuildPath(engine::Vector3 from, engine::Vector3 to) {
    engine::Vector3 nav_from, nav_to;
    if (!TryGetNavPos(from, &nav_from)) {
        if (logDebug)
            engine::Log::Warning("[MinimapRouteGPS] SamplePosition FROM gagal (after fallback).");
        return false;
    }
    if (!TryGetNavPos(to, &nav_to)) {
        if (logDebug)
            engine::Log::Warning("[MinimapRouteGPS] SamplePosition TO gagal (after fallback).");
        return false;
    }
    if (!engine::NavMesh::CalculatePath(nav_from, nav_to, areaMask, _path))
        return false;
    const std::vector<engine::Vector3>& corners = _path.corners();
    if (corners.empty())
        return false;
    const engine::Vector3 lift(0, yOffset, 0);
    _smoothed.clear();
    _smoothed.push_back(corners[0] + lift);
    // The last argument is how many corners follow this one; for four corners the calls pass 2, 1
    // and 0.
    for (size_t i = 1; i < corners.size(); ++i)
        AddSubdivided(corners[i - 1], corners[i], corners.size() - i - 1);
    if (engine::LineRenderer* lr = _lr.get()) {
        lr->SetWidth(lineWidth);
        lr->SetPositions(_smoothed);
    }
    return true;
}

void MinimapRouteGPS::AddSubdivided(engine::Vector3 p, engine::Vector3 c, size_t corners_left) {
    const engine::Vector3 lift(0, yOffset, 0);
    const float d = glm::distance(p, c);
    // A step that is not positive or not finite can't split anything: the corner alone.
    const bool splits =
        std::isfinite(maxSegment) && maxSegment > 0 && std::isfinite(d) && d > maxSegment;
    if (!splits) {
        _smoothed.push_back(c + lift);
        return;
    }
    // Room for this segment's pieces while every later corner still gets its point.
    const double room = static_cast<double>(kMaxPoints) - static_cast<double>(_smoothed.size()) -
                        static_cast<double>(corners_left);
    // With d = 7 and maxSegment = 3 this wants 3 pieces of about 2.33 m. The limit is applied in
    // double before the cast, since a tiny step could ask for more pieces than an int holds. At
    // least one piece remains, so the corner itself is always added.
    const double wanted = std::ceil(static_cast<double>(d) / static_cast<double>(maxSegment));
    const int n = static_cast<int>(std::max(1.0, std::min(wanted, room)));
    // The start p was added by the previous call, so counting begins at 1, and the last point is c
    // itself to avoid rounding drift.
    for (int k = 1; k <= n; ++k)
        _smoothed.push_back(k == n ? c + lift
                                   : p + (c - p) * (static_cast<float>(k) / static_cast<float>(n)) +
                                         lift);
}

bool MinimapRouteGPS::SampleNear(engine::Vector3 point, float radius, engine::Vector3* out) const {
    engine::NavMeshHit hit;
    if (!engine::NavMesh::SamplePosition(point, radius, areaMask, &hit))
        return false;
    *out = hit.position;
    return true;
}

bool MinimapRouteGPS::RaycastDown(engine::Vector3 point, engine::Vector3* hit_point) const {
    // The ray starts h above the point and is 2h long, so it reaches equally far below: at height
    // 70 with h = 100 it covers 170 down to -30. Triggers are ignored so that a mission zone isn't
    // taken for ground.
    const float h = raycastDownStartHeight;
    engine::RaycastHit hit;
    if (!engine::Physics::Raycast(point + engine::Vector3(0, h, 0), {0, -1, 0}, hit, 2 * h,
                                  roadLayers, engine::QueryTriggerInteraction::Ignore))
        return false;
    *hit_point = hit.point;
    return true;
}

// Tries the point itself, then the ground under it, then probes around it, and takes the first
// success, not the nearest. On failure the output is zeroed.
bool MinimapRouteGPS::TryGetNavPos(engine::Vector3 src, engine::Vector3* out) const {
    if (SampleNear(src, sampleMaxDistance, out))
        return true;
    engine::Vector3 ground;
    if (RaycastDown(src, &ground) && SampleNear(ground, sampleMaxDistance, out))
        return true;
    // With the default 40 the rings lie at about 13.3, 26.7 and 40 m, with probes 22.5 degrees
    // apart starting at +x, each searching 10 m around itself.
    const float step = sampleMaxDistance / 3;
    for (int ring = 1; ring <= 3; ++ring) {
        const float r = step * static_cast<float>(ring);
        for (int j = 0; j < 16; ++j) {
            const float a = static_cast<float>(j) * kTwoPi / 16;
            engine::Vector3 probe(src.x + r * std::cos(a), src.y, src.z + r * std::sin(a));
            // If the ray misses, probe keeps the source height and is sampled there anyway.
            RaycastDown(probe, &probe);
            if (SampleNear(probe, 0.75f * step, out))
                return true;
        }
    }
    *out = {0, 0, 0};
    return false;
}

// Restarting the timer puts the rebuild one full interval after the event, and the far ends make
// sure it isn't skipped as unmoved.
void MinimapRouteGPS::ForgetEnds() {
    _timer = 0;
    _lastFrom = _lastTo = {kFar, kFar, kFar};
}

void MinimapRouteGPS::OnMissionStarted(MissionDefinition* mission) {
    _currentTarget = FindTriggerTransform(mission, MissionTriggerType::Dropoff);
    ForgetEnds();
    if (logDebug)
        engine::Log::Info("[MinimapRouteGPS] OnMissionStarted → target dropoff.");
}

void MinimapRouteGPS::OnMissionCompleted(MissionDefinition*) {
    // Stays empty only until the next refresh, which picks a pickup or hides the line according to
    // visibility.
    _currentTarget = nullptr;
    ForgetEnds();
    if (logDebug)
        engine::Log::Info("[MinimapRouteGPS] OnMissionCompleted → reset target.");
}

}  // namespace game

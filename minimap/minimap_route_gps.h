#pragma once

#include <array>
#include <vector>

#include "missions/mission_definition.h"
#include "missions/mission_trigger_type.h"
#include "platform/core/math.h"
#include "platform/core/ref.h"
#include "platform/data/registration.h"
#include "platform/nav/nav_mesh_path.h"
#include "platform/render/line_renderer.h"
#include "platform/scene/component.h"
#include "platform/scene/transform.h"

namespace game {

class MissionManager;

// The route line the minimap shows: from the truck (tag "Player") along a navigation-mesh path
// to the running mission's drop-off zone or, with Always and no mission, to the nearest active
// pickup zone. It refreshes every refreshInterval and recomputes the path only when an end has
// moved by rebuildDistanceThreshold. Every failure hides the line. Without a line renderer on its
// object it keeps its target and paths but has nothing to draw.
class MinimapRouteGPS : public engine::Component {
  public:
    enum class RouteVisibility { Always = 0, AfterPickupOnly = 1 };

    // The most points one line gets: long segments are split less once it is reached.
    static constexpr int kMaxPoints = 2048;

    RouteVisibility visibility = RouteVisibility::Always;
    int areaMask = -1;
    int roadLayers = -1;
    float sampleMaxDistance = 40;
    float raycastDownStartHeight = 100;
    float yOffset = 0.2f;
    float lineWidth = 0.8f;
    float maxSegment = 3;
    float refreshInterval = 0.5f;
    float rebuildDistanceThreshold = 1;
    bool logDebug = false;

    engine::LineRenderer* line() const { return _lr.get(); }
    engine::Transform* currentTarget() const { return _currentTarget.get(); }
    // The points of the last build.
    const std::vector<engine::Vector3>& points() const { return _smoothed; }

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

    static void Fields(engine::TypeBuilder<MinimapRouteGPS>& t);

  private:
    void Refresh();
    void TryBindPlayerNow();
    void ResolveAutoTarget();
    bool Matches(engine::Transform* t, MissionTriggerType type, MissionDefinition* mission) const;
    engine::Transform* FindNearestActivePickupTo(engine::Transform* pivot) const;
    engine::Transform* FindTriggerTransform(MissionDefinition* mission,
                                            MissionTriggerType type) const;
    bool BuildPath(engine::Vector3 from, engine::Vector3 to);
    bool TryGetNavPos(engine::Vector3 src, engine::Vector3* out) const;
    bool SampleNear(engine::Vector3 point, float radius, engine::Vector3* out) const;
    bool RaycastDown(engine::Vector3 point, engine::Vector3* hit) const;
    void AddSubdivided(engine::Vector3 p, engine::Vector3 c, size_t corners_left);
    void HideLine();
    void OnMissionStarted(MissionDefinition* mission);
    void OnMissionCompleted(MissionDefinition* mission);
    void ForgetEnds();

    engine::Ref<engine::LineRenderer> _lr;
    engine::NavMeshPath _path;
    float _timer = 0;
    engine::Vector3 _lastFrom{0, 0, 0};
    engine::Vector3 _lastTo{0, 0, 0};
    engine::Ref<engine::Transform> _player;
    engine::Ref<engine::Transform> _currentTarget;
    std::vector<engine::Vector3> _smoothed;
    engine::Ref<MissionManager> _listened;
};

}  // namespace game

template <>
struct engine::EnumNames<game::MinimapRouteGPS::RouteVisibility> {
    static constexpr std::array names = {"Always", "AfterPickupOnly"};
};

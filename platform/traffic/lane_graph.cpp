/*
 * Describes the fields of a traffic lane and of the graph holding the lanes, and registers the
 * first as a record and the second as an asset.
 */
#include "platform/traffic/lane_graph.h"

#include "platform/data/type_registry.h"

namespace engine {

void TrafficLane::Fields(TypeBuilder<TrafficLane>& t) {
    t.Field("points", &TrafficLane::points);
    t.Field("next", &TrafficLane::next);
    t.Field("junction", &TrafficLane::junction);
    t.Field("speedLimit", &TrafficLane::speedLimit);
}

void LaneGraph::Fields(TypeBuilder<LaneGraph>& t) {
    t.Field("lanes", &LaneGraph::lanes);
}

ENGINE_REGISTER_RECORD(TrafficLane, "TrafficLane");
ENGINE_REGISTER_ASSET(LaneGraph);

}  // namespace engine

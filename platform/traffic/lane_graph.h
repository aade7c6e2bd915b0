#pragma once

#include <string>
#include <vector>

#include "platform/core/object.h"
#include "platform/traffic/traffic_lane.h"

namespace engine {

// The roads of a scene for the traffic: a data asset the town generator writes.
class LaneGraph : public Object {
  public:
    std::vector<TrafficLane> lanes;

    std::string TypeName() const override { return "LaneGraph"; }
    static void Fields(TypeBuilder<LaneGraph>& t);
};

}  // namespace engine

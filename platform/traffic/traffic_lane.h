#pragma once

#include <vector>

#include "platform/core/math.h"
#include "platform/data/registration.h"

namespace engine {

// One directed lane of the lane graph: a polyline driven from its first point to its last.
// Lanes inside a junction box (the turns and crossings) name that junction; a car holds the
// junction while it is in the box.
struct TrafficLane {
    std::vector<Vector3> points;
    std::vector<int> next;  // lanes a car may take at the end
    int junction = -1;
    float speedLimit = 11.0f;  // m/s

    static void Fields(TypeBuilder<TrafficLane>& t);
};

}  // namespace engine

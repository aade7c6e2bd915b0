#pragma once

#include <vector>

#include "platform/core/math.h"

namespace engine {

enum class NavMeshPathStatus { PathComplete, PathPartial, PathInvalid };

// The result of NavMesh::CalculatePath, made once and reused: each query refills its corners.
class NavMeshPath {
  public:
    NavMeshPath() { corners_.reserve(64); }

    // The string-pulled path from the start to the end (or, when partial, to the reachable
    // point nearest the target).
    const std::vector<Vector3>& corners() const { return corners_; }
    NavMeshPathStatus status() const { return status_; }
    void ClearCorners() {
        corners_.clear();
        status_ = NavMeshPathStatus::PathInvalid;
    }

  private:
    friend class NavMeshSystem;
    std::vector<Vector3> corners_;
    NavMeshPathStatus status_ = NavMeshPathStatus::PathInvalid;
};

}  // namespace engine

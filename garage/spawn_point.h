#pragma once

namespace engine {
class Transform;
}

namespace game {

// Makes object a child of point with zero local position and identity local rotation, so that it
// stands exactly at the point; its local scale stays its own.
void PlaceAtSpawnPoint(engine::Transform* object, engine::Transform* point);

}  // namespace game

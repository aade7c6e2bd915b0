#pragma once

#include <array>

#include "platform/render/color.h"
#include "platform/scene/component.h"

namespace engine {

enum class LightType { Directional, Point, Spot };

template <>
struct EnumNames<LightType> {
    static constexpr std::array names = {"Directional", "Point", "Spot"};
};

// The sun: the first enabled directional light lights the Standard shader, shining along its
// object's forward axis. Other kinds are kept for scene data but light nothing.
class Light : public Component {
  public:
    LightType type = LightType::Directional;
    Color color = Color::white();
    float intensity = 1;

    void OnEnable() override;
    void OnDisable() override;
    static void Fields(TypeBuilder<Light>& t);
};

}  // namespace engine

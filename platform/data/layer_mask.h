#pragma once

#include "platform/data/registration.h"

namespace engine {

// A layer mask in scene data: a 32-bit number (bit i for layer i, -1 for all), or the names of
// the layers it holds. An unknown name is an error and leaves that layer out.
void ReadLayerMask(const Json& value, int& mask, ReadContext& ctx);

}  // namespace engine

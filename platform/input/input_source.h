#pragma once

#include "platform/input/input_events.h"

namespace engine {

// A device layer (the scripted source of tests, later the SDL window). Once per frame the input
// system asks it for what happened since the last call. Positions are pixels from the
// bottom-left, y up (InputEvents::FromTopLeft flips a top-left device's). Mouse events that the
// system makes up from touches are not reported, so one finger is not seen twice.
class InputSource {
  public:
    virtual ~InputSource() = default;
    virtual void Poll(InputEvents& out) = 0;
};

}  // namespace engine

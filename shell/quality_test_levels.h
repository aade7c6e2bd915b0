/*
 * Puts a four-level quality section into a test engine's project and has the engine's own quality
 * settings read it.
 */
#pragma once

#include "platform/data/testing.h"
#include "platform/render/quality_settings.h"

namespace game::testing {

// The four levels of the test project, "Sedang" (factor 0.8) current.
inline engine::QualitySettings& UseTestLevels(engine::TestEngine& te) {
    // Levels count from 0, so a defaultLevel of 1 is "Sedang"; the tests rely on these names,
    // their order and the anti-aliasing values.
    te.project().sections["quality"] = R"({
      "levels": [
        {"name": "Rendah", "antiAliasing": 1, "resolutionScalingFixedDPIFactor": 0.6},
        {"name": "Sedang", "antiAliasing": 1, "resolutionScalingFixedDPIFactor": 0.8},
        {"name": "Tinggi", "antiAliasing": 2, "resolutionScalingFixedDPIFactor": 1},
        {"name": "Sangat Tinggi", "antiAliasing": 4, "resolutionScalingFixedDPIFactor": 1}
      ],
      "defaultLevel": 1})";
    engine::QualitySettings& quality = te.engine().GetService<engine::QualitySettings>();
    // Has to follow the assignment above, since the levels come from that section.
    quality.Read(te.project());
    return quality;
}

}  // namespace game::testing

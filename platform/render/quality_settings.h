#pragma once

#include <string>
#include <vector>

namespace engine {

class Engine;
class ProjectSettings;

// One of the project's quality levels.
struct QualityLevel {
    std::string name;
    // Samples per pixel of the world's picture: 1 (none), 2, 4 or 8.
    int antiAliasing = 1;
    // Multiplier on the target DPI the world is drawn at; lower draws fewer pixels.
    float resolutionScalingFixedDPIFactor = 1;
};

// The quality levels of one engine (Engine::GetService<QualitySettings>()), from the project's
// "quality" section:
//
//   "quality": {"levels": [{"name": "Rendah", "antiAliasing": 1,
//                           "resolutionScalingFixedDPIFactor": 0.6}, ...],
//               "defaultLevel": 1, "targetDpi": 96}
//
// Without the section, or with no valid level in it, there is one level "Default" (no
// anti-aliasing, factor 1). A bad value is a warning and keeps the default. The factor written
// at run time holds for this run only.
class QualitySettings {
  public:
    explicit QualitySettings(Engine& engine);

    // Reads a project's section over the defaults (for the engine and tests).
    void Read(const ProjectSettings& project);

    const std::vector<QualityLevel>& levels() const { return levels_; }
    std::vector<std::string> names() const;
    int count() const { return static_cast<int>(levels_.size()); }
    int current() const { return current_; }
    // Sets the current level (clamped into range, logged). The anti-aliasing in force follows at
    // once with costly changes, else at the next level set with them.
    void SetLevel(int index, bool applyExpensiveChanges);

    // The current level's factor; a write is kept within 0.01..10 (not a number: refused).
    float factor() const {
        return levels_[static_cast<size_t>(current_)].resolutionScalingFixedDPIFactor;
    }
    void SetFactor(float factor);
    int AntiAliasing() const { return anti_aliasing_; }
    float TargetDpi() const { return target_dpi_; }

    // The share of the native resolution the world is drawn at: min(1, target DPI x factor /
    // screen DPI), a screen DPI of 0 (unknown) counting as the target DPI.
    float RenderScale(float screen_dpi) const;

    // The current engine's levels; none without an engine.
    static QualitySettings* Current();

  private:
    std::vector<QualityLevel> levels_;
    int current_ = 0;
    int anti_aliasing_ = 1;
    float target_dpi_ = 96;
};

}  // namespace engine

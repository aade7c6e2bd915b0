#include "platform/render/quality_settings.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "platform/core/json.h"
#include "platform/core/log.h"
#include "platform/scene/engine.h"

namespace engine {

namespace {

// These bounds hold for factors read from the project and for those written through set_factor.
// The lower one is above zero, so RenderScale stays positive.
constexpr float kMinFactor = 0.01f;
constexpr float kMaxFactor = 10;

void Bad(const std::string& where, const std::string& why) {
    Log::Warning("[Quality] Setting " + where + " refused: " + why + "; the default is kept");
}

// The range test is negated as a whole so that a NaN, which fails every comparison, is refused
// too. The output is written only on success, so the caller's default survives a refusal.
bool ReadNumber(const Json& j, const std::string& key, double lo, double hi, double* out) {
    if (!j.is_number() || !(j.get<double>() >= lo && j.get<double>() <= hi)) {
        Bad(key, "expected a number from " + Json(lo).dump() + " to " + Json(hi).dump() + ", " +
                     DescribeJson(j));
        return false;
    }
    *out = j.get<double>();
    return true;
}

// False (logged) when the entry has no name; other bad values keep their defaults.
bool ReadLevel(const Json& j, const std::string& key, QualityLevel* level) {
    if (!j.is_object()) {
        Bad(key, "expected an object, " + DescribeJson(j));
        return false;
    }
    // A name is what makes a level usable: bad values of other fields are logged and skipped, but
    // a level that ends without a name is dropped by the caller.
    bool named = false;
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string field = key + "." + it.key();
        double number = 0;
        if (it.key() == "name") {
            if (it->is_string() && !it->get<std::string>().empty()) {
                level->name = it->get<std::string>();
                named = true;
            } else {
                Bad(field, "expected a non-empty text, " + DescribeJson(*it));
            }
        } else if (it.key() == "antiAliasing") {
            if (ReadNumber(*it, field, 0, 8, &number)) {
                // The range alone would let 2.5 or 3 through. 2.5 truncates to 2 and differs from
                // the number read, 3 is not a listed count, so both are refused; 0 passes and is
                // stored as 1.
                const int samples = static_cast<int>(number);
                if (number == samples && (samples <= 2 || samples == 4 || samples == 8))
                    level->antiAliasing = std::max(samples, 1);
                else
                    Bad(field, "expected 0, 1, 2, 4 or 8, " + DescribeJson(*it));
            }
        } else if (it.key() == "resolutionScalingFixedDPIFactor") {
            if (ReadNumber(*it, field, kMinFactor, kMaxFactor, &number))
                level->resolutionScalingFixedDPIFactor = static_cast<float>(number);
        } else {
            Bad(field, "no such setting");
        }
    }
    if (!named)
        Bad(key, "a level needs a name; the level is left out");
    return named;
}

}  // namespace

QualitySettings::QualitySettings(Engine& engine) {
    Read(engine.project());
}

QualitySettings* QualitySettings::Current() {
    Engine* engine = Engine::CurrentOrNull();
    return engine ? &engine->GetService<QualitySettings>() : nullptr;
}

void QualitySettings::Read(const ProjectSettings& project) {
    // Starts from the defaults, so a second Read keeps nothing of the first project's section.
    levels_ = {QualityLevel{"Default", 1, 1}};
    current_ = 0;
    target_dpi_ = 96;
    int wanted_default = 0;
    auto section = project.sections.find("quality");
    if (section != project.sections.end()) {
        // Parsing without exceptions gives a discarded value for malformed text. That is no
        // object, so it takes the same warning as a valid document of the wrong kind.
        const Json doc = Json::parse(section->second, nullptr, false);
        if (!doc.is_object()) {
            Bad("quality", "expected an object of settings");
        } else {
            for (auto it = doc.begin(); it != doc.end(); ++it) {
                const std::string key = "quality." + it.key();
                double number = 0;
                if (it.key() == "levels") {
                    if (!it->is_array()) {
                        Bad(key, "expected an array of levels, " + DescribeJson(*it));
                        continue;
                    }
                    // Levels gather in a list of their own, so "Default" stays in place when none
                    // of the entries is valid.
                    std::vector<QualityLevel> read;
                    for (size_t i = 0; i < it->size(); ++i) {
                        QualityLevel level;
                        if (ReadLevel((*it)[i], key + "[" + std::to_string(i) + "]", &level))
                            read.push_back(std::move(level));
                    }
                    if (!read.empty())
                        levels_ = std::move(read);
                } else if (it.key() == "defaultLevel") {
                    if (ReadNumber(*it, key, 0, 1000, &number))
                        wanted_default = static_cast<int>(number);
                } else if (it.key() == "targetDpi") {
                    if (ReadNumber(*it, key, 1, 10000, &number))
                        target_dpi_ = static_cast<float>(number);
                } else {
                    Bad(key, "no such setting");
                }
            }
        }
    }
    // Checked after the loop because "defaultLevel" may be met before "levels". The index counts
    // the levels kept: if the first of three is dropped, 1 means the third entry and 2 is out of
    // range.
    if (wanted_default >= count()) {
        Bad("quality.defaultLevel", std::to_string(wanted_default) + " is not one of the " +
                                        std::to_string(count()) + " levels");
        wanted_default = 0;
    }
    current_ = wanted_default;
    anti_aliasing_ = levels_[static_cast<size_t>(current_)].antiAliasing;
}

std::vector<std::string> QualitySettings::names() const {
    std::vector<std::string> list;
    list.reserve(levels_.size());
    for (const QualityLevel& level : levels_)
        list.push_back(level.name);
    return list;
}

void QualitySettings::SetLevel(int index, bool applyExpensiveChanges) {
    // Read never leaves the list empty, so the upper bound is at least 0, as std::clamp needs.
    // With four levels, 7 becomes 3 and -2 becomes 0.
    const int clamped = std::clamp(index, 0, count() - 1);
    if (clamped != index)
        Log::Warning("[Quality] Level " + std::to_string(index) + " is not one of the " +
                     std::to_string(count()) + " levels; level " + std::to_string(clamped) +
                     " is set");
    current_ = clamped;
    if (applyExpensiveChanges)
        anti_aliasing_ = levels_[static_cast<size_t>(current_)].antiAliasing;
}

void QualitySettings::SetFactor(float factor) {
    if (std::isnan(factor)) {
        Log::Warning("[Quality] A resolution factor that is not a number refused");
        return;
    }
    levels_[static_cast<size_t>(current_)].resolutionScalingFixedDPIFactor =
        std::clamp(factor, kMinFactor, kMaxFactor);
}

float QualitySettings::RenderScale(float screen_dpi) const {
    // A zero, negative or non-finite screen DPI is replaced by the target, which leaves just the
    // factor. With target 120 and factor 0.8, a 240 DPI screen gives 96 / 240 = 0.4, and a 60 DPI
    // one gives 1.6, cut to 1.
    const float dpi = screen_dpi > 0 && std::isfinite(screen_dpi) ? screen_dpi : target_dpi_;
    return std::min(1.0f, target_dpi_ * factor() / dpi);
}

}  // namespace engine

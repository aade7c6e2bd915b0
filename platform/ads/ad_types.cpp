/*
 * Converts between AdPrecision values and their names through one table, so both directions agree.
 */
#include "platform/ads/ad_types.h"

namespace engine {

namespace {
// Indexed by the enum's value, so the order must match AdPrecision: Precise is 3 and reads the
// fourth name.
constexpr std::array<const char*, 4> kPrecisionNames = {"Unknown", "Estimated", "PublisherProvided",
                                                        "Precise"};
}

const char* AdPrecisionName(AdPrecision precision) {
    const auto index = static_cast<size_t>(precision);
    return index < kPrecisionNames.size() ? kPrecisionNames[index] : "Unknown";
}

// Matches the whole text, case included; *out is left untouched when nothing matches.
bool ParseAdPrecision(const std::string& text, AdPrecision* out) {
    for (size_t i = 0; i < kPrecisionNames.size(); ++i)
        if (text == kPrecisionNames[i]) {
            *out = static_cast<AdPrecision>(i);
            return true;
        }
    return false;
}

}  // namespace engine

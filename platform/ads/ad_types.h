#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace engine {

// A request for an advert; the stand-in takes no targeting, so it is empty.
struct AdRequest {};

// Why a load or a show failed, in the network's words.
struct AdError {
    int code = 0;
    std::string message;
};

// How sure the network is of a paid amount.
enum class AdPrecision { Unknown, Estimated, PublisherProvided, Precise };

// "Unknown", "Estimated", "PublisherProvided", "Precise".
const char* AdPrecisionName(AdPrecision precision);
// False for any other text.
bool ParseAdPrecision(const std::string& text, AdPrecision* out);

// What one impression earned: millionths of the currency unit.
struct AdValue {
    int64_t value_micros = 0;
    std::string currency_code;
    AdPrecision precision = AdPrecision::Unknown;
};

// A banner's size in logical pixels.
struct AdSize {
    int width = 320;
    int height = 50;
    // The network's standard banner.
    static AdSize Standard() { return {}; }
    bool operator==(const AdSize&) const = default;
};

enum class AdPosition { Top, Bottom };

}  // namespace engine

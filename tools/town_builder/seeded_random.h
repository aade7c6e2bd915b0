#pragma once

#include <cstddef>
#include <cstdint>

namespace game {

// xorshift64*: the same numbers on every machine and compiler, unlike the standard
// distributions.
class SeededRandom {
  public:
    explicit SeededRandom(uint64_t seed) : state_(seed ? seed : 1) {}

    // Uniform in [0, 1).
    double Next() {
        state_ ^= state_ >> 12;
        state_ ^= state_ << 25;
        state_ ^= state_ >> 27;
        const uint64_t v = state_ * 2685821657736338717ULL;
        return static_cast<double>(v >> 11) / 9007199254740992.0;
    }
    double Range(double low, double high) { return low + (high - low) * Next(); }
    // 0 .. count-1; 0 when count is 0.
    size_t Index(size_t count) {
        const size_t i = static_cast<size_t>(Next() * static_cast<double>(count));
        return i < count ? i : (count ? count - 1 : 0);
    }
    bool Chance(double p) { return Next() < p; }

  private:
    uint64_t state_;
};

}  // namespace game

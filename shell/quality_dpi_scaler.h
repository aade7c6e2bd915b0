#pragma once

namespace game {

// Holds nothing and does nothing; nothing uses it.
class QualityDpiScaler {
  public:
    QualityDpiScaler() = default;
};

}  // namespace game

#pragma once

#include "platform/ui/text.h"

namespace engine {

// The text-widget kind of label: the same fields and drawing as Text, registered under its own
// name. Ref<Text> fields accept it; GetComponent<TextLabel> finds only this kind.
class TextLabel : public Text {
  public:
    static void Fields(TypeBuilder<TextLabel>& t);
};

}  // namespace engine

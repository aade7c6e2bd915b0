#pragma once

#include "platform/ui/dropdown.h"

namespace engine {

// The text-widget kind of dropdown: the same control as Dropdown under its own name.
// GetComponent<Dropdown> finds it too; GetComponent<TextDropdown> finds only this kind.
class TextDropdown : public Dropdown {
  public:
    static void Fields(TypeBuilder<TextDropdown>& t);
};

}  // namespace engine

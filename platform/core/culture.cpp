/*
 * Chooses number separators from the locale in the environment, with a test override that wins
 * while it is set.
 */
#include "platform/core/culture.h"

#include <cstdlib>

namespace engine {
namespace {

// A function-local static, so it is built on first use, whatever the order of static
// initialisation.
std::optional<Culture>& Override() {
    static std::optional<Culture> culture;
    return culture;
}

}  // namespace

Culture Culture::English() {
    return Culture{"en-US", ',', '.'};
}

Culture Culture::Indonesian() {
    return Culture{"id-ID", '.', ','};
}

Culture Culture::ForLocale(std::string_view locale) {
    // Only the prefix counts; other names, "C" included, get English.
    return locale.starts_with("id") ? Indonesian() : English();
}

Culture Culture::FromEnvironment() {
    for (const char* variable : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0')
            return ForLocale(value);
    }
    return English();
}

const Culture& Culture::Current() {
    if (const std::optional<Culture>& culture = Override())
        return *culture;
    // Read at the first call without an override; later changes to the environment go unseen.
    static const Culture from_environment = FromEnvironment();
    return from_environment;
}

void Culture::SetCurrentForTesting(std::optional<Culture> culture) {
    Override() = std::move(culture);
}

}  // namespace engine

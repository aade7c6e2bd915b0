/*
 * Exposes the link's address and its Open method by name, and passes on only an address that is
 * not empty.
 */
#include "shell/open_link.h"

#include "platform/data/type_registry.h"
#include "platform/device/url_opener.h"

namespace game {

void OpenLink::Fields(engine::TypeBuilder<OpenLink>& t) {
    t.Field("url", &OpenLink::url);
    t.Method("Open", &OpenLink::Open);
}

ENGINE_REGISTER_COMPONENT(OpenLink);

void OpenLink::Open() {
    if (!url.empty())
        engine::OpenUrl(url);
}

}  // namespace game

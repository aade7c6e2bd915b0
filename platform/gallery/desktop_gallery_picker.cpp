/*
 * Shows one GalleryBrowser at a time: a new pick closes the one before, and destroying the picker
 * closes the last. Where no browser can be built, the pick is answered with none at once.
 */
#include "platform/gallery/desktop_gallery_picker.h"

#include <utility>

#include "platform/core/files.h"
#include "platform/core/log.h"
#include "platform/gallery/gallery_browser.h"
#include "platform/scene/game_object.h"
#include "platform/scene/world.h"

namespace engine {

DesktopGalleryPicker::DesktopGalleryPicker() : DesktopGalleryPicker(PicturesFolder()) {}

DesktopGalleryPicker::DesktopGalleryPicker(std::filesystem::path root) : root_(std::move(root)) {}

DesktopGalleryPicker::~DesktopGalleryPicker() {
    Close();
}

void DesktopGalleryPicker::Open(const PickRequest& request, PickAnswer answer) {
    Close();
    // Build takes the answer by value, so this copy can still be called when no browser was made.
    browser_ = GalleryBrowser::Build(root_, request, answer);
    if (!browser_) {
        Log::Info("[Gallery] No world to show the picture browser in; the pick is cancelled");
        answer(std::nullopt);
    }
}

void DesktopGalleryPicker::Close() {
    if (GalleryBrowser* browser = browser_.get())
        Destroy(browser->gameObject());
    browser_.Reset();
}

}  // namespace engine

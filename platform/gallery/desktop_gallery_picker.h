#pragma once

#include <filesystem>

#include "platform/core/ref.h"
#include "platform/gallery/gallery_picker.h"

namespace engine {

class GalleryBrowser;

// The picker of the desktop game, window or headless: the in-game browser over the pictures
// folder (PicturesFolder(): $XDG_PICTURES_DIR, else ~/Pictures) and its subfolders. Without a
// world to show it in, a pick is cancelled at once.
class DesktopGalleryPicker : public GalleryPicker {
  public:
    DesktopGalleryPicker();
    explicit DesktopGalleryPicker(std::filesystem::path root);
    ~DesktopGalleryPicker() override;

    const std::filesystem::path& root() const { return root_; }
    void SetRoot(std::filesystem::path root) { root_ = std::move(root); }
    // The browser of the open pick; none when no pick is open.
    GalleryBrowser* browser() const { return browser_.get(); }

    void Open(const PickRequest& request, PickAnswer answer) override;
    void Close() override;

  private:
    std::filesystem::path root_;
    Ref<GalleryBrowser> browser_;
};

}  // namespace engine

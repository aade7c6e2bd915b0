#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/core/ref.h"
#include "platform/gallery/gallery_picker.h"
#include "platform/gallery/picture_folder.h"
#include "platform/scene/component.h"

namespace engine {

class Button;
class Canvas;
class GameObject;
class RawImage;
class Text;
class Texture2D;
class ThumbnailLoader;

// The desktop picker's chooser: a full-screen panel over the game's interface that browses a
// pictures folder and its subfolders. A page of tiles shows the folders, then the pictures with
// thumbnails decoded off the main thread; a tap or click enters a folder or selects a picture,
// a second one on the selected picture opens it, as does "Buka"; "Batal" cancels, "Naik" goes to
// the parent folder (never above the pictures folder), "<" and ">" (and the mouse wheel) turn
// the pages. Built for a
// 1080-unit-high screen and scaled to any window; the grid takes as many tiles as fit.
class GalleryBrowser : public Component {
  public:
    // Above the game's canvases, below a full-screen advert.
    static constexpr int kSortingOrder = 32000;
    static constexpr int kThumbnailSide = 256;

    // A new browser over `root` that answers once, with the chosen path or a cancel.
    static GalleryBrowser* Build(std::filesystem::path root, PickRequest request,
                                 PickAnswer answer);

    const std::filesystem::path& root() const { return root_; }
    const PictureFolder& listing() const { return listing_; }
    const std::filesystem::path& selected() const { return selected_; }
    int page() const { return page_; }
    int PageCount() const;
    int TilesPerPage() const { return columns_ * rows_; }
    bool answered() const { return !answer_; }

    // Enters a folder inside the root (others are refused), at its first page.
    bool OpenFolder(const std::filesystem::path& folder);
    void Up();
    void TurnPage(int delta);
    // Selects a picture of the listing; selecting the selected one opens it.
    void Choose(const std::filesystem::path& picture);
    void Confirm();
    void Cancel();

    // The controls, for tests and input.
    Button* OpenButton() const { return open_.get(); }
    Button* CancelButton() const { return cancel_.get(); }
    Button* UpButton() const { return up_.get(); }
    Button* NextButton() const { return next_.get(); }
    Button* PreviousButton() const { return previous_.get(); }
    Text* title() const { return title_.get(); }
    Text* status() const { return status_.get(); }
    // The tiles of the page shown, folders first, with the entry each stands for.
    std::vector<std::pair<Button*, std::filesystem::path>> tiles() const;
    // The thumbnail made for a picture; none while it is decoded or when it could not be.
    Texture2D* thumbnail(const std::filesystem::path& picture) const;
    ThumbnailLoader& thumbnails() { return *loader_; }

    GalleryBrowser();
    ~GalleryBrowser() override;

    void Update() override;
    void OnDestroy() override;

  private:
    struct Tile {
        Ref<Button> button;
        Ref<RawImage> picture;
        Ref<Text> note;
        std::filesystem::path path;
        bool folder = false;
    };

    void Answer(std::optional<std::string> path);
    void Layout(bool force);
    void BuildTiles();
    void ShowThumbnail(Tile& tile);
    void TakeThumbnails();
    void RefreshControls();

    std::filesystem::path root_;
    PickAnswer answer_;
    std::string mime_;
    PictureFolder listing_;
    std::filesystem::path selected_;
    int page_ = 0;
    int columns_ = 1;
    int rows_ = 1;
    int screen_width_ = 0;
    int screen_height_ = 0;

    Ref<Canvas> canvas_;
    Ref<GameObject> grid_;
    Ref<Text> title_;
    Ref<Text> place_;
    Ref<Text> status_;
    Ref<Text> page_label_;
    Ref<Button> open_;
    Ref<Button> cancel_;
    Ref<Button> up_;
    Ref<Button> next_;
    Ref<Button> previous_;
    std::vector<Tile> tiles_;
    std::unique_ptr<ThumbnailLoader> loader_;
    std::map<std::filesystem::path, Ref<Texture2D>> thumbs_;
    std::set<std::filesystem::path> broken_;
    std::set<std::filesystem::path> asked_;
};

}  // namespace engine

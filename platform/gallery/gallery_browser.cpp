#include "platform/gallery/gallery_browser.h"

#include <algorithm>
#include <utility>

#include "platform/core/log.h"
#include "platform/gallery/thumbnail_loader.h"
#include "platform/input/input_system.h"
#include "platform/input/screen.h"
#include "platform/render/texture_2d.h"
#include "platform/scene/engine.h"
#include "platform/scene/game_object.h"
#include "platform/scene/world.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/game_input_block.h"
#include "platform/ui/hud_scaler.h"
#include "platform/ui/image.h"
#include "platform/ui/raw_image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_builder.h"

namespace engine {

namespace fs = std::filesystem;
using namespace UiBuilder;

namespace {

// Canvas units: the layout is made for a 1080-unit-high screen.
constexpr float kReferenceHeight = 1080;
// At this width the footer is 1280 - 80 = 1200 units wide. Its left group ends at 590 + 50 = 640
// and its right group starts at 1200 - 430 = 770, so they don't touch. Moving or widening a footer
// control has to keep that gap.
constexpr float kMinWidth = 1280;
constexpr float kMargin = 40;
constexpr float kHeader = 170;
constexpr float kFooter = 130;
constexpr float kTileWidth = 240;
constexpr float kTileHeight = 240;
constexpr float kGap = 20;
// Set 10 below the top of a 240-unit tile, the box ends 60 above its bottom edge. The name below
// it spans 4 to 56, so the two don't overlap.
const Vector2 kPictureBox{220, 170};

const Vector4 kTileColor{0.17f, 0.19f, 0.23f, 1};
const Vector4 kSelectedColor{0.22f, 0.45f, 0.82f, 1};
const Vector4 kButtonColor{0.85f, 0.86f, 0.88f, 1};
const Vector4 kOpenColor{0.35f, 0.75f, 0.4f, 1};
const Vector4 kDark{0.08f, 0.08f, 0.1f, 1};

// Stretched over the parent, inset by the four margins.
void Inset(GameObject* go, float left, float right, float bottom, float top) {
    // With stretched anchors the size is a difference from the parent's. The grid's margins of 40,
    // 40, 130 and 170 give an offset of (0, -20) and a size of (-80, -300), which is 1840 x 780 on
    // a 1920 x 1080 canvas.
    Place(go, {0, 0}, {1, 1}, {(left - right) / 2, (bottom - top) / 2},
          {-(left + right), -(bottom + top)});
}

Button* FooterButton(GameObject* parent, const std::string& name, const std::string& label,
                     Vector2 anchor, Vector2 position, float width, Vector4 color) {
    GameObject* go = Child(name, parent);
    Place(go, anchor, anchor, position, {width, 84});
    Button* button = MakeButton(go, color);
    MakeLabel(go, "Label", label, 32, {0, 0}, {1, 1}, {0, 0}, {0, 0})->color = kDark;
    return button;
}

// Compares the paths as text, without reading the disk. For the root /p, /p/x gives "x" and is
// inside, while /q gives "../q" and is not. The whole first part is compared, so a folder named
// "..x" still counts as inside.
bool Inside(const fs::path& folder, const fs::path& root) {
    const fs::path relative = folder.lexically_normal().lexically_relative(root.lexically_normal());
    return !relative.empty() && *relative.begin() != "..";
}

}  // namespace

GalleryBrowser::GalleryBrowser() : loader_(std::make_unique<ThumbnailLoader>(kThumbnailSide)) {}
// Defined here, where ThumbnailLoader is a complete type; the header only declares it, and
// unique_ptr needs the full type to delete it.
GalleryBrowser::~GalleryBrowser() = default;

// Returns null without calling the answer when there is no overlay to build on; the caller then
// has to answer the pick itself.
GalleryBrowser* GalleryBrowser::Build(fs::path root, PickRequest request, PickAnswer answer) {
    GameObject* go = OverlayRoot("GalleryBrowser", kSortingOrder);
    if (!go)
        return nullptr;
    auto* browser = go->AddComponent<GalleryBrowser>();
    browser->canvas_ = go->GetComponent<Canvas>();
    browser->root_ = root.lexically_normal();
    // A trailing separator leaves an empty file name: "/p/Pictures/" becomes "/p/Pictures".
    // OpenFolder and Up compare folders with root_, and the folder line shows its last name, so
    // both need this form.
    if (!browser->root_.has_filename())
        browser->root_ = browser->root_.parent_path();
    // Set before the first folder is opened, because RefreshControls disables the controls when no
    // answer is pending.
    browser->answer_ = std::move(answer);
    browser->mime_ = request.mime;

    // The backdrop takes every press the controls don't.
    GameObject* backdrop = Child("Backdrop", go);
    Place(backdrop, {0, 0}, {1, 1}, {0, 0}, {0, 0});
    backdrop->AddComponent<Image>()->color = {0.05f, 0.06f, 0.08f, 0.97f};

    browser->title_ = MakeLabel(go, "Title", request.title, 44, {0, 1}, {1, 1}, {0, -kMargin - 20},
                                {-2 * kMargin, 64}, TextAnchor::MiddleLeft);
    browser->place_ = MakeLabel(go, "Folder", "", 28, {0, 1}, {1, 1}, {0, -kMargin - 68},
                                {-2 * kMargin, 40}, TextAnchor::MiddleLeft);
    Text* hint = MakeLabel(
        go, "Hint",
        "Ketuk gambar untuk memilih, ketuk lagi untuk membuka. Berkas gambar juga "
        "bisa diseret ke jendela ini.",
        22, {0, 1}, {1, 1}, {0, -kMargin - 102}, {-2 * kMargin, 28}, TextAnchor::MiddleLeft);
    hint->color = {0.7f, 0.72f, 0.76f, 1};

    GameObject* grid = Child("Grid", go);
    Inset(grid, kMargin, kMargin, kFooter, kHeader);
    browser->grid_ = grid;
    browser->status_ = MakeLabel(go, "Status", "", 30, {0, 0}, {1, 1}, {0, 0}, {-2 * kMargin, 0});

    GameObject* footer = Child("Footer", go);
    Place(footer, {0, 0}, {1, 0}, {0, kFooter / 2}, {-2 * kMargin, kFooter});
    // Folder and page controls on the left, the answers on the right; apart down to the
    // narrowest canvas (1280 units).
    browser->up_ = FooterButton(footer, "Up", "Naik", {0, 0.5f}, {100, 0}, 200, kButtonColor);
    browser->previous_ =
        FooterButton(footer, "Previous", "<", {0, 0.5f}, {270, 0}, 100, kButtonColor);
    browser->page_label_ =
        MakeLabel(footer, "Page", "", 28, {0, 0.5f}, {0, 0.5f}, {430, 0}, {200, 60});
    browser->next_ = FooterButton(footer, "Next", ">", {0, 0.5f}, {590, 0}, 100, kButtonColor);
    browser->cancel_ =
        FooterButton(footer, "Cancel", "Batal", {1, 0.5f}, {-330, 0}, 200, kButtonColor);
    browser->open_ = FooterButton(footer, "Open", "Buka", {1, 0.5f}, {-100, 0}, 200, kOpenColor);

    browser->up_->onClick.AddListener([browser] { browser->Up(); }, browser);
    browser->previous_->onClick.AddListener([browser] { browser->TurnPage(-1); }, browser);
    browser->next_->onClick.AddListener([browser] { browser->TurnPage(1); }, browser);
    browser->cancel_->onClick.AddListener([browser] { browser->Cancel(); }, browser);
    browser->open_->onClick.AddListener([browser] { browser->Confirm(); }, browser);

    // The game's input waits while the chooser is up, as it does behind a phone's gallery.
    go->AddComponent<GameInputBlock>();
    // Comes last, since it fills the labels, the grid and the button states made above. Should the
    // folder be refused, the forced layout still sets the scale and the controls.
    if (!browser->OpenFolder(browser->root_))
        browser->Layout(true);
    return browser;
}

int GalleryBrowser::PageCount() const {
    const size_t entries = listing_.folders.size() + listing_.pictures.size();
    const size_t per = static_cast<size_t>(std::max(1, TilesPerPage()));
    return std::max<int>(1, static_cast<int>((entries + per - 1) / per));
}

bool GalleryBrowser::OpenFolder(const fs::path& folder) {
    // The argument may belong to the listener of a tile that BuildTiles is about to destroy, so
    // the rest works on this copy.
    const fs::path normal = folder.lexically_normal();
    if (normal != root_ && !Inside(normal, root_))
        return false;
    listing_ = PictureFolder::List(normal, mime_);
    // The selection and the page belong to the old listing; a kept selection could be confirmed
    // from a folder where it isn't shown.
    selected_.clear();
    page_ = 0;
    if (place_) {
        // Starts at the root's own name and adds each folder below it, as in "Pictures / Liburan".
        std::string shown = root_.filename().string();
        if (normal != root_)
            for (const fs::path& part : normal.lexically_relative(root_))
                shown += " / " + part.string();
        place_->text = shown;
    }
    // Forced, because the screen size is usually unchanged and Layout would otherwise return
    // before building the new tiles.
    Layout(true);
    return true;
}

void GalleryBrowser::Up() {
    if (listing_.folder != root_)
        OpenFolder(listing_.folder.parent_path());
}

void GalleryBrowser::TurnPage(int delta) {
    const int page = std::clamp(page_ + delta, 0, PageCount() - 1);
    if (page == page_)
        return;
    page_ = page;
    BuildTiles();
}

void GalleryBrowser::Choose(const fs::path& picture) {
    // Only a picture of the current listing can become the selection, and so the answer.
    if (std::find(listing_.pictures.begin(), listing_.pictures.end(), picture) ==
        listing_.pictures.end())
        return;
    if (selected_ == picture) {
        Confirm();
        return;
    }
    selected_ = picture;
    // Recolours the tiles in place, so the button just pressed is still there for the second
    // press. A selection outlives page turns: BuildTiles colours its tile again when the page
    // comes back.
    for (Tile& tile : tiles_)
        if (Button* button = tile.button.get())
            if (auto* image = button->gameObject()->GetComponent<Image>())
                image->color = tile.path == selected_ ? kSelectedColor : kTileColor;
    RefreshControls();
}

void GalleryBrowser::Confirm() {
    if (!selected_.empty())
        Answer(selected_.string());
}

void GalleryBrowser::Cancel() {
    Answer(std::nullopt);
}

void GalleryBrowser::Answer(std::optional<std::string> path) {
    // The answer is taken out of answer_ before it is called. If the call closes the browser,
    // OnDestroy comes back here, finds nothing pending and doesn't answer a second time.
    if (PickAnswer answer = std::exchange(answer_, nullptr))
        answer(std::move(path));
    // With answer_ now empty this switches all the buttons of the footer off.
    RefreshControls();
}

std::vector<std::pair<Button*, fs::path>> GalleryBrowser::tiles() const {
    std::vector<std::pair<Button*, fs::path>> out;
    for (const Tile& tile : tiles_)
        if (Button* button = tile.button.get())
            out.emplace_back(button, tile.path);
    return out;
}

Texture2D* GalleryBrowser::thumbnail(const fs::path& picture) const {
    // Uses find, as operator[] would add an empty entry and the picture would then count as
    // already loaded.
    const auto it = thumbs_.find(picture);
    return it == thumbs_.end() ? nullptr : it->second.get();
}

void GalleryBrowser::Layout(bool force) {
    const int width = std::max(1, Screen::width()), height = std::max(1, Screen::height());
    if (!force && width == screen_width_ && height == screen_height_)
        return;
    screen_width_ = width;
    screen_height_ = height;
    float scale = HudScaler::ScaleFor(static_cast<float>(width), static_cast<float>(height),
                                      kReferenceHeight, kMinWidth);
    if (!(scale > 0))
        scale = 1;
    if (canvas_)
        canvas_->scaleFactor = scale;
    const float grid_width = width / scale - 2 * kMargin;
    const float grid_height = height / scale - kHeader - kFooter;
    columns_ = std::max(1, static_cast<int>((grid_width + kGap) / (kTileWidth + kGap)));
    rows_ = std::max(1, static_cast<int>((grid_height + kGap) / (kTileHeight + kGap)));
    page_ = std::clamp(page_, 0, PageCount() - 1);
    BuildTiles();
}

void GalleryBrowser::BuildTiles() {
    for (Tile& tile : tiles_)
        if (Button* button = tile.button.get())
            Destroy(button->gameObject());
    tiles_.clear();
    GameObject* grid = grid_.get();
    if (!grid)
        return;
    const size_t folders = listing_.folders.size();
    const size_t entries = folders + listing_.pictures.size();
    const size_t first = static_cast<size_t>(page_) * TilesPerPage();
    const size_t last = std::min(entries, first + TilesPerPage());
    const float used = columns_ * kTileWidth + (columns_ - 1) * kGap;
    std::vector<fs::path> wanted;
    for (size_t i = first; i < last; ++i) {
        const int slot = static_cast<int>(i - first);
        const int column = slot % columns_, row = slot / columns_;
        Tile tile;
        tile.folder = i < folders;
        tile.path = tile.folder ? listing_.folders[i] : listing_.pictures[i - folders];
        GameObject* go = Child(tile.folder ? "Folder" : "Picture", grid);
        // Centred across the grid, from its top.
        Place(go, {0.5f, 1}, {0.5f, 1},
              {-used / 2 + column * (kTileWidth + kGap) + kTileWidth / 2,
               -(row * (kTileHeight + kGap) + kTileHeight / 2)},
              {kTileWidth, kTileHeight});
        tile.button = MakeButton(go, tile.path == selected_ ? kSelectedColor : kTileColor);
        const fs::path path = tile.path;
        if (tile.folder) {
            GameObject* tab = Child("Tab", go);
            Place(tab, {0.5f, 1}, {0.5f, 1}, {-45, -42}, {70, 24});
            auto* tab_image = tab->AddComponent<Image>();
            tab_image->color = {0.93f, 0.7f, 0.25f, 1};
            tab_image->raycastTarget = false;
            GameObject* body = Child("Body", go);
            Place(body, {0.5f, 1}, {0.5f, 1}, {0, -110}, {160, 116});
            auto* body_image = body->AddComponent<Image>();
            body_image->color = {0.98f, 0.78f, 0.32f, 1};
            body_image->raycastTarget = false;
            tile.button->onClick.AddListener([this, path] { OpenFolder(path); }, this);
        } else {
            GameObject* picture = Child("Thumbnail", go);
            Place(picture, {0.5f, 1}, {0.5f, 1}, {0, -10 - kPictureBox.y / 2}, kPictureBox);
            tile.picture = picture->AddComponent<RawImage>();
            tile.picture->raycastTarget = false;
            tile.note = MakeLabel(go, "Note", "", 26, {0.5f, 1}, {0.5f, 1},
                                  {0, -10 - kPictureBox.y / 2}, kPictureBox);
            tile.button->onClick.AddListener([this, path] { Choose(path); }, this);
            if (!thumbs_.count(path) && !broken_.count(path))
                wanted.push_back(path);
        }
        MakeLabel(go, "Name", path.filename().string(), 20, {0, 0}, {1, 0}, {0, 30}, {-16, 52});
        tiles_.push_back(std::move(tile));
        ShowThumbnail(tiles_.back());
    }
    loader_->Request(std::move(wanted));
    if (status_) {
        if (!listing_.error.empty() && listing_.folder == root_ && !fs::is_directory(root_))
            status_->text = "Folder gambar tidak ditemukan: " + root_.string();
        else if (!listing_.error.empty())
            status_->text = "Folder tidak bisa dibuka: " + listing_.folder.string();
        else if (entries == 0)
            status_->text = "Tidak ada gambar di folder ini";
        else
            status_->text.clear();
    }
    RefreshControls();
}

void GalleryBrowser::ShowThumbnail(Tile& tile) {
    RawImage* picture = tile.picture.get();
    if (!picture)
        return;
    Texture2D* texture = thumbnail(tile.path);
    if (tile.note)
        tile.note->text = texture ? "" : broken_.count(tile.path) ? "Rusak" : "...";
    picture->texture = texture;
    picture->color = texture ? Vector4{1, 1, 1, 1} : Vector4{0.28f, 0.3f, 0.34f, 1};
    // Without a texture the whole box is shown in grey.
    Vector2 size = kPictureBox;
    if (texture) {
        // The smaller ratio keeps the shape and fits both sides: 256 x 128 gives min(0.86, 1.33)
        // and is shown at 220 x 110. Textures smaller than the box are enlarged the same way.
        const float fit =
            std::min(kPictureBox.x / texture->width(), kPictureBox.y / texture->height());
        size = {texture->width() * fit, texture->height() * fit};
    }
    if (auto* rect = picture->gameObject()->GetComponent<RectTransform>())
        rect->sizeDelta = size;
}

void GalleryBrowser::TakeThumbnails() {
    for (ThumbnailLoader::Result& result : loader_->TakeFinished()) {
        if (thumbs_.count(result.file) || broken_.count(result.file))
            continue;
        if (!result.ok) {
            Log::Warning("[Gallery] No thumbnail for " + result.file.string() + ": " +
                         result.error);
            broken_.insert(result.file);
        } else {
            auto* texture =
                NewAsset<Texture2D>(result.image.width, result.image.height, TextureFormat::RGBA32,
                                    false, false, std::move(result.image.rgba));
            texture->SetName("Thumbnail " + result.file.filename().string());
            texture->SetWrapMode(TextureWrapMode::Clamp);
            texture->Apply(false);
            thumbs_[result.file] = texture;
        }
        for (Tile& tile : tiles_)
            if (tile.path == result.file)
                ShowThumbnail(tile);
    }
}

void GalleryBrowser::RefreshControls() {
    const bool open = static_cast<bool>(answer_);
    if (open_)
        open_->interactable = open && !selected_.empty();
    if (cancel_)
        cancel_->interactable = open;
    if (up_)
        up_->interactable = open && listing_.folder != root_;
    if (previous_)
        previous_->interactable = open && page_ > 0;
    if (next_)
        next_->interactable = open && page_ + 1 < PageCount();
    if (page_label_)
        page_label_->text =
            "Halaman " + std::to_string(page_ + 1) + " / " + std::to_string(PageCount());
}

void GalleryBrowser::Update() {
    Layout(false);
    TakeThumbnails();
    // The wheel turns the pages; the input system itself is read, as the game's view of it is
    // blocked while the browser is up.
    Engine* engine = Engine::CurrentOrNull();
    InputSystem* input = engine ? engine->FindService<InputSystem>() : nullptr;
    if (input && answer_) {
        const float wheel = input->MouseScrollDelta().y;
        if (wheel != 0)
            TurnPage(wheel < 0 ? 1 : -1);
    }
}

void GalleryBrowser::OnDestroy() {
    // A browser destroyed before it answered counts as cancelled; after an answer this sends
    // nothing.
    Answer(std::nullopt);
    loader_.reset();
    // The references in thumbs_ don't own the textures, so each one is destroyed here before the
    // map is cleared.
    for (auto& [file, texture] : thumbs_)
        Destroy(texture.get());
    thumbs_.clear();
}

}  // namespace engine

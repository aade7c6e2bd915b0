#include "tools/town_builder/livery_content.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>

#include "platform/render/image_codec.h"
#include "tools/town_builder/garage_scene.h"
#include "tools/town_builder/material_library.h"
#include "tools/town_builder/scene_object.h"
#include "tools/town_builder/truck_catalogue.h"
#include "tools/town_builder/truck_model.h"

namespace game {

namespace {

uint8_t Byte(double channel) {
    return static_cast<uint8_t>(std::lround(std::clamp(channel, 0.0, 1.0) * 255));
}

// An 8-bit RGBA PNG of w x h pixels coloured by pixel(x, y), y from the bottom; empty with
// *error when it can't be encoded.
std::string Png(int w, int h, const std::function<Rgba(int, int)>& pixel, std::string* error) {
    std::vector<uint8_t> rgba;
    rgba.reserve(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Rgba c = pixel(x, y);
            rgba.insert(rgba.end(), {Byte(c.r), Byte(c.g), Byte(c.b), 255});
        }
    const std::vector<uint8_t> png = engine::ImageCodec::EncodePng(w, h, 4, rgba.data(), error);
    return std::string(png.begin(), png.end());
}

// The town banners' own picture until the player picks one: orange with white and dark bands.
Rgba BannerPixel(int x, int y) {
    const Rgba orange{0.98, 0.58, 0.12}, white{0.97, 0.96, 0.93}, dark{0.10, 0.12, 0.16};
    if (y < 6 || y >= 58)
        return dark;
    if ((x / 8 + y / 8) % 2 == 0 && y >= 24 && y < 40)
        return white;
    return orange;
}

// ---- files ----

GeneratedFile* Find(std::vector<GeneratedFile>* files, const std::string& path) {
    for (GeneratedFile& f : *files)
        if (f.path == path)
            return &f;
    return nullptr;
}

bool Edit(std::vector<GeneratedFile>* files, const std::string& path, std::string* error,
          const std::function<void(Json&)>& change) {
    GeneratedFile* file = Find(files, path);
    if (!file) {
        *error = "the livery content needs " + path + ", which was not generated";
        return false;
    }
    Json json = Json::parse(file->text, nullptr, false, true);
    if (json.is_discarded()) {
        *error = path + " is not valid JSON";
        return false;
    }
    change(json);
    file->text = DumpAssetJson(json);
    return true;
}

std::string PanelTexturePath(const TruckDesign& design) {
    return "textures/" + PanelMaterial(design) + ".png";
}

Json Ref(const std::string& path) {
    return {{"asset", path}};
}

// The poster's own picture: a dark sheet in an orange frame with a lighter band.
Rgba PosterPixel(int x, int y) {
    const Rgba orange{0.98, 0.58, 0.12}, light{0.70, 0.73, 0.78}, dark{0.10, 0.12, 0.16};
    if (x < 4 || y < 4 || x >= 92 || y >= 60)
        return orange;
    return y >= 26 && y < 38 ? light : dark;
}

constexpr const char* kBannerMaterialPath = "materials/TownBanner.json";
constexpr const char* kBannerTexturePath = "textures/TownBanner.png";
constexpr const char* kPosterTexturePath = "textures/GaragePoster.png";
constexpr const char* kFrameMaterialPath = "materials/LampPole.json";

Json PictureMaterial(const std::string& texture) {
    return {
        {"type", "Material"},
        {"fields",
         {{"shader", "Standard"}, {"color", {1.0, 1.0, 1.0, 1.0}}, {"mainTexture", Ref(texture)}}}};
}

// A billboard on two posts at the pavement's edge showing the user picture of the banner save key.
// The picture (a thin box) sits on the frame's local -z side: a yaw of 90 turns it west, -90 east.
SceneObject Billboard(const std::string& name, const std::string& id, Vec3 at, double yaw) {
    SceneObject board(name);
    board.At(at).Turned({0, yaw, 0});
    const Json frame = Ref(kFrameMaterialPath);
    for (double side : {-2.6, 2.6})
        board.Add(MeshPart(side < 0 ? "PostL" : "PostR", "Cylinder", frame, {side, 1.6, 0},
                           {0.18, 1.6, 0.18}));
    board.Add(MeshPart("Frame", "Cube", frame, {0, 4.4, 0.06}, {6.4, 3.4, 0.12}));
    SceneObject face =
        MeshPart("Face", "Cube", Ref(kBannerMaterialPath), {0, 4.4, -0.03}, {6.0, 3.0, 0.06});
    face.With(Component("UserTextureBinder",
                        {{"saveKey", kBannerSaveKey},
                         {"targetRenderer", {{"ref", id}, {"component", "MeshRenderer"}}},
                         {"setWrapRepeat", false}}));
    face.id = id;
    board.Add(std::move(face));
    return board;
}

bool AddBillboards(std::vector<GeneratedFile>* files, std::string* error) {
    return Edit(files, kTownPath, error, [](Json& scene) {
        SceneObject group("Billboards");
        // Beside the avenue the truck leaves on, on the pavements of the blocks either side.
        // Each picture faces the avenue between them; the west one clear of the crossing road.
        group.Add(Billboard("Billboard Avenue East", "billboardAvenueEast", {36.4, 0.2, -100}, 90));
        group.Add(Billboard("Billboard Avenue West", "billboardAvenueWest", {19.6, 0.2, -70}, -90));
        group.Add(Billboard("Billboard Market", "billboardMarket", {36.4, 0.2, -44}, 90));
        Json& objects = scene["objects"];
        // Before the mission zones, which stay last.
        auto at = objects.end();
        if (!objects.empty() && objects.back().value("name", "") == "Mission Zones")
            --at;
        objects.insert(at, group.ToJson());
    });
}

bool AddPoster(std::vector<GeneratedFile>* files, std::string* error) {
    return Edit(files, kGaragePath, error, [](Json& scene) {
        // On the north wall, above the skirting, facing the turntable.
        SceneObject poster =
            MeshPart("Poster", "Cube", Ref(kPosterMaterialPath), {0, 5.4, 20.96}, {9.6, 5.4, 0.06});
        scene["objects"].push_back(poster.ToJson());
    });
}

}  // namespace

bool AddLiveryContent(std::vector<GeneratedFile>* files, std::string* error) {
    for (const TruckDesign& design : TruckCatalogue()) {
        // White over the panel colour's picture: the colour stays until a livery replaces it.
        if (!Edit(files, MaterialLibrary::PathOf(PanelMaterial(design)), error, [&](Json& m) {
                m["fields"]["color"] = Json::array({1.0, 1.0, 1.0, 1.0});
                m["fields"]["mainTexture"] = Ref(PanelTexturePath(design));
            }))
            return false;
        const std::string png = Png(
            8, 8, [&](int, int) { return design.panel; }, error);
        if (png.empty())
            return false;
        files->push_back({PanelTexturePath(design), png});
    }
    if (!Find(files, kFrameMaterialPath)) {
        *error = std::string("the billboards need ") + kFrameMaterialPath;
        return false;
    }
    if (!AddBillboards(files, error) || !AddPoster(files, error))
        return false;
    const std::string banner = Png(64, 64, BannerPixel, error);
    const std::string poster = Png(96, 64, PosterPixel, error);
    if (banner.empty() || poster.empty())
        return false;
    files->push_back({kBannerMaterialPath, DumpAssetJson(PictureMaterial(kBannerTexturePath))});
    files->push_back({kBannerTexturePath, banner});
    files->push_back({kPosterMaterialPath, DumpAssetJson(PictureMaterial(kPosterTexturePath))});
    files->push_back({kPosterTexturePath, poster});
    return true;
}

}  // namespace game

#include "tools/town_builder/minimap_icons.h"

#include <cmath>
#include <numbers>

#include "platform/render/image_codec.h"
#include "tools/town_builder/flat_picture.h"
#include "tools/town_builder/mesh_asset.h"

namespace game {
namespace {

constexpr const char* kPickupMeshPath = "meshes/MinimapPickupIcon.json";
constexpr const char* kDropoffMeshPath = "meshes/MinimapDropoffIcon.json";
constexpr const char* kTruckMeshPath = "meshes/MinimapTruckIcon.json";
constexpr int kDiscSegments = 24;
// Layers of a picture, nearer the camera (towards -z) as they go up.
constexpr double kOutline = 0, kFill = -0.02, kSymbol = -0.04, kDetail = -0.06;
// Metres across at the minimap's base zoom; the marker keeps that size on screen.
constexpr double kZoneIconSize = 14, kTruckIconSize = 10;

const Vec3 kFacing{0, 0, -1};
constexpr int kArrowSize = 128;

void Triangle(MeshAsset& mesh, double ax, double ay, double bx, double by, double cx, double cy,
              double z) {
    mesh.AddTriangle(mesh.AddVertex({ax, ay, z}, kFacing), mesh.AddVertex({bx, by, z}, kFacing),
                     mesh.AddVertex({cx, cy, z}, kFacing));
}

void Rect(MeshAsset& mesh, double x0, double y0, double x1, double y1, double z) {
    mesh.AddQuad(mesh.AddVertex({x0, y0, z}, kFacing), mesh.AddVertex({x1, y0, z}, kFacing),
                 mesh.AddVertex({x1, y1, z}, kFacing), mesh.AddVertex({x0, y1, z}, kFacing));
}

void Disc(MeshAsset& mesh, double cx, double cy, double r, double z) {
    const uint32_t centre = mesh.AddVertex({cx, cy, z}, kFacing);
    const uint32_t first = static_cast<uint32_t>(mesh.vertex_count());
    for (int s = 0; s < kDiscSegments; ++s) {
        const double a = 2 * std::numbers::pi * s / kDiscSegments;
        mesh.AddVertex({cx + r * std::cos(a), cy + r * std::sin(a), z}, kFacing);
    }
    for (int s = 0; s < kDiscSegments; ++s)
        mesh.AddTriangle(centre, first + static_cast<uint32_t>(s),
                         first + static_cast<uint32_t>((s + 1) % kDiscSegments));
}

// A map pin: a round head over a point at the bottom, the triangle's sides tangent to the head.
void Pin(MeshAsset& mesh, double head_y, double r, double tip_y, double z) {
    Disc(mesh, 0, head_y, r, z);
    const double d = head_y - tip_y;
    const double c = r / d, s = std::sqrt(1 - c * c);
    Triangle(mesh, 0, tip_y, r * s, head_y - r * c, -r * s, head_y - r * c, z);
}

// Sub-meshes: the dark outline and parcel, the yellow disc and the line under the parcel's lid.
Json PickupMesh() {
    MeshAsset mesh;
    Disc(mesh, 0, 0, 0.5, kOutline);
    Rect(mesh, -0.2, -0.22, 0.2, 0.1, kSymbol);   // the box
    Rect(mesh, -0.24, 0.1, 0.24, 0.22, kSymbol);  // its lid
    mesh.NextSubmesh();
    Disc(mesh, 0, 0, 0.41, kFill);
    Rect(mesh, -0.24, 0.085, 0.24, 0.115, kDetail);
    return mesh.ToAsset();
}

// Sub-meshes: the white outline and dot, the green pin.
Json DropoffMesh() {
    constexpr double head = 0.14, r = 0.34, tip = -0.5;
    MeshAsset mesh;
    Pin(mesh, head, r + 0.06, tip - 0.02, kOutline);
    Disc(mesh, 0, head, 0.14, kSymbol);
    mesh.NextSubmesh();
    Pin(mesh, head, r, tip + 0.07, kFill);
    return mesh.ToAsset();
}

// Sub-meshes: the dark outline, the white disc the map's arrow is drawn over.
Json TruckMesh() {
    MeshAsset mesh;
    Disc(mesh, 0, 0, 0.5, kOutline);
    mesh.NextSubmesh();
    Disc(mesh, 0, 0, 0.42, kFill);
    return mesh.ToAsset();
}

struct IconLook {
    const char* mesh;
    const char* outline;
    const char* fill;
    double size;
};

IconLook LookOf(MinimapIconKind kind) {
    switch (kind) {
        case MinimapIconKind::Pickup:
            return {kPickupMeshPath, "MinimapIconDark", "PickupIcon", kZoneIconSize};
        case MinimapIconKind::Dropoff:
            return {kDropoffMeshPath, "MinimapIconWhite", "DropoffIcon", kZoneIconSize};
        case MinimapIconKind::Truck:
            break;
    }
    return {kTruckMeshPath, "MinimapIconDark", "MinimapIconWhite", kTruckIconSize};
}

}  // namespace

SceneObject MinimapIcon(MinimapIconKind kind, MaterialLibrary& m) {
    const IconLook look = LookOf(kind);
    SceneObject icon("Icon");
    icon.At({0, 3, 0}).OnLayer("MinimapIcon");
    icon.With(Component("MeshFilter", {{"mesh", {{"asset", look.mesh}}}}));
    icon.With(Component("MeshRenderer", {{"sharedMaterials",
                                          Json::array({m.Ref(look.outline), m.Ref(look.fill)})}}));
    // Upright on a turning map too.
    icon.With(
        Component("MinimapMarkerSimple", {{"matchMinimapYaw", true}, {"baseScale", look.size}}));
    return icon;
}

std::vector<std::pair<std::string, Json>> MinimapIconMeshes() {
    return {{kPickupMeshPath, PickupMesh()},
            {kDropoffMeshPath, DropoffMesh()},
            {kTruckMeshPath, TruckMesh()}};
}

bool AddMinimapArrowContent(std::vector<GeneratedFile>* files, std::string* error) {
    // A block arrow, a head on a shaft, which reads one way at any heading and at a glance;
    // centred on the picture, which turns about its middle. A dark rim: over the white disc of
    // the truck's map mark a white one would lose the head's point.
    const std::vector<std::pair<float, float>> arrow = {{64, 122}, {106, 66}, {80, 66}, {80, 8},
                                                        {48, 8},   {48, 66},  {22, 66}};
    const std::vector<flat::Shape> shapes = {flat::Polygon(arrow, {0.1f, 0.1f, 0.12f, 1}, 5),
                                             flat::Polygon(arrow, {1, 0.3f, 0.2f, 1})};
    const std::vector<uint8_t> pixels = flat::DrawShapes(kArrowSize, kArrowSize, shapes);
    const std::vector<uint8_t> png =
        engine::ImageCodec::EncodePng(kArrowSize, kArrowSize, 4, pixels.data(), error);
    if (png.empty())
        return false;
    files->push_back({kMinimapArrowTexturePath, std::string(png.begin(), png.end())});
    const Json sprite = {{"type", "Sprite"},
                         {"fields",
                          {{"rect", {0, 0, kArrowSize, kArrowSize}},
                           {"texture", {{"asset", kMinimapArrowTexturePath}}}}}};
    files->push_back({kMinimapArrowSpritePath, DumpAssetJson(sprite)});
    return true;
}

}  // namespace game

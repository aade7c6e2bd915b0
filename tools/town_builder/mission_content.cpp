#include "tools/town_builder/mission_content.h"

#include <array>

#include "tools/town_builder/minimap_icons.h"
#include "tools/town_builder/town_layout.h"

namespace game {
namespace {

using G = TownGrid;

// A zone in the middle of a stretch of road: on avenue `line` (running north) beside block
// row `block`, or on street `line` (running east) beside block column `block`.
struct RoadSpot {
    // True for an avenue, false for a street; it decides which of line and block gives x and which
    // gives z.
    bool avenue;
    int line;
    int block;
    // The point lies on the road's line and level with the middle of a block, so away from the
    // crossings. For {true, 3, 1} x is RoadLine(3) and z is BlockCentre(1); with false the two
    // would change places.
    Vec3 Position() const {
        return avenue ? Vec3{G::RoadLine(line), G::kRoadTop, G::BlockCentre(block)}
                      : Vec3{G::BlockCentre(block), G::kRoadTop, G::RoadLine(line)};
    }
    // A zone is as wide as the road along its own x and 8 m long along its own z. An avenue
    // already runs along z, while a street runs along x and needs the quarter turn.
    double Yaw() const { return avenue ? 0 : 90; }
};

// One row of the table below. The key must be unique, as it makes the mission's file name, the
// zones' names and the markers' ids.
struct Delivery {
    const char* key;  // file names and object names
    const char* id;
    const char* title;
    const char* description;
    // Both the template's file name and the name by which Cargo picks a builder, so a new kind of
    // load needs a branch there too.
    const char* cargo;
    int reward;
    RoadSpot pickup;
    RoadSpot dropoff;
};

// Across town each time, so a delivery is a drive of a minute or more.
const std::array<Delivery, 6> kDeliveries = {{
    {"Semen",
     "MISSION_001",
     "Semen untuk Proyek",
     "Ambil karung semen di toko bangunan,\nlalu antarkan ke proyek perumahan di barat laut kota.",
     "CementSacks",
     22000,
     {true, 3, 1},
     {false, 5, 0}},
    {"Buah",
     "MISSION_002",
     "Buah Segar ke Pasar",
     "Muat peti buah dari kebun di tepi selatan,\nlalu bawa ke pasar di sisi barat sebelum layu.",
     "FruitCrates",
     18000,
     {false, 0, 4},
     {true, 0, 3}},
    {"Mebel",
     "MISSION_003",
     "Pindahan Mebel",
     "Angkut lemari dan sofa dari rumah lama\nke rumah baru di timur laut. Hati-hati di tikungan!",
     "Furniture",
     27000,
     {true, 1, 0},
     {true, 5, 4}},
    {"Gas",
     "MISSION_004",
     "Tabung Gas ke Warung",
     "Antar tabung gas dari agen di barat kota\nke warung-warung di pusat kota.",
     "GasCylinders",
     20000,
     {true, 0, 1},
     {false, 4, 3}},
    {"PetiKemas",
     "MISSION_005",
     "Peti Kemas ke Pelabuhan",
     "Bawa peti kemas dari depo di selatan\nke gudang pelabuhan di utara kota.",
     "Container",
     45000,
     {false, 0, 3},
     {false, 5, 1}},
    {"Beras",
     "MISSION_006",
     "Karung Beras ke Gudang",
     "Ambil karung beras dari penggilingan,\nlalu simpan di gudang logistik di timur laut.",
     "RiceSacks",
     21000,
     {false, 2, 0},
     {true, 4, 4}},
}};

// Used for the written template as well as for the mission's reference to it, so the two can't
// drift apart.
std::string CargoPath(const std::string& name) {
    return "templates/cargo/" + name + ".json";
}
// Shared in the same way by the mission asset and the triggers of its two zones.
std::string MissionPath(const std::string& key) {
    return "data/missions/" + key + ".json";
}

// The cargo's root: a kinematic-ready body with one box around the load, base at y 0.
SceneObject CargoRoot(const std::string& name, Vec3 box, double mass) {
    // The collider's centre is raised by half its height to put its base at y 0. Three layers of
    // sacks are 0.66 high, so the centre is at 0.33. The builders below place their parts from
    // that same base.
    SceneObject root(name);
    root.With(Component("Rigidbody", {{"mass", mass}}));
    root.With(Component("BoxCollider",
                        {{"center", Vec3Json({0, box.y / 2, 0})}, {"size", Vec3Json(box)}}));
    return root;
}

// Eight sacks a layer, in four rows of two: 16 for two layers, 24 for three. The collider's height
// grows with the number of layers.
SceneObject Sacks(MaterialLibrary& m, const std::string& name, const char* material, int layers) {
    SceneObject root = CargoRoot(name, {1.7, 0.22 * layers, 2.4}, 1000);
    int n = 0;
    for (int layer = 0; layer < layers; ++layer)
        for (int row = 0; row < 4; ++row)
            for (int col = 0; col < 2; ++col) {
                // Each layer laid a little skewed on the one below, as loaded by hand.
                const double skew = layer % 2 ? 0.04 : -0.04;
                // A sack is 0.2 high in a layer of 0.22, which leaves a thin gap: the first layer
                // spans 0.01 to 0.21, the second 0.23 to 0.43.
                root.Add(
                    MeshPart("Sack " + std::to_string(++n), "Cube", m.Ref(material),
                             {col ? 0.42 : -0.42, 0.11 + 0.22 * layer, -0.9 + 0.6 * row + skew},
                             {0.8, 0.2, 0.55}, {0, layer % 2 ? 4.0 : -3.0, 0}));
            }
    return root;
}

SceneObject FruitCrates(MaterialLibrary& m) {
    // The box fits two crates of 0.6 stacked. The last row has one layer, so there are 3 * 2 * 2 +
    // 2 = 14 crates.
    SceneObject root = CargoRoot("FruitCrates", {1.3, 1.2, 2.6}, 600);
    int n = 0;
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 2; ++col)
            for (int layer = 0; layer < (row == 3 ? 1 : 2); ++layer) {
                const Vec3 at{col ? 0.33 : -0.33, 0.3 + 0.6 * layer, -0.99 + 0.66 * row};
                root.Add(MeshPart("Crate " + std::to_string(++n), "Cube", m.Ref("Wood"), at,
                                  {0.6, 0.6, 0.6}));
                // n was raised for the crate above, so the fruit shares its number; crates 3, 6, 9
                // and 12 get the green kind. The slab is centred on the crate's top face, so 0.02
                // of its 0.04 shows above the rim.
                root.Add(MeshPart("Fruit " + std::to_string(n), "Cube",
                                  m.Ref(n % 3 ? "Fruit" : "FruitGreen"), {at.x, at.y + 0.3, at.z},
                                  {0.5, 0.04, 0.5}));
            }
    return root;
}

SceneObject Furniture(MaterialLibrary& m) {
    SceneObject root = CargoRoot("Furniture", {1.8, 1.7, 3.0}, 400);
    root.Add(
        MeshPart("Wardrobe", "Cube", m.Ref("FurnitureWood"), {0.35, 0.85, 1.1}, {1.0, 1.7, 0.6}));
    root.Add(
        MeshPart("Drawers", "Cube", m.Ref("FurnitureWood"), {-0.55, 0.45, 1.1}, {0.6, 0.9, 0.55}));
    root.Add(MeshPart("Sofa", "Cube", m.Ref("Fabric"), {0, 0.22, -0.7}, {1.7, 0.44, 0.8}));
    // The back starts at 0.42, just below the seat's top at 0.44, so no gap shows between them.
    root.Add(MeshPart("SofaBack", "Cube", m.Ref("Fabric"), {0, 0.65, -1.02}, {1.7, 0.46, 0.18}));
    root.Add(MeshPart("Table", "Cube", m.Ref("FurnitureWood"), {0, 0.4, 0.2}, {1.1, 0.06, 0.7}));
    // One block stands for the legs. It is smaller than the table top on both sides and reaches
    // 0.375, slightly into the top's underside at 0.37.
    root.Add(MeshPart("TableLegs", "Cube", m.Ref("TruckTrim"), {0, 0.19, 0.2}, {0.9, 0.37, 0.5}));
    return root;
}

SceneObject GasCylinders(MaterialLibrary& m) {
    SceneObject root = CargoRoot("GasCylinders", {1.4, 0.62, 2.4}, 500);
    int n = 0;
    for (int row = 0; row < 5; ++row)
        for (int col = 0; col < 3; ++col) {
            // The cylinder mesh is 2 high, so a y scale of 0.26 gives a height of 0.52 and a
            // centre at 0.26 rests it on y 0. The valve, 0.08 high and centred at 0.56, then sits
            // right on top.
            const Vec3 at{-0.5 + 0.5 * col, 0.26, -1.0 + 0.5 * row};
            root.Add(MeshPart("Cylinder " + std::to_string(++n), "Cylinder", m.Ref("GasGreen"), at,
                              {0.34, 0.26, 0.34}));
            root.Add(MeshPart("Valve " + std::to_string(n), "Cylinder", m.Ref("Chrome"),
                              {at.x, 0.56, at.z}, {0.08, 0.04, 0.08}));
        }
    return root;
}

SceneObject Container(MaterialLibrary& m) {
    SceneObject root = CargoRoot("Container", {1.86, 1.5, 3.3}, 2000);
    // The ribs are 1.9 wide against the box's 1.86, so they stand out 0.02 on each side, but they
    // are lower than the box and stay inside it at top and bottom.
    root.Add(MeshPart("Box", "Cube", m.Ref("ContainerOrange"), {0, 0.75, 0}, {1.86, 1.5, 3.3}));
    for (int k = 0; k < 5; ++k)
        root.Add(MeshPart("Rib " + std::to_string(k + 1), "Cube", m.Ref("ContainerRib"),
                          {0, 0.75, -1.4 + 0.7 * k}, {1.9, 1.44, 0.06}));
    // The box ends at z -1.65 and the doors reach -1.665, so they stand clear of the end face
    // instead of sharing its plane.
    root.Add(MeshPart("Doors", "Cube", m.Ref("ContainerRib"), {0, 0.75, -1.655}, {1.7, 1.4, 0.02}));
    return root;
}

// Picks the builder by name; a name not listed falls through to Container. The layer is set last,
// once the parts have been added.
SceneObject Cargo(MaterialLibrary& m, const std::string& name) {
    SceneObject cargo = name == "CementSacks"    ? Sacks(m, name, "Sack", 2)
                        : name == "RiceSacks"    ? Sacks(m, name, "SackWhite", 3)
                        : name == "FruitCrates"  ? FruitCrates(m)
                        : name == "Furniture"    ? Furniture(m)
                        : name == "GasCylinders" ? GasCylinders(m)
                                                 : Container(m);
    // Never touches the truck that carries it: the project keeps Cargo and Vehicle apart.
    cargo.SetLayerDeep("Cargo");
    return cargo;
}

// A zone across the whole road, 8 m along it, with its marker: a tall beam of light for the
// driving camera and an icon for the minimap.
SceneObject Zone(MaterialLibrary& m, const Delivery& d, bool pickup) {
    // The pickup flag chooses the spot, the trigger's type, the beam's material and the icon
    // together, so the two ends of a delivery can't be mixed up.
    const RoadSpot& spot = pickup ? d.pickup : d.dropoff;
    const std::string kind = pickup ? "Pickup" : "Dropoff";
    // The trigger's visualRoot refers to this id and the marker below carries it, for example
    // SemenPickupMarker. Key and kind together keep it unique among the zones.
    const std::string marker_id = std::string(d.key) + kind + "Marker";
    SceneObject zone(kind + " " + d.key);
    zone.At(spot.Position()).Turned({0, spot.Yaw(), 0});
    // Centred 2 m up and 4 m high, the trigger stands on the road's surface.
    zone.With(Component("BoxCollider", {{"isTrigger", true},
                                        {"center", Vec3Json({0, 2, 0})},
                                        {"size", Vec3Json({G::kRoadWidth, 4, 8})}}));
    zone.With(Component("MissionTrigger", {{"triggerType", kind},
                                           {"mission", {{"asset", MissionPath(d.key)}}},
                                           {"visualRoot", {{"ref", marker_id}}}}));
    // Beam, ring and icon hang under one object, so the trigger's single reference covers all
    // three.
    SceneObject marker("Marker");
    marker.id = marker_id;
    const char* beam = pickup ? "PickupBeam" : "DropoffBeam";
    // With a mesh 2 high, a y scale of 25 makes the beam 50 m tall, and the centre at 25 puts its
    // foot on the road. The ring spans 0.02 to 0.06, just clear of the surface.
    marker.Add(MeshPart("Beam", "Cylinder", m.Ref(beam), {0, 25, 0}, {3.2, 25, 3.2}));
    marker.Add(MeshPart("Ring", "Cylinder", m.Ref(beam), {0, 0.04, 0}, {7, 0.02, 7}));
    marker.Add(MinimapIcon(pickup ? MinimapIconKind::Pickup : MinimapIconKind::Dropoff, m));
    zone.Add(std::move(marker));
    return zone;
}

Json MissionAsset(const Delivery& d) {
    Json fields = Json::object();
    fields["missionId"] = d.id;
    fields["title"] = d.title;
    fields["description"] = d.description;
    // Only the template's path is stored; the template itself is a separate asset, added next to
    // this one by BuildMissionContent.
    fields["cargoPrefab"] = {{"template", CargoPath(d.cargo)}};
    fields["rewardCash"] = d.reward;
    fields["requireTruckToHaveAnchor"] = true;
    fields["destroyCargoOnComplete"] = true;
    return {{"type", "MissionDefinition"}, {"fields", std::move(fields)}};
}

}  // namespace

// Six deliveries give 12 assets and 12 zones. Each row has its own cargo; two rows sharing one
// would add the same template path twice.
MissionContent BuildMissionContent(MaterialLibrary& m) {
    MissionContent out;
    for (const Delivery& d : kDeliveries) {
        out.assets.emplace_back(MissionPath(d.key), MissionAsset(d));
        out.assets.emplace_back(CargoPath(d.cargo), Cargo(m, d.cargo).ToJson());
        out.zones.Add(Zone(m, d, true));
        out.zones.Add(Zone(m, d, false));
    }
    out.manager.With(Component("AudioSource", {{"playOnAwake", false}, {"spatialBlend", 0.0}}));
    // The sounds are named by path only and are not among the assets returned here, so the files
    // must already be in the assets folder.
    out.manager.With(Component("MissionManager",
                               {{"sfxMissionStart", {{"asset", "sounds/mission_start.wav"}}},
                                {"sfxMissionComplete", {{"asset", "sounds/mission_complete.wav"}}},
                                {"sfxStartVolume", 0.8},
                                {"sfxCompleteVolume", 0.9}}));
    out.adverts.With(Component("InterstitialAdManager"));
    return out;
}

}  // namespace game

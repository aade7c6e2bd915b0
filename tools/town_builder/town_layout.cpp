#include "tools/town_builder/town_layout.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <tuple>

#include "tools/town_builder/mesh_asset.h"

namespace game {
namespace {

using G = TownGrid;

constexpr double kKerbHeight = 0.15;
constexpr double kPavementInset = 0.3;  // the kerb stone shows this wide
constexpr double kLotInset = 4;         // pavement width
// Steps of 3 cm or more, so the depth buffer tells the layers apart from far off.
constexpr double kPavementTop = G::kRoadTop + 0.18;
constexpr double kLotTop = G::kRoadTop + 0.21;
constexpr double kMarkingY = G::kRoadTop + 0.015;

struct Parcel {
    double x, z, sx, sz;  // centre and size inside the lot
};

// Ways of cutting a block's lot (36 m square) into building plots.
std::vector<Parcel> CutLot(int pattern, double lot) {
    const double h = lot / 2;
    const double q = lot / 4;
    switch (pattern) {
        case 0:
            return {{0, 0, lot, lot}};
        case 1:
            return {{-q, 0, h, lot}, {q, 0, h, lot}};
        case 2:
            return {{0, -q, lot, h}, {0, q, lot, h}};
        case 3:
            return {{-q, 0, h, lot}, {q, -q, h, h}, {q, q, h, h}};
        case 4:
            return {{q, 0, h, lot}, {-q, -q, h, h}, {-q, q, h, h}};
        default:
            return {{-q, -q, h, h}, {q, -q, h, h}, {-q, q, h, h}, {q, q, h, h}};
    }
}

}  // namespace

TownOutput TownLayout::Build(const std::string& truck_database, const TownMeshPaths& meshes) {
    meshes_ = meshes;
    std::vector<SceneObject> objects;
    objects.push_back(Environment());
    objects.push_back(Sun());
    objects.push_back(Ground());
    objects.push_back(WorldEdge());
    objects.push_back(Roads());
    SceneObject blocks("Blocks");
    for (int j = 0; j < G::kBlocks; ++j)
        for (int i = 0; i < G::kBlocks; ++i)
            blocks.Add(Block(i, j));
    objects.push_back(std::move(blocks));
    objects.push_back(StreetLamps());
    objects.push_back(OuterTrees());
    objects.push_back(Navigation());
    objects.push_back(PlayerSpawn(truck_database));

    TownOutput out;
    Json list = Json::array();
    for (const SceneObject& o : objects) {
        out.renderers += o.CountRenderers();
        list.push_back(o.ToJson());
    }
    list.push_back(HudEntry());
    out.scene = {{"objects", std::move(list)}};
    out.marking_mesh = MarkingMesh();
    // Thin posts and leafy crowns show little of the built-in primitives' 24 sides.
    MeshAsset crown, post;
    crown.AddSphere(12, 8);
    post.AddCylinder(8);
    out.crown_mesh = crown.ToAsset();
    out.post_mesh = post.ToAsset();
    return out;
}

SceneObject TownLayout::Environment() {
    // Hazy summer daylight: the fog fades to the horizon colour, so the edge of the world
    // melts into the sky.
    const Json horizon = Color(0.78, 0.85, 0.92);
    Json fields = Json::object();
    fields["ambientSkyColor"] = Color(0.50, 0.55, 0.62);
    fields["ambientGroundColor"] = Color(0.34, 0.32, 0.28);
    fields["skyColor"] = Color(0.34, 0.55, 0.86);
    fields["horizonColor"] = horizon;
    // Below the horizon the sky shows where the ground ends; it matches fully fogged ground.
    fields["groundColor"] = horizon;
    fields["fog"] = true;
    fields["fogColor"] = horizon;
    fields["fogStartDistance"] = 90.0;
    fields["fogEndDistance"] = 460.0;
    return SceneObject("Environment").With(Component("RenderEnvironment", std::move(fields)));
}

SceneObject TownLayout::Sun() {
    // From the south-east, high: street fronts facing the start lit, the others in shade.
    SceneObject sun("Sun");
    sun.Turned({50, -35, 0});
    return sun.With(Component(
        "Light",
        {{"type", "Directional"}, {"color", Color(1.0, 0.96, 0.88)}, {"intensity", 0.95}}));
}

constexpr double kGroundSize = 1600;

SceneObject TownLayout::Ground() {
    SceneObject ground =
        MeshPart("Ground", "Cube", m_.Ref("Grass"), {0, -0.5, 0}, {kGroundSize, 1, kGroundSize});
    return ground.OnLayer("Road").Solid();
}

SceneObject TownLayout::WorldEdge() {
    constexpr double kThick = 2, kHigh = 6;
    const double at = kGroundSize / 2 - kThick / 2;
    SceneObject edge("World Edge");
    for (const auto& [name, x, z, sx, sz] : {std::tuple{"North", 0.0, at, kGroundSize, kThick},
                                             std::tuple{"South", 0.0, -at, kGroundSize, kThick},
                                             std::tuple{"East", at, 0.0, kThick, kGroundSize},
                                             std::tuple{"West", -at, 0.0, kThick, kGroundSize}})
        edge.Add(SceneObject(std::string("Edge ") + name)
                     .At({x, kHigh / 2, z})
                     .Scaled({sx, kHigh, sz})
                     .Solid());
    return edge;
}

SceneObject TownLayout::Roads() {
    // One slab of asphalt under the whole grid: the blocks stand on it and the roads are the
    // open strips between them, so junctions need no pieces of their own.
    const double size = 2 * G::kHalfExtent;
    SceneObject roads("Roads");
    // A metre thick, though all but 2 cm is buried in the ground: ray casts (the wheels') go
    // through a thin slab this wide at some points.
    roads.Add(
        MeshPart("Asphalt", "Cube", m_.Ref("Asphalt"), {0, G::kRoadTop - 0.5, 0}, {size, 1, size})
            .OnLayer("Road")
            .Solid());
    SceneObject markings("Markings");
    markings.OnLayer("Road");
    markings.With(Component("MeshFilter", {{"mesh", {{"asset", meshes_.markings}}}}));
    markings.With(
        Component("MeshRenderer", {{"sharedMaterials", Json::array({m_.Ref("RoadMarking")})}}));
    roads.Add(std::move(markings));
    return roads;
}

SceneObject TownLayout::Navigation() {
    // The road-layer colliders inside the grid; a kerb is too high a step, so the blocks stay
    // off the roads' mesh. A truck's half width keeps routes clear of the kerbs.
    const double size = 2 * G::kHalfExtent;
    Json fields = Json::object();
    fields["navMeshData"] = {{"asset", "scenes/Town.navmesh"}};
    fields["layerMask"] = Json::array({"Road"});
    fields["center"] = Vec3Json({0, 1, 0});
    fields["size"] = Vec3Json({size, 4, size});
    fields["agentRadius"] = 1.5;
    fields["agentHeight"] = 2.0;
    fields["agentClimb"] = 0.1;
    fields["agentSlope"] = 30.0;
    fields["cellSize"] = 0.5;
    fields["cellHeight"] = 0.05;
    return SceneObject("Navigation").With(Component("NavMeshSurface", std::move(fields)));
}

Json TownLayout::MarkingMesh() {
    // Dashed centre lines between junctions and a give-way bar across the lane that meets each
    // junction (traffic keeps right).
    constexpr double kLine = 0.15, kDash = 3, kGap = 3, kBarDepth = 0.4;
    const double half_road = G::kRoadWidth / 2;
    MeshAsset mesh;
    for (int axis = 0; axis < 2; ++axis) {
        // axis 0: roads running north (x fixed); axis 1: roads running east (z fixed).
        auto add = [&](double across0, double across1, double along0, double along1) {
            if (axis == 0)
                mesh.AddFlatRect(across0, along0, across1, along1, kMarkingY);
            else
                mesh.AddFlatRect(along0, across0, along1, across1, kMarkingY);
        };
        for (int line = 0; line <= G::kBlocks; ++line) {
            const double c = G::RoadLine(line);
            for (int seg = 0; seg < G::kBlocks; ++seg) {
                const double a = G::RoadLine(seg) + half_road;
                const double b = G::RoadLine(seg + 1) - half_road;
                const double usable = b - a - 4;
                const int dashes = static_cast<int>((usable + kGap) / (kDash + kGap));
                const double start = a + 2 + (usable - (dashes * (kDash + kGap) - kGap)) / 2;
                for (int d = 0; d < dashes; ++d) {
                    const double s = start + d * (kDash + kGap);
                    add(c - kLine / 2, c + kLine / 2, s, s + kDash);
                }
                // Going up the axis the lane is on the +across side at axis 0 (east of the
                // line, heading north) and on the -across side at axis 1 (south, heading east).
                const double up0 = axis == 0 ? c + 0.3 : c - half_road + 0.4;
                const double up1 = axis == 0 ? c + half_road - 0.4 : c - 0.3;
                add(up0, up1, b - 1 - kBarDepth, b - 1);
                const double down0 = axis == 0 ? c - half_road + 0.4 : c + 0.3;
                const double down1 = axis == 0 ? c - 0.3 : c + half_road - 0.4;
                add(down0, down1, a + 1, a + 1 + kBarDepth);
            }
        }
    }
    return mesh.ToAsset();
}

SceneObject TownLayout::Block(int i, int j) {
    const int ring = std::max(std::abs(i - G::kBlocks / 2), std::abs(j - G::kBlocks / 2));
    BlockKind kind = BlockKind::Buildings;
    if (i == 1 && j == 3)
        kind = BlockKind::Park;
    else if (i == 3 && j == 0)
        kind = BlockKind::Yard;

    SceneObject block("Block " + std::to_string(i) + "-" + std::to_string(j));
    block.At({G::BlockCentre(i), 0, G::BlockCentre(j)});
    const double s = G::kBlockSize;
    // The kerb is the raised slab's edge; pavement and lot sit on it a little higher.
    block.Add(MeshPart("Kerb", "Cube", m_.Ref("Kerb"), {0, G::kRoadTop + kKerbHeight / 2, 0},
                       {s, kKerbHeight, s})
                  .OnLayer("Road")
                  .Solid());
    const double pavement = kPavementTop - G::kRoadTop;
    block.Add(MeshPart("Pavement", "Cube", m_.Ref("Pavement"), {0, G::kRoadTop + pavement / 2, 0},
                       {s - 2 * kPavementInset, pavement, s - 2 * kPavementInset})
                  .OnLayer("Road"));
    const char* lot_material = kind == BlockKind::Yard                  ? "YardConcrete"
                               : (kind == BlockKind::Park || ring == 2) ? "Lawn"
                                                                        : "Plaza";
    const double lot = s - 2 * kLotInset;
    const double lot_height = kLotTop - G::kRoadTop;
    block.Add(MeshPart("Lot", "Cube", m_.Ref(lot_material), {0, G::kRoadTop + lot_height / 2, 0},
                       {lot, lot_height, lot})
                  .OnLayer("Road"));
    switch (kind) {
        case BlockKind::Park:
            AddPark(block);
            break;
        case BlockKind::Yard:
            AddYard(block);
            break;
        case BlockKind::Buildings:
            AddBuildings(block, ring);
            break;
    }
    return block;
}

void TownLayout::AddBuildings(SceneObject& block, int ring) {
    static const std::array<const char*, 5> kTowerColours = {
        "BuildingGrey", "BuildingWhite", "BuildingBlue", "BuildingSand", "BuildingCream"};
    static const std::array<const char*, 7> kHouseColours = {
        "BuildingCream", "BuildingBrick", "BuildingSand", "BuildingWhite",
        "BuildingTeal",  "BuildingOchre", "BuildingGrey"};
    // Taller toward the middle of town.
    const std::array<std::pair<double, double>, 3> heights = {{{26, 44}, {12, 26}, {5, 11}}};
    const std::array<std::vector<int>, 3> patterns = {{{0, 0, 1, 2}, {1, 2, 3, 4, 5}, {3, 4, 5}}};

    const double lot = G::kBlockSize - 2 * kLotInset;
    const std::vector<int>& choices = patterns[ring];
    const int pattern = choices[rng_.Index(choices.size())];
    std::string previous;
    int n = 0;
    for (const Parcel& p : CutLot(pattern, lot)) {
        const double gap = pattern == 0 ? 4.0 : rng_.Range(1.2, 2.6);
        const double fx = p.sx - 2 * gap;
        const double fz = p.sz - 2 * gap;
        const double h = std::round(rng_.Range(heights[ring].first, heights[ring].second) * 2) / 2;
        const bool tower = h >= 16;
        std::string colour;
        do {
            colour = tower ? kTowerColours[rng_.Index(kTowerColours.size())]
                           : kHouseColours[rng_.Index(kHouseColours.size())];
        } while (colour == previous);
        previous = colour;

        SceneObject building("Building " + std::to_string(++n));
        building.At({p.x, G::kRoadTop, p.z});
        building.Add(MeshPart("Body", "Cube", m_.Ref(colour), {0, h / 2, 0}, {fx, h, fz}).Solid());
        if (tower) {
            // A curtain wall of windows from the first floor up to the parapet.
            const double bottom = 3.5, top = h - 1.2;
            building.Add(MeshPart("Windows", "Cube", m_.Ref("Windows"), {0, (bottom + top) / 2, 0},
                                  {fx + 0.12, top - bottom, fz + 0.12}));
        } else {
            building.Add(MeshPart("Roof", "Cube", m_.Ref(ring == 2 ? "RoofTerracotta" : "RoofDark"),
                                  {0, h + 0.1, 0}, {fx + 0.5, 0.4, fz + 0.5}));
        }
        block.Add(std::move(building));
    }
}

void TownLayout::AddPark(SceneObject& block) {
    block.Add(MeshPart("Pond", "Cylinder", m_.Ref("Water"), {0, kLotTop, 0}, {12, 0.03, 12}));
    for (int gz = -1; gz <= 1; ++gz)
        for (int gx = -1; gx <= 1; ++gx) {
            if (gx == 0 && gz == 0)
                continue;
            const Vec3 at{gx * 11 + rng_.Range(-1.5, 1.5), kLotTop,
                          gz * 11 + rng_.Range(-1.5, 1.5)};
            block.Add(Tree("Tree " + std::to_string(++tree_count_), at));
        }
}

void TownLayout::AddYard(SceneObject& block) {
    // A depot by the start: parked vans, containers (one stacked) and a heap of crates.
    const double y = kLotTop;
    const std::array<const char*, 3> vans = {"VanWhite", "VanBlue", "VanWhite"};
    for (int k = 0; k < 3; ++k)
        block.Add(MeshPart("Van " + std::to_string(k + 1), "Cube", m_.Ref(vans[k]),
                           {-12.0 + 4 * k, y + 1.1, 8}, {2.0, 2.2, 4.8})
                      .Solid());
    const Vec3 container{6.1, 2.6, 2.45};
    block.Add(MeshPart("Container 1", "Cube", m_.Ref("ContainerBlue"), {8, y + 1.3, 10}, container)
                  .Solid());
    block.Add(
        MeshPart("Container 2", "Cube", m_.Ref("ContainerOrange"), {8, y + 1.3, 7.3}, container)
            .Solid());
    block.Add(
        MeshPart("Container 3", "Cube", m_.Ref("ContainerGreen"), {8, y + 3.9, 8.65}, container)
            .Solid());
    block.Add(MeshPart("Container 4", "Cube", m_.Ref("ContainerOrange"), {-9, y + 1.3, -9},
                       container, {0, 90, 0})
                  .Solid());
    const std::array<Vec3, 6> crates = {{{2, 0.6, -8},
                                         {3.3, 0.6, -8},
                                         {2.65, 1.8, -8},
                                         {2, 0.6, -6.7},
                                         {6, 0.6, -12},
                                         {5, 0.6, -10.4}}};
    const std::array<double, 6> yaw = {0, 0, 8, 0, 20, -15};
    for (size_t k = 0; k < crates.size(); ++k)
        block.Add(MeshPart("Crate " + std::to_string(k + 1), "Cube", m_.Ref("Wood"),
                           {crates[k].x, y + crates[k].y, crates[k].z}, {1.2, 1.2, 1.2},
                           {0, yaw[k], 0})
                      .Solid());
}

SceneObject TownLayout::StreetLamp(Vec3 at, double yaw) {
    // The head hangs over the road along the lamp's forward axis.
    SceneObject lamp("Street Lamp");
    lamp.At(at).Turned({0, yaw, 0});
    lamp.Add(MeshPart("Pole", {{"asset", meshes_.post}}, m_.Ref("LampPole"), {0, 3.2, 0},
                      {0.16, 3.2, 0.16})
                 .Solid());
    lamp.Add(MeshPart("Head", "Cube", m_.Ref("LampLight"), {0, 6.35, 0.75}, {0.3, 0.14, 1.6}));
    return lamp;
}

SceneObject TownLayout::StreetLamps() {
    const double y = kPavementTop;
    const double off = G::kRoadWidth / 2 + 0.8;  // from a road's centre line to the pole
    SceneObject lamps("Street Lamps");
    // One by the north-east corner of every inner junction, over the road to its west: far
    // enough up the pavement that a truck cutting the corner as it turns misses the pole.
    constexpr double kPastCorner = 8;
    for (int j = 1; j < G::kBlocks; ++j)
        for (int i = 1; i < G::kBlocks; ++i)
            lamps.Add(
                StreetLamp({G::RoadLine(i) + off, y, G::RoadLine(j) + off + kPastCorner}, -90));
    // Both sides of the start avenue, halfway along each block.
    const double avenue = G::RoadLine(3);
    for (int j = 0; j < G::kBlocks; ++j) {
        lamps.Add(StreetLamp({avenue - off, y, G::BlockCentre(j)}, 90));
        lamps.Add(StreetLamp({avenue + off, y, G::BlockCentre(j)}, -90));
    }
    return lamps;
}

SceneObject TownLayout::Tree(const std::string& name, Vec3 at) {
    const double crown = rng_.Range(3.4, 5.0);
    const double trunk = rng_.Range(2.4, 3.4);
    SceneObject tree(name);
    tree.At(at);
    tree.Add(MeshPart("Trunk", {{"asset", meshes_.post}}, m_.Ref("TreeTrunk"), {0, trunk / 2, 0},
                      {0.35, trunk / 2, 0.35})
                 .Solid());
    tree.Add(MeshPart("Crown", {{"asset", meshes_.crown}},
                      m_.Ref(rng_.Chance(0.5) ? "Leaves" : "LeavesLight"),
                      {0, trunk + crown * 0.4, 0}, {crown, crown * 0.9, crown}));
    return tree;
}

SceneObject TownLayout::OuterTrees() {
    // Scattered over the grass around the town, clear of the outer road.
    SceneObject trees("Trees");
    for (int k = 0; k < 12; ++k) {
        const double along = rng_.Range(-200, 200);
        const double out = rng_.Range(G::kHalfExtent + 8, G::kHalfExtent + 70);
        const int side = k % 4;
        const Vec3 at = side == 0   ? Vec3{along, 0, out}
                        : side == 1 ? Vec3{out, 0, along}
                        : side == 2 ? Vec3{along, 0, -out}
                                    : Vec3{-out, 0, along};
        trees.Add(Tree("Tree " + std::to_string(++tree_count_), at));
    }
    return trees;
}

SceneObject TownLayout::PlayerSpawn(const std::string& database) {
    // The spawner puts the chosen truck here and binds the driving interface, photo mode, the
    // minimap and the traffic to it.
    SceneObject spawn("PlayerSpawn");
    spawn.id = kSpawnId;
    spawn.At(TruckStart());
    spawn.With(Component("GameplayPlayerSpawner", {{"database", {{"asset", database}}},
                                                   {"spawnPoint", {{"ref", kSpawnId}}}}));
    return spawn;
}

Json TownLayout::HudEntry() {
    // The driving interface carries the camera rig (so the rig knows the controls it must not
    // take touches from); it starts where the chase view puts it: 3 m up and 7.5 m behind.
    const Vec3 t = TruckStart();
    Json entry = Json::object();
    entry["template"] = "templates/DrivingHud.json";
    entry["id"] = "hud";
    entry["position"] = Vec3Json({t.x, t.y + 3, t.z - 7.5});
    entry["rotation"] = Json::array({6, 0, 0});
    // Photo mode photographs the truck at twice the screen size into the game's own album.
    entry["overrides"] =
        Json::array({{{"path", "PhotoMode"},
                      {"component", "PhotoModeManager"},
                      {"fields", {{"superSize", 2}, {"androidAlbumName", "TrukNusantara"}}}}});
    return entry;
}

}  // namespace game

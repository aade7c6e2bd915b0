/*
 * Turns the town's road grid into a lane graph and makes the car templates that drive on it.
 * StreetLanes lays straight lanes between neighbouring junctions; LaneGraph joins them with turn
 * lanes and writes both kinds into one list, in which a lane names its successors by index.
 * CarMesh and Car make the meshes and the objects that refer to them by path. BuildTownTraffic
 * gathers the results with their paths, and TrafficObject takes such paths to make the scene
 * object.
 */
#include "tools/town_builder/town_traffic.h"

#include <array>
#include <cmath>

#include "tools/town_builder/mesh_asset.h"
#include "tools/town_builder/town_layout.h"

namespace game {
namespace {

using G = TownGrid;

constexpr double kLaneOffset = G::kRoadWidth / 4;  // lane centre from the road's centre line
constexpr double kBox = G::kRoadWidth / 2;         // junction box half size
constexpr double kStreetSpeed = 11;                // m/s, about 40 km/h
constexpr double kRightTurnSpeed = 4;
constexpr double kLeftTurnSpeed = 6;
constexpr int kTurnSegments = 8;

// A straight one-way lane. dx and dz are its heading as a unit step, one of them zero, and the
// junction numbers come from JunctionIndex. One lane leads to another when its end_junction is the
// other's start_junction.
struct Lane {
    Vec3 from, to;  // on the road between two junctions
    int dx = 0, dz = 0;
    int start_junction = -1, end_junction = -1;
};

// Numbers the junctions row by row from the south-west. There is one more road than blocks, so a
// row holds 6: i 2, j 1 gives 1 * 6 + 2 = 8, and the numbers run from 0 to 35.
int JunctionIndex(int i, int j) {
    return j * (G::kBlocks + 1) + i;
}

Json Point(Vec3 p) {
    return Json::array({p.x, p.y, p.z});
}

// The stretches between junctions, both directions of every road.
std::vector<Lane> StreetLanes() {
    std::vector<Lane> lanes;
    const double y = G::kRoadTop;
    for (int road = 0; road <= G::kBlocks; ++road) {
        const double c = G::RoadLine(road);
        for (int k = 0; k < G::kBlocks; ++k) {
            // The stretch ends at the junction boxes, not at the centre lines: for k 0 the roads
            // lie at -140 and -84, so a is -134 and b is -90.
            const double a = G::RoadLine(k) + kBox, b = G::RoadLine(k + 1) - kBox;
            // North and south on the road at x = c; east and west on the road at z = c.
            lanes.push_back({{c + kLaneOffset, y, a},
                             {c + kLaneOffset, y, b},
                             0,
                             1,
                             JunctionIndex(road, k),
                             JunctionIndex(road, k + 1)});
            // The opposite direction swaps the points and the junctions together, so from and
            // start_junction stay at the same end.
            lanes.push_back({{c - kLaneOffset, y, b},
                             {c - kLaneOffset, y, a},
                             0,
                             -1,
                             JunctionIndex(road, k + 1),
                             JunctionIndex(road, k)});
            // Heading east, the right-hand side is south, hence the minus; a northbound lane has
            // east on its right, hence the plus above.
            lanes.push_back({{a, y, c - kLaneOffset},
                             {b, y, c - kLaneOffset},
                             1,
                             0,
                             JunctionIndex(k, road),
                             JunctionIndex(k + 1, road)});
            lanes.push_back({{b, y, c + kLaneOffset},
                             {a, y, c + kLaneOffset},
                             -1,
                             0,
                             JunctionIndex(k + 1, road),
                             JunctionIndex(k, road)});
        }
    }
    return lanes;
}

// A junction below 0 marks a street lane, and the key is then left out instead of being written as
// -1.
Json LaneJson(const std::vector<Vec3>& points, const std::vector<int>& next, int junction,
              double speed) {
    Json pts = Json::array();
    for (const Vec3& p : points)
        pts.push_back(Point(p));
    Json lane = {{"points", std::move(pts)}, {"next", next}, {"speedLimit", speed}};
    if (junction >= 0)
        lane["junction"] = junction;
    return lane;
}

// The 120 street lanes take indices 0 to 119 and the turns follow from 120 in the order they are
// made. The final list must keep that order, or the next links point at the wrong lanes.
Json LaneGraph() {
    const std::vector<Lane> streets = StreetLanes();
    std::vector<Json> lanes;
    std::vector<std::vector<int>> next(streets.size());
    std::vector<Json> turns;
    // A turn or crossing for each way from a lane into another leaving the same junction,
    // U-turns apart: a quadratic curve through the corner where the two lane lines meet.
    for (size_t in = 0; in < streets.size(); ++in) {
        const Lane& a = streets[in];
        for (size_t out = 0; out < streets.size(); ++out) {
            const Lane& b = streets[out];
            // At a crossing inside the town three ways on pass this test; at a corner of the grid
            // one does.
            if (b.start_junction != a.end_junction || (b.dx == -a.dx && b.dz == -a.dz))
                continue;
            // Taken before the push below, so it is the index this turn is about to get.
            const int turn_index = static_cast<int>(streets.size() + turns.size());
            next[in].push_back(turn_index);
            const bool straight = b.dx == a.dx && b.dz == a.dz;
            std::vector<Vec3> points;
            double speed = kStreetSpeed;
            if (straight) {
                points = {a.to, b.from};
            } else {
                // The corner takes x from the north-south lane and z from the east-west one.
                // Northbound into east at a junction centred on (0, 0) runs from (3, -6) to (6,
                // -3) with the corner at (3, -3); the point at t 0.5 is (3.75, -3.75).
                const Vec3 corner{a.dx == 0 ? a.to.x : b.from.x, a.to.y,
                                  a.dz == 0 ? a.to.z : b.from.z};
                for (int k = 0; k <= kTurnSegments; ++k) {
                    const double t = static_cast<double>(k) / kTurnSegments;
                    const double u = 1 - t;
                    points.push_back({u * u * a.to.x + 2 * u * t * corner.x + t * t * b.from.x,
                                      a.to.y,
                                      u * u * a.to.z + 2 * u * t * corner.z + t * t * b.from.z});
                }
                // Right turns (traffic keeps right) take the tight inner corner.
                const bool right = a.dx * b.dz - a.dz * b.dx < 0;
                // The sign of the headings' cross product gives the side: north (0, 1) into east
                // (1, 0) is 0 * 0 - 1 * 1 = -1, a right turn; north into west gives 1, a left
                // turn.
                speed = right ? kRightTurnSpeed : kLeftTurnSpeed;
            }
            turns.push_back(LaneJson(points, {static_cast<int>(out)}, a.end_junction, speed));
        }
    }
    Json list = Json::array();
    for (size_t i = 0; i < streets.size(); ++i)
        list.push_back(LaneJson({streets[i].from, streets[i].to}, next[i], -1, kStreetSpeed));
    for (Json& t : turns)
        list.push_back(std::move(t));
    return {{"type", "LaneGraph"}, {"fields", {{"lanes", std::move(list)}}}};
}

// The name is also the template's file name, and van picks both the mesh and the body height.
// Looks with the same van value share a mesh and differ in paint.
struct CarLook {
    const char* name;
    const char* paint;
    bool van;
};

constexpr std::array<CarLook, 4> kLooks = {{{"TrafficCarWhite", "VanWhite", false},
                                            {"TrafficCarBlue", "VanBlue", false},
                                            {"TrafficCarOrange", "ContainerOrange", false},
                                            {"TrafficVanGreen", "ContainerGreen", true}}};
constexpr double kCarLength = 4.4, kCarWidth = 1.8;
constexpr const char* kCarMeshPath = "meshes/TrafficCar.json";
constexpr const char* kVanMeshPath = "meshes/TrafficVan.json";

// Used by the mesh and by the collider, so both follow a change here.
double BodyHeight(bool van) {
    return van ? 1.7 : 0.75;
}

// One mesh for a whole car, so a car is a single object to move and draw. Sub-meshes: the
// paint, the glass, the tyres.
Json CarMesh(bool van) {
    MeshAsset cube, wheel;
    cube.AddBox({0, 0, 0}, {1, 1, 1});
    wheel.AddCylinder(12);
    const double body = BodyHeight(van);
    MeshAsset car;
    car.AddPlaced(cube, {0, 0.35 + body / 2, 0}, {kCarWidth, body, kCarLength});
    // A car's lower body ends at 1.1 m and the cabin starts at 1.075, so no gap shows between
    // them. A van's body reaches 2.05 and needs no cabin.
    if (!van)
        car.AddPlaced(cube, {0, 1.35, -0.3}, {kCarWidth - 0.1, 0.55, 2.3});
    // The sub-mesh order must match sharedMaterials in Car: paint, Glass, Tyre.
    car.NextSubmesh();
    if (van)
        car.AddPlaced(cube, {0, 1.6, 2.18}, {1.6, 0.6, 0.06});
    else
        car.AddPlaced(cube, {0, 1.33, -0.3}, {kCarWidth - 0.05, 0.45, 2.2});
    car.NextSubmesh();
    // The tyres stand a centimetre proud of the body's sides, so the two never flicker.
    const double wx = kCarWidth / 2 - 0.11, wz = kCarLength / 2 - 0.8;
    for (int k = 0; k < 4; ++k)
        car.AddPlaced(wheel, {k % 2 ? wx : -wx, 0.32, k < 2 ? wz : -wz}, {0.64, 0.12, 0.64},
                      {0, 0, 90});
    return car.ToAsset();
}

SceneObject Car(const CarLook& look, MaterialLibrary& m) {
    // The root is at road level, facing +z; a kinematic body the truck bumps into.
    const double body = BodyHeight(look.van);
    SceneObject car(look.name);
    car.With(
        Component("Rigidbody", {{"mass", 1200.0}, {"isKinematic", true}, {"useGravity", false}}));
    // The box starts 0.25 above the road; for a car it reaches 0.25 + 0.75 + 0.6 = 1.6, just under
    // the cabin's top at 1.625.
    car.With(
        Component("BoxCollider", {{"center", Json::array({0.0, 0.25 + (body + 0.6) / 2, 0.0})},
                                  {"size", Json::array({kCarWidth, body + 0.6, kCarLength})}}));
    car.With(
        Component("MeshFilter", {{"mesh", {{"asset", look.van ? kVanMeshPath : kCarMeshPath}}}}));
    car.With(Component(
        "MeshRenderer",
        {{"sharedMaterials", Json::array({m.Ref(look.paint), m.Ref("Glass"), m.Ref("Tyre")})}}));
    car.OnLayer("Traffic");
    return car;
}

}  // namespace

// cars and car_paths are filled in step, so the same index belongs together. The mesh paths are
// those Car writes into its MeshFilter, so the meshes have to be saved there.
TownTraffic BuildTownTraffic(MaterialLibrary& materials) {
    TownTraffic out;
    out.lane_graph = LaneGraph();
    for (const CarLook& look : kLooks) {
        out.cars.push_back(Car(look, materials));
        out.car_paths.push_back(std::string("templates/") + look.name + ".json");
    }
    out.meshes = {{kCarMeshPath, CarMesh(false)}, {kVanMeshPath, CarMesh(true)}};
    return out;
}

// An empty player_id gives a null player instead of a reference to an empty id.
SceneObject TrafficObject(const std::string& lane_graph_path,
                          const std::vector<std::string>& car_paths, const std::string& player_id) {
    Json templates = Json::array();
    for (const std::string& p : car_paths)
        templates.push_back({{"template", p}});
    return SceneObject("Traffic").With(Component(
        "TrafficComponent", {{"laneGraph", {{"asset", lane_graph_path}}},
                             {"carTemplates", std::move(templates)},
                             {"player", player_id.empty() ? Json() : Json{{"ref", player_id}}},
                             {"maxCars", 30}}));
}

}  // namespace game

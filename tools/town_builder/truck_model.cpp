#include "tools/town_builder/truck_model.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include <vector>

#include "tools/town_builder/mesh_asset.h"
#include "tools/town_builder/minimap_icons.h"
#include "tools/town_builder/mission_content.h"

namespace game {
namespace {

// The width of one tyre; the wheel models and the mudguards both build on it.
constexpr double kTyreWidth = 0.35;

// The object a controller field refers to: {"ref": "<id>"} in the root's own ids.
SceneObject* Referenced(SceneObject& root, const Json& controller, const char* field,
                        std::string* error) {
    // Each level is tested before it is indexed, because reading a missing key from a const Json
    // is not allowed. A field that is absent, of the wrong type or without a string ref ends in
    // the first error.
    const Json* fields = controller.contains("fields") ? &controller["fields"] : nullptr;
    if (!fields || !fields->is_object() || !fields->contains(field) ||
        !(*fields)[field].is_object() || !(*fields)[field].contains("ref") ||
        !(*fields)[field]["ref"].is_string()) {
        *error = std::string("the controller's \"") + field + "\" names no object";
        return nullptr;
    }
    const std::string id = (*fields)[field]["ref"].get<std::string>();
    // An id that matches nothing is reported apart from a malformed field, and the null result is
    // passed on.
    SceneObject* found = root.FindId(id);
    if (!found)
        *error = std::string("the controller's \"") + field + "\" names '" + id +
                 "', which isn't in the truck";
    return found;
}

// A ring round the local z axis: the steering wheel's rim.
Json RingMesh(double radius, double thickness) {
    // 32 steps round the ring by 8 round the tube make 256 vertices, shared between neighbouring
    // quads.
    constexpr int kAround = 32, kTube = 8;
    constexpr double kTau = 6.283185307179586;
    MeshAsset mesh;
    std::vector<uint32_t> grid;
    for (int i = 0; i < kAround; ++i)
        for (int j = 0; j < kTube; ++j) {
            // u goes round the ring and v round the tube. The normal n points from the tube's
            // centre line outwards, and p is that centre line, at radius from the axis, plus
            // thickness along n. With 0.19 and 0.022 the rim's outer radius is 0.212.
            const double u = kTau * i / kAround, v = kTau * j / kTube;
            const Vec3 n{std::cos(v) * std::cos(u), std::cos(v) * std::sin(u), std::sin(v)};
            const Vec3 p{(radius + thickness * std::cos(v)) * std::cos(u),
                         (radius + thickness * std::cos(v)) * std::sin(u), thickness * n.z};
            grid.push_back(mesh.AddVertex(p, n));
        }
    // The remainders close the ring and the tube: at(32, j) is at(0, j) and at(i, 8) is at(i, 0),
    // so the last quads join the first without doubled vertices.
    auto at = [&](int i, int j) { return grid[(i % kAround) * kTube + j % kTube]; };
    for (int i = 0; i < kAround; ++i)
        for (int j = 0; j < kTube; ++j)
            mesh.AddQuad(at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1));
    return mesh.ToAsset();
}

// The tyre, rim and two hub bars of one wheel, spun about the mesh's x axis; twin tyres side
// by side on a dual wheel.
void AddWheelModel(SceneObject& mesh, double radius, bool dual, MaterialLibrary& m) {
    // The cylinder stands along y with a height of 2 and a diameter of 1. So x and z take the
    // diameter, y takes half the width, and 90 degrees about z lays it along the axle.
    const double d = 2 * radius;
    if (!dual) {
        mesh.Add(
            MeshPart("Tyre", "Cylinder", m.Ref("Tyre"), {}, {d, kTyreWidth / 2, d}, {0, 0, 90}));
    } else {
        // Leaves a 3 cm gap: the tyres' centres are 0.19 from the middle and each reaches 0.175 to
        // either side, so they cover 0.015 to 0.365 on their own side.
        const double apart = kTyreWidth / 2 + 0.015;
        mesh.Add(MeshPart("TyreInner", "Cylinder", m.Ref("Tyre"), {-apart, 0, 0},
                          {d, kTyreWidth / 2, d}, {0, 0, 90}));
        mesh.Add(MeshPart("TyreOuter", "Cylinder", m.Ref("Tyre"), {apart, 0, 0},
                          {d, kTyreWidth / 2, d}, {0, 0, 90}));
    }
    // The full width across the tyres: 0.35 for one, 0.73 for two. The rim sticks out 5 mm beyond
    // it on each side and the bars 1 cm, so the three end faces do not coincide and flicker.
    const double hub = dual ? 2 * kTyreWidth + 0.03 : kTyreWidth;
    mesh.Add(MeshPart("Rim", "Cylinder", m.Ref("Chrome"), {}, {0.6 * d, hub / 2 + 0.005, 0.6 * d},
                      {0, 0, 90}));
    // Crossed bars over the rim show the wheel turning.
    mesh.Add(MeshPart("HubBarA", "Cube", m.Ref("TruckTrim"), {}, {hub + 0.02, 0.9 * radius, 0.09}));
    mesh.Add(MeshPart("HubBarB", "Cube", m.Ref("TruckTrim"), {}, {hub + 0.02, 0.09, 0.9 * radius}));
}

// Builds parts in the truck's frame: x scaled by the truck's width, y raised with the body.
struct Parts {
    const TruckDesign& s;
    MaterialLibrary& m;
    SceneObject& into;

    double Raise() const { return s.Raise(); }
    // Takes measures on the test truck's frame. On the tipper, with width 1.1 and a raise of 0.1 +
    // 0.52 - 0.45 = 0.17, a box at x 1.0, y 1.0 lands at x 1.1, y 1.17, and its x size grows by
    // the same factor. Heights and lengths are not scaled.
    void Box(const char* name, const Json& material, Vec3 at, Vec3 size, Vec3 euler = {}) {
        into.Add(MeshPart(name, "Cube", material, {at.x * s.width, at.y + Raise(), at.z},
                          {size.x * s.width, size.y, size.z}, euler));
    }
    // Not widened: round parts keep their section.
    void Round(const char* name, const Json& material, Vec3 at, Vec3 size, Vec3 euler = {}) {
        into.Add(MeshPart(name, "Cylinder", material, {at.x * s.width, at.y + Raise(), at.z}, size,
                          euler));
    }
};

SceneObject Chassis(const TruckDesign& s, MaterialLibrary& m) {
    const Json trim = m.Ref("TruckTrim");
    SceneObject chassis("Chassis");
    Parts p{s, m, chassis};
    const double nose = s.Nose(), rear = s.rear_end;
    chassis.Add(MeshPart("Frame", "Cube", trim, {0, 0.8 + s.Raise(), (rear + nose) / 2},
                         {1.1, 0.25, nose - rear - 0.2}));
    p.Round("FuelTank", m.Ref("Chrome"), {-0.74, 0.78, (s.front_axle + s.rear_axle) / 2 + 0.05},
            {0.42, 0.38, 0.42}, {90, 0, 0});
    p.Box("BumperFront", trim, {0, 0.86, nose + 0.05}, {2.1, 0.28, 0.2});
    p.Box("BumperRear", trim, {0, 0.82, rear + 0.04}, {2.0, 0.2, 0.16});
    p.Box("TailLightLeft", m.Ref("TailLight"), {-0.78, 0.84, rear - 0.05}, {0.3, 0.12, 0.03});
    p.Box("TailLightRight", m.Ref("TailLight"), {0.78, 0.84, rear - 0.05}, {0.3, 0.12, 0.03});
    if (s.dual_rear) {
        // Mudguards over the twin rear tyres.
        const double top = 2 * s.wheel_radius + s.lift + 0.06 - s.Raise();
        for (const double side : {-1.0, 1.0})
            chassis.Add(MeshPart(side < 0 ? "MudguardLeft" : "MudguardRight", "Cube", trim,
                                 {side * s.track, top + s.Raise(), s.rear_axle},
                                 {2 * kTyreWidth + 0.12, 0.05, 2 * s.wheel_radius + 0.2}));
    }
    return chassis;
}

// Cab: z 1.0..2.9 of the cab's own frame; below the windows y 1.0..1.75, windows to 2.6, roof
// to 2.74. Moved and widened with the truck.
SceneObject Cab(const TruckDesign& s, MaterialLibrary& m) {
    const Json paint = m.Ref(PaintMaterial(s));
    const Json trim = m.Ref("TruckTrim");
    const Json chrome = m.Ref("Chrome");
    const Json glass = m.Ref("Glass");
    const Json interior = m.Ref("CabInterior");
    SceneObject cab("Cab");
    if (s.Raise() != 0 || s.cab_z != 0)
        cab.At({0, s.Raise(), s.cab_z});
    if (s.width != 1)
        cab.Scaled({s.width, 1, 1});
    cab.Add(MeshPart("CabLower", "Cube", paint, {0, 1.375, 1.95}, {2.0, 0.75, 1.9}));
    cab.Add(MeshPart("CabRoof", "Cube", paint, {0, 2.67, 1.95}, {2.0, 0.14, 1.9}));
    cab.Add(MeshPart("CabBack", "Cube", paint, {0, 2.175, 1.05}, {2.0, 0.85, 0.1}));
    cab.Add(MeshPart("PillarLeft", "Cube", paint, {-0.96, 2.175, 2.86}, {0.08, 0.85, 0.08}));
    cab.Add(MeshPart("PillarRight", "Cube", paint, {0.96, 2.175, 2.86}, {0.08, 0.85, 0.08}));
    cab.Add(MeshPart("Windscreen", "Cube", glass, {0, 2.175, 2.88}, {1.84, 0.85, 0.02}));
    cab.Add(MeshPart("WindowLeft", "Cube", glass, {-0.985, 2.175, 1.98}, {0.02, 0.85, 1.76}));
    cab.Add(MeshPart("WindowRight", "Cube", glass, {0.985, 2.175, 1.98}, {0.02, 0.85, 1.76}));
    if (s.hood == 0) {
        cab.Add(MeshPart("Grille", "Cube", trim, {0, 1.4, 2.91}, {1.0, 0.4, 0.03}));
        cab.Add(MeshPart("HeadlightLeft", "Cube", m.Ref("Headlight"), {-0.72, 1.2, 2.915},
                         {0.36, 0.2, 0.04}));
        cab.Add(MeshPart("HeadlightRight", "Cube", m.Ref("Headlight"), {0.72, 1.2, 2.915},
                         {0.36, 0.2, 0.04}));
    }
    cab.Add(
        MeshPart("MarkerLights", "Cube", m.Ref("MarkerLight"), {0, 2.77, 2.8}, {1.0, 0.06, 0.08}));
    cab.Add(MeshPart("MirrorLeft", "Cube", trim, {-1.1, 2.15, 2.7}, {0.06, 0.32, 0.16}));
    cab.Add(MeshPart("MirrorRight", "Cube", trim, {1.1, 2.15, 2.7}, {0.06, 0.32, 0.16}));
    cab.Add(MeshPart("Exhaust", "Cylinder", chrome, {0.8, 2.0, 0.95}, {0.1, 0.9, 0.1}));

    // What the driver sees below the windows.
    SceneObject inside("Interior");
    inside.Add(MeshPart("Floor", "Cube", interior, {0, 1.76, 1.95}, {1.9, 0.02, 1.7}));
    inside.Add(MeshPart("Dashboard", "Cube", interior, {0, 1.87, 2.6}, {1.9, 0.22, 0.5}));
    inside.Add(MeshPart("SeatBase", "Cube", m.Ref("Seat"), {0, 1.85, 1.42}, {1.7, 0.16, 0.5}));
    inside.Add(MeshPart("SeatBack", "Cube", m.Ref("Seat"), {0, 2.15, 1.17}, {1.7, 0.6, 0.12}));
    cab.Add(std::move(inside));
    return cab;
}

// The bonnet, wings, grille and lights before a long-nose cab, and the sleeper behind it.
SceneObject Bonnet(const TruckDesign& s, MaterialLibrary& m) {
    const Json paint = m.Ref(PaintMaterial(s));
    const Json chrome = m.Ref("Chrome");
    SceneObject bonnet("Bonnet");
    Parts p{s, m, bonnet};
    const double from = s.CabFront(), to = s.Nose(), mid = (from + to) / 2;
    p.Box("Hood", paint, {0, 1.5, mid}, {1.6, 0.9, s.hood});
    p.Box("HoodTop", paint, {0, 1.97, mid - 0.05}, {1.4, 0.06, s.hood - 0.1});
    p.Box("Grille", chrome, {0, 1.45, to + 0.01}, {1.1, 0.75, 0.04});
    for (int i = 0; i < 5; ++i) {
        const std::string name = "GrilleBar" + std::to_string(i + 1);
        bonnet.Add(MeshPart(name, "Cube", m.Ref("TruckTrim"),
                            {0, 1.17 + 0.14 * i + s.Raise(), to + 0.035},
                            {1.0 * s.width, 0.04, 0.02}));
    }
    for (const double side : {-1.0, 1.0}) {
        const bool left = side < 0;
        p.Box(left ? "WingLeft" : "WingRight", paint, {side * 0.93, 1.12, s.front_axle},
              {0.34, 0.14, 2 * s.wheel_radius + 0.45});
        p.Box(left ? "HeadlightLeft" : "HeadlightRight", m.Ref("Headlight"),
              {side * 0.93, 1.28, s.front_axle + s.wheel_radius + 0.2}, {0.26, 0.2, 0.06});
        p.Round(left ? "StackLeft" : "StackRight", chrome, {side * 1.06, 2.35, from - 1.98},
                {0.14, 1.15, 0.14});
    }
    p.Box("Sleeper", paint, {0, 1.95, from - 2.2}, {2.0, 1.9, 0.5});
    p.Box("Visor", m.Ref("TruckTrim"), {0, 2.8, from + 0.12}, {1.9, 0.05, 0.3}, {-8, 0, 0});
    return bonnet;
}

// The load space behind the cab, from the truck's rear end to its bed front.
SceneObject LoadBody(const TruckDesign& s, MaterialLibrary& m) {
    const Json panel = m.Ref(PanelMaterial(s));
    const Json trim = m.Ref("TruckTrim");
    const Json wood = m.Ref("Wood");
    const Json chrome = m.Ref("Chrome");
    const double front = s.BedFront(), rear = s.rear_end;
    const double mid = (front + rear) / 2, length = front - rear;
    SceneObject body("LoadBed");
    Parts p{s, m, body};
    switch (s.body) {
        case TruckBody::Dropside:
        case TruckBody::LongNose: {
            const double side = s.body == TruckBody::LongNose ? 0.9 : 0.5;
            const double y = 1.15 + side / 2;
            p.Box("BedFloor", wood, {0, 1.1, mid}, {2.0, 0.1, length});
            p.Box("SideLeft", panel, {-0.97, y, mid}, {0.06, side, length});
            p.Box("SideRight", panel, {0.97, y, mid}, {0.06, side, length});
            p.Box("Tailgate", panel, {0, y, rear + 0.03}, {1.88, side, 0.06});
            p.Box("Headboard", trim, {0, 1.15 + side, front - 0.03}, {2.0, 2 * side, 0.06});
            if (s.body == TruckBody::LongNose)
                for (int i = 0; i < 2; ++i) {
                    const double rail = 1.45 + 0.3 * i;
                    const std::string n = std::to_string(i + 1);
                    p.Box(("RailLeft" + n).c_str(), trim, {-1.005, rail, mid},
                          {0.02, 0.05, length});
                    p.Box(("RailRight" + n).c_str(), trim, {1.005, rail, mid},
                          {0.02, 0.05, length});
                }
            break;
        }
        case TruckBody::Box: {
            const double h = 2.1, y = 1.15 + h / 2;
            p.Box("BoxFloor", trim, {0, 1.1, mid}, {2.0, 0.1, length});
            p.Box("BoxLeft", panel, {-1.03, y, mid}, {0.06, h, length});
            p.Box("BoxRight", panel, {1.03, y, mid}, {0.06, h, length});
            p.Box("BoxFront", panel, {0, y, front - 0.03}, {2.1, h, 0.06});
            p.Box("BoxRoof", panel, {0, 1.15 + h + 0.03, mid}, {2.1, 0.06, length});
            p.Box("DoorLeft", panel, {-0.52, y, rear + 0.03}, {1.02, h - 0.06, 0.06});
            p.Box("DoorRight", panel, {0.52, y, rear + 0.03}, {1.02, h - 0.06, 0.06});
            p.Box("DoorGap", trim, {0, y, rear + 0.02}, {0.04, h - 0.06, 0.07});
            p.Box("HandleLeft", chrome, {-0.12, y - 0.2, rear - 0.01}, {0.05, 0.45, 0.04});
            p.Box("HandleRight", chrome, {0.12, y - 0.2, rear - 0.01}, {0.05, 0.45, 0.04});
            for (const double x : {-1.0, 1.0})
                for (const double z : {rear + 0.03, front - 0.03}) {
                    const std::string n = std::string(x < 0 ? "Left" : "Right") +
                                          (z == front - 0.03 ? "Front" : "Rear");
                    p.Box(("Corner" + n).c_str(), trim, {x * 1.05, y, z}, {0.08, h + 0.1, 0.08});
                }
            p.Box("RubRailLeft", trim, {-1.07, 1.3, mid}, {0.04, 0.12, length});
            p.Box("RubRailRight", trim, {1.07, 1.3, mid}, {0.04, 0.12, length});
            break;
        }
        case TruckBody::Flatbed: {
            p.Box("Deck", wood, {0, 1.1, mid}, {2.1, 0.12, length});
            p.Box("RailLeft", panel, {-1.04, 1.12, mid}, {0.06, 0.2, length});
            p.Box("RailRight", panel, {1.04, 1.12, mid}, {0.06, 0.2, length});
            p.Box("RailRear", panel, {0, 1.12, rear + 0.03}, {2.1, 0.2, 0.06});
            p.Box("Headboard", panel, {0, 1.75, front - 0.05}, {2.0, 1.1, 0.06});
            p.Box("HeadboardTop", trim, {0, 2.32, front - 0.05}, {2.1, 0.08, 0.1});
            const int posts = static_cast<int>(length / 1.1);
            for (int i = 0; i <= posts; ++i) {
                const double z = rear + 0.2 + (length - 0.5) * i / posts;
                const std::string n = std::to_string(i + 1);
                p.Box(("StakeLeft" + n).c_str(), chrome, {-1.04, 1.35, z}, {0.07, 0.32, 0.07});
                p.Box(("StakeRight" + n).c_str(), chrome, {1.04, 1.35, z}, {0.07, 0.32, 0.07});
            }
            p.Box("Toolbox", trim, {0.78, 0.78, (s.front_axle + s.rear_axle) / 2 - 0.4},
                  {0.42, 0.4, 0.9});
            break;
        }
        case TruckBody::Tipper: {
            const double h = 1.1, y = 1.3 + h / 2;
            p.Box("Subframe", trim, {0, 1.1, mid}, {1.6, 0.14, length});
            p.Box("TipFloor", panel, {0, 1.25, mid}, {2.1, 0.1, length});
            p.Box("TipLeft", panel, {-1.02, y, mid}, {0.08, h, length});
            p.Box("TipRight", panel, {1.02, y, mid}, {0.08, h, length});
            p.Box("TipFront", panel, {0, y + 0.15, front - 0.04}, {2.1, h + 0.3, 0.08});
            p.Box("Tailgate", panel, {0, y, rear + 0.04}, {2.0, h, 0.08});
            // The canopy over the cab roof keeps falling loads off it.
            p.Box("Canopy", panel, {0, 2.92, front + 0.35}, {2.1, 0.06, 0.8});
            p.Box("TopRailLeft", trim, {-1.05, 1.3 + h, mid}, {0.1, 0.07, length});
            p.Box("TopRailRight", trim, {1.05, 1.3 + h, mid}, {0.1, 0.07, length});
            const int ribs = static_cast<int>(length / 0.8);
            for (int i = 1; i < ribs; ++i) {
                const double z = rear + length * i / ribs;
                const std::string n = std::to_string(i);
                p.Box(("RibLeft" + n).c_str(), trim, {-1.07, y, z}, {0.04, h, 0.08});
                p.Box(("RibRight" + n).c_str(), trim, {1.07, y, z}, {0.04, h, 0.08});
            }
            p.Round("Ram", chrome, {0, 1.45, front + 0.12}, {0.18, 0.3, 0.18});
            p.Box("Hinge", trim, {0, 1.05, rear + 0.15}, {1.2, 0.12, 0.2});
            break;
        }
    }
    return body;
}

// The cargo anchor's height: the top of the load space's floor.
double FloorTop(const TruckDesign& s) {
    switch (s.body) {
        case TruckBody::Flatbed:
            return 1.16 + s.Raise();
        case TruckBody::Tipper:
            return 1.3 + s.Raise();
        default:
            return 1.15 + s.Raise();
    }
}

// The third-person camera over the truck: as far behind its tail as behind the first truck's,
// and high enough that the line of sight over every tall part (the tops of the cab, a box, a
// tipper's canopy, a headboard, each at its rear edge) meets the road a fixed way ahead of the
// nose. The camera looks at a point above the root, ahead, whose line meets the road further on,
// so the middle of the picture is road, not truck.
Json ChaseFraming(const TruckDesign& s) {
    constexpr double kBehindTail = 4.8;   // the first truck's 7.5 from its root
    constexpr double kRoadFromNose = 14;  // where the road shows over the truck
    constexpr double kCentreBeyond = 8;   // the middle of the picture, beyond that
    const double r = s.Raise();
    std::vector<std::pair<double, double>> tall = {{1.0 + s.cab_z, 2.74 + r}};  // z, top
    switch (s.body) {
        case TruckBody::Box:
            tall.push_back({s.rear_end, 3.31 + r});
            break;
        case TruckBody::Tipper:
            tall.push_back({s.BedFront() + 0.35, 2.95 + r});
            break;
        case TruckBody::Dropside:
        case TruckBody::LongNose:
            tall.push_back(
                {s.BedFront() - 0.06, 1.15 + (s.body == TruckBody::LongNose ? 1.8 : 1.0) + r});
            break;
        case TruckBody::Flatbed:
            break;
    }
    const double back = kBehindTail - s.rear_end;
    const double road = s.Nose() + kRoadFromNose;
    double height = 0;
    for (const auto& [z, top] : tall)
        height = std::max(height, top * (road + back) / (road - z));
    // The rig looks at 0.6 of the camera's height: that line meets the road at 1.5 back +
    // 2.5 look-ahead in front of the root.
    const double ahead = std::max(3.0, (road + kCentreBeyond - 1.5 * back) / 2.5);
    const auto tidy = [](double v) { return std::ceil(v * 20) / 20; };
    return Component("ChaseCameraFraming",
                     {{"tpLocalOffset", Vec3Json({0, tidy(height), -tidy(back)})},
                      {"tpLookAhead", tidy(ahead)}});
}

SceneObject BodyModel(const TruckDesign& s, MaterialLibrary& m) {
    SceneObject model("Model");
    model.Add(Chassis(s, m)).Add(Cab(s, m));
    if (s.hood > 0)
        model.Add(Bonnet(s, m));
    model.Add(LoadBody(s, m));
    return model;
}

// The test truck's physics moved to the truck's measures: body collider, centre of mass, cab
// mounts, wheels (springs grown with the mass) and the handling values.
void FitPhysics(const TruckDesign& s, SceneObject& root, Json& controller) {
    const double raise = s.Raise();
    const double k = s.mass / 3500;
    if (Json* body = root.FindComponent("Rigidbody"))
        (*body)["fields"]["mass"] = s.mass;
    Json& f = controller["fields"];
    f["maxMotorTorque"] = s.motor_torque;
    f["maxReverseTorque"] = Tidy(0.7 * s.motor_torque);
    f["maxBrakeTorque"] = s.brake_torque;
    f["handbrakeTorque"] = Tidy(1.5 * s.brake_torque);
    f["maxSpeedForward"] = s.top_speed;
    const double top = (s.body == TruckBody::Box ? 3.3 : 2.1) + raise;
    const double low = 0.6 + raise, back = s.rear_end - 0.1, front = s.Nose() + 0.1;
    for (SceneObject& child : root.children) {
        if (Json* box = child.FindComponent("BoxCollider")) {
            (*box)["fields"]["center"] = Vec3Json({0, (low + top) / 2, (back + front) / 2});
            (*box)["fields"]["size"] = Vec3Json({2.0 * s.width, top - low, front - back});
        }
        if (child.id == "centerOfMass")
            child.At({0, 0.75 + raise, (s.front_axle + s.rear_axle) / 2});
        if (child.id == "steeringWheel")
            child.At({-0.45 * s.width, 1.9 + raise, 1.9 + s.cab_z});
        if (child.name == "InteriorAnchor")
            child.At({-0.45 * s.width, 2.15 + raise, 1.55 + s.cab_z});
        const bool wheel = child.id.rfind("wheel", 0) == 0, mesh = child.id.rfind("mesh", 0) == 0;
        if (wheel || mesh) {
            const char side = child.id.back(), end = child.id[child.id.size() - 2];
            const double x = side == 'L' ? -s.track : s.track;
            const double z = end == 'F' ? s.front_axle : s.rear_axle;
            child.At({x, (wheel ? 0.75 : 0.45) + raise, z});
        }
        if (Json* collider = child.FindComponent("WheelCollider")) {
            Json& w = (*collider)["fields"];
            w["radius"] = s.wheel_radius;
            w["mass"] = Tidy(60 * s.wheel_radius * s.wheel_radius / (0.45 * 0.45));
            for (const char* key : {"spring", "damper"})
                if (w["suspensionSpring"].contains(key))
                    w["suspensionSpring"][key] = Tidy(w["suspensionSpring"][key].get<double>() * k);
        }
    }
}

// The garage's picture of the truck: its objects with only their drawing left, and the parts
// that only the driving scene uses (cargo anchor, minimap mark) taken out.
SceneObject GarageModel(const SceneObject& truck) {
    // Fields are copied one by one and the tag is not among them, so the copy does not take over
    // the Player tag.
    SceneObject out(truck.name);
    out.id = truck.id;
    out.position = truck.position;
    out.rotation = truck.rotation;
    out.scale = truck.scale;
    out.layer = truck.layer;
    // Colliders, the rigid body, the controller and the other scripts fall away because their type
    // is not one of these two.
    for (const Json& c : truck.components) {
        const std::string type = c.value("type", "");
        if (type == "MeshFilter" || type == "MeshRenderer")
            out.components.push_back(c);
    }
    for (const SceneObject& child : truck.children) {
        if (child.name == "CargoAnchor" || child.name == "MinimapIcon")
            continue;
        // The child is pruned first and judged afterwards, so an object that held nothing but
        // physics goes, while an undrawn parent of drawn parts stays. InteriorAnchor is kept even
        // when empty.
        SceneObject c = GarageModel(child);
        if (c.components.empty() && c.children.empty() && c.name != "InteriorAnchor")
            continue;
        out.children.push_back(std::move(c));
    }
    return out;
}

}  // namespace

std::string PaintMaterial(const TruckDesign& design) {
    // The first truck keeps the town's red.
    return &design == &TruckCatalogue().front() ? "TruckPaint" : std::string("Paint") + design.name;
}

std::string PanelMaterial(const TruckDesign& design) {
    return std::string("Panel") + design.name;
}

bool BuildTruck(const Json& test_truck, const TruckDesign& design, const std::string& rim_mesh_path,
                MaterialLibrary& m, TruckModel* out, std::string* error) {
    SceneObject root;
    if (!SceneObject::FromJson(test_truck, &root, error))
        return false;
    Json* controller = root.FindComponent("SimpleCarController_Mobile");
    if (!controller || !root.FindComponent("Rigidbody")) {
        *error = "the truck root has no SimpleCarController_Mobile or no Rigidbody";
        return false;
    }
    if (&design != &TruckCatalogue().front())
        FitPhysics(design, root, *controller);
    // The driving interface's gear button is the reverse key (its faces follow its presses).
    (*controller)["fields"]["keyReverse"] = "None";
    m.DefineLit(PaintMaterial(design), design.paint);
    m.DefineLit(PanelMaterial(design), design.panel);

    const std::array<std::pair<const char*, const char*>, 4> wheels = {{{"wheelFL", "meshFL"},
                                                                        {"wheelFR", "meshFR"},
                                                                        {"wheelRL", "meshRL"},
                                                                        {"wheelRR", "meshRR"}}};
    for (const auto& [wheel_field, mesh_field] : wheels) {
        SceneObject* wheel = Referenced(root, *controller, wheel_field, error);
        if (!wheel)
            return false;
        const Json* collider = wheel->FindComponent("WheelCollider");
        if (!collider) {
            *error = "'" + wheel->name + "' has no WheelCollider";
            return false;
        }
        double radius = 0.5;  // the collider's default
        if (collider->contains("fields") && (*collider)["fields"].contains("radius")) {
            const Json& r = (*collider)["fields"]["radius"];
            if (!r.is_number() || !(r.get<double>() > 0)) {
                *error = "'" + wheel->name + "' has a radius that isn't a positive number";
                return false;
            }
            radius = r.get<double>();
        }
        SceneObject* mesh = Referenced(root, *controller, mesh_field, error);
        if (!mesh)
            return false;
        const bool rear = std::string(wheel_field).find('R', 5) == 5;
        AddWheelModel(*mesh, radius, rear && design.dual_rear, m);
    }

    SceneObject* steering = Referenced(root, *controller, "steeringWheel", error);
    if (!steering)
        return false;
    // The controller turns it about its local z: z runs down the column into the dashboard, so
    // the driver looks at its face and a right turn reads clockwise.
    steering->Turned({50, 0, 0});
    SceneObject rim("Rim");
    rim.With(Component("MeshFilter", {{"mesh", {{"asset", rim_mesh_path}}}}));
    rim.With(Component("MeshRenderer", {{"sharedMaterials", Json::array({m.Ref("Tyre")})}}));
    steering->Add(std::move(rim));
    steering->Add(
        MeshPart("Spoke", "Cube", m.Ref("CabInterior"), {0, 0, 0.005}, {0.36, 0.045, 0.02}));
    steering->Add(MeshPart("Hub", "Cylinder", m.Ref("CabInterior"), {0, 0, 0.01},
                           {0.09, 0.02, 0.09}, {90, 0, 0}));
    steering->Add(MeshPart("Column", "Cylinder", m.Ref("TruckTrim"), {0, 0, 0.26},
                           {0.06, 0.24, 0.06}, {90, 0, 0}));

    bool has_anchor = false;
    for (const SceneObject& child : root.children)
        has_anchor = has_anchor || child.name == "InteriorAnchor";
    if (!has_anchor) {
        *error = "the truck has no direct child named \"InteriorAnchor\"";
        return false;
    }

    // Where a mission's cargo rides: the middle of the load space's floor.
    SceneObject anchor("CargoAnchor");
    anchor.At({0, FloorTop(design), (design.BedFront() + design.rear_end) / 2})
        .With(Component("CargoAnchor"));
    root.Add(std::move(anchor));

    root.name = design.name;
    root.tag = "Player";
    // The model goes right after the body collider, before the mounts and wheels.
    auto at = root.children.begin();
    if (!root.children.empty() && root.children.front().FindComponent("BoxCollider"))
        ++at;
    root.children.insert(at, BodyModel(design, m));
    root.SetLayerDeep("Vehicle");
    // The livery: the truck's id, and its target list, the panels of the body's sides, doors and
    // bed; the driving model paints the saved livery when it is spawned.
    const Json livery = {
        Component("TruckIdTag", {{"id", design.id}}),
        Component("TruckTextureTargetsByMaterial",
                  {{"targets", Json::array({{{"material", m.Ref(PanelMaterial(design))}}})}})};
    for (const Json& c : livery)
        root.With(c);
    root.With(Component("ApplyTruckCustomTextureOnSpawn"));
    root.With(ChaseFraming(design));

    // The truck's mark on the minimap, under the map's arrow.
    SceneObject mark = MinimapIcon(MinimapIconKind::Truck, m);
    mark.name = "MinimapIcon";
    root.Add(std::move(mark));

    out->garage = GarageModel(root);
    out->garage.tag.clear();
    for (const Json& c : livery)
        out->garage.With(c);
    out->garage.name = std::string(design.name) + "Garage";
    out->truck = std::move(root);
    out->steering_rim = RingMesh(0.19, 0.022);
    return true;
}

}  // namespace game

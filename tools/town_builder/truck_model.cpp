#include "tools/town_builder/truck_model.h"

#include <array>
#include <cmath>

#include "tools/town_builder/mesh_asset.h"
#include "tools/town_builder/mission_content.h"

namespace game {
namespace {

constexpr double kTyreWidth = 0.35;

// The object a controller field refers to: {"ref": "<id>"} in the root's own ids.
SceneObject* Referenced(SceneObject& root, const Json& controller, const char* field,
                        std::string* error) {
    const Json* fields = controller.contains("fields") ? &controller["fields"] : nullptr;
    if (!fields || !fields->is_object() || !fields->contains(field) ||
        !(*fields)[field].is_object() || !(*fields)[field].contains("ref") ||
        !(*fields)[field]["ref"].is_string()) {
        *error = std::string("the controller's \"") + field + "\" names no object";
        return nullptr;
    }
    const std::string id = (*fields)[field]["ref"].get<std::string>();
    SceneObject* found = root.FindId(id);
    if (!found)
        *error = std::string("the controller's \"") + field + "\" names '" + id +
                 "', which isn't in the truck";
    return found;
}

// A ring round the local z axis: the steering wheel's rim.
Json RingMesh(double radius, double thickness) {
    constexpr int kAround = 32, kTube = 8;
    constexpr double kTau = 6.283185307179586;
    MeshAsset mesh;
    std::vector<uint32_t> grid;
    for (int i = 0; i < kAround; ++i)
        for (int j = 0; j < kTube; ++j) {
            const double u = kTau * i / kAround, v = kTau * j / kTube;
            const Vec3 n{std::cos(v) * std::cos(u), std::cos(v) * std::sin(u), std::sin(v)};
            const Vec3 p{(radius + thickness * std::cos(v)) * std::cos(u),
                         (radius + thickness * std::cos(v)) * std::sin(u), thickness * n.z};
            grid.push_back(mesh.AddVertex(p, n));
        }
    auto at = [&](int i, int j) { return grid[(i % kAround) * kTube + j % kTube]; };
    for (int i = 0; i < kAround; ++i)
        for (int j = 0; j < kTube; ++j)
            mesh.AddQuad(at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1));
    return mesh.ToAsset();
}

// The tyre, rim and two hub bars of one wheel, spun about the mesh's x axis.
void AddWheelModel(SceneObject& mesh, double radius, MaterialLibrary& m) {
    const double d = 2 * radius;
    mesh.Add(MeshPart("Tyre", "Cylinder", m.Ref("Tyre"), {}, {d, kTyreWidth / 2, d}, {0, 0, 90}));
    mesh.Add(MeshPart("Rim", "Cylinder", m.Ref("Chrome"), {},
                      {0.6 * d, kTyreWidth / 2 + 0.005, 0.6 * d}, {0, 0, 90}));
    // Crossed bars over the rim show the wheel turning.
    mesh.Add(MeshPart("HubBarA", "Cube", m.Ref("TruckTrim"), {},
                      {kTyreWidth + 0.02, 0.9 * radius, 0.09}));
    mesh.Add(MeshPart("HubBarB", "Cube", m.Ref("TruckTrim"), {},
                      {kTyreWidth + 0.02, 0.09, 0.9 * radius}));
}

// Cab, chassis and load bed around the test truck's body box (x +-1, y 0.6..2.1,
// z -2.7..2.9); the cab rises above it to hold the driver's eye point.
SceneObject BodyModel(MaterialLibrary& m) {
    const Json paint = m.Ref("TruckPaint");
    const Json trim = m.Ref("TruckTrim");
    const Json chrome = m.Ref("Chrome");
    const Json glass = m.Ref("Glass");
    const Json interior = m.Ref("CabInterior");

    SceneObject chassis("Chassis");
    chassis.Add(MeshPart("Frame", "Cube", trim, {0, 0.8, 0.1}, {1.1, 0.25, 5.4}));
    chassis.Add(MeshPart("FuelTank", "Cylinder", chrome, {-0.74, 0.78, 0.15}, {0.42, 0.38, 0.42},
                         {90, 0, 0}));
    chassis.Add(MeshPart("BumperFront", "Cube", trim, {0, 0.86, 2.95}, {2.1, 0.28, 0.2}));
    chassis.Add(MeshPart("BumperRear", "Cube", trim, {0, 0.82, -2.66}, {2.0, 0.2, 0.16}));
    chassis.Add(MeshPart("TailLightLeft", "Cube", m.Ref("TailLight"), {-0.78, 0.84, -2.75},
                         {0.3, 0.12, 0.03}));
    chassis.Add(MeshPart("TailLightRight", "Cube", m.Ref("TailLight"), {0.78, 0.84, -2.75},
                         {0.3, 0.12, 0.03}));

    // Cab: z 1.0..2.9; below the windows y 1.0..1.75, windows to 2.6, roof to 2.74.
    SceneObject cab("Cab");
    cab.Add(MeshPart("CabLower", "Cube", paint, {0, 1.375, 1.95}, {2.0, 0.75, 1.9}));
    cab.Add(MeshPart("CabRoof", "Cube", paint, {0, 2.67, 1.95}, {2.0, 0.14, 1.9}));
    cab.Add(MeshPart("CabBack", "Cube", paint, {0, 2.175, 1.05}, {2.0, 0.85, 0.1}));
    cab.Add(MeshPart("PillarLeft", "Cube", paint, {-0.96, 2.175, 2.86}, {0.08, 0.85, 0.08}));
    cab.Add(MeshPart("PillarRight", "Cube", paint, {0.96, 2.175, 2.86}, {0.08, 0.85, 0.08}));
    cab.Add(MeshPart("Windscreen", "Cube", glass, {0, 2.175, 2.88}, {1.84, 0.85, 0.02}));
    cab.Add(MeshPart("WindowLeft", "Cube", glass, {-0.985, 2.175, 1.98}, {0.02, 0.85, 1.76}));
    cab.Add(MeshPart("WindowRight", "Cube", glass, {0.985, 2.175, 1.98}, {0.02, 0.85, 1.76}));
    cab.Add(MeshPart("Grille", "Cube", trim, {0, 1.4, 2.91}, {1.0, 0.4, 0.03}));
    cab.Add(MeshPart("HeadlightLeft", "Cube", m.Ref("Headlight"), {-0.72, 1.2, 2.915},
                     {0.36, 0.2, 0.04}));
    cab.Add(MeshPart("HeadlightRight", "Cube", m.Ref("Headlight"), {0.72, 1.2, 2.915},
                     {0.36, 0.2, 0.04}));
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

    // Load bed behind the cab: z -2.7..0.9.
    SceneObject bed("LoadBed");
    bed.Add(MeshPart("BedFloor", "Cube", m.Ref("Wood"), {0, 1.1, -0.9}, {2.0, 0.1, 3.6}));
    bed.Add(MeshPart("SideLeft", "Cube", paint, {-0.97, 1.4, -0.9}, {0.06, 0.5, 3.6}));
    bed.Add(MeshPart("SideRight", "Cube", paint, {0.97, 1.4, -0.9}, {0.06, 0.5, 3.6}));
    bed.Add(MeshPart("Tailgate", "Cube", paint, {0, 1.4, -2.67}, {1.88, 0.5, 0.06}));
    bed.Add(MeshPart("Headboard", "Cube", trim, {0, 1.65, 0.87}, {2.0, 1.0, 0.06}));

    SceneObject model("Model");
    model.Add(std::move(chassis)).Add(std::move(cab)).Add(std::move(bed));
    return model;
}

}  // namespace

bool BuildTruck(const Json& test_truck, const std::string& rim_mesh_path, MaterialLibrary& m,
                TruckModel* out, std::string* error) {
    SceneObject root;
    if (!SceneObject::FromJson(test_truck, &root, error))
        return false;
    Json* controller = root.FindComponent("SimpleCarController_Mobile");
    if (!controller || !root.FindComponent("Rigidbody")) {
        *error = "the truck root has no SimpleCarController_Mobile or no Rigidbody";
        return false;
    }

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
        AddWheelModel(*mesh, radius, m);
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

    // Where a mission's cargo rides: the middle of the load bed's floor.
    SceneObject anchor("CargoAnchor");
    anchor.At(kCargoAnchorPosition).With(Component("CargoAnchor"));
    root.Add(std::move(anchor));

    root.name = "Truck";
    root.tag = "Player";
    // The model goes right after the body collider, before the mounts and wheels.
    auto at = root.children.begin();
    if (!root.children.empty() && root.children.front().FindComponent("BoxCollider"))
        ++at;
    root.children.insert(at, BodyModel(m));
    root.SetLayerDeep("Vehicle");
    out->truck = std::move(root);
    out->steering_rim = RingMesh(0.19, 0.022);
    return true;
}

}  // namespace game

#include "tools/town_builder/garage_scene.h"

#include <cmath>
#include <string>

#include "tools/town_builder/scene_object.h"

namespace game {
namespace {

constexpr double kHalfWidth = 21;  // the room: x and z -21..21, 9 m high
constexpr double kHeight = 9;
constexpr const char* kSpawnId = "truckSpawn";

// These names are the keys given to Ref below, so renaming one means changing its uses too. Tyre,
// Wood and Chrome are also used below but are not among them.
void DefineMaterials(MaterialLibrary& m) {
    m.DefineLit("ShowroomFloor", {0.30, 0.31, 0.33});
    m.DefineLit("ShowroomWall", {0.70, 0.73, 0.78});
    m.DefineLit("RollerDoor", {0.46, 0.49, 0.54});
    m.DefineLit("ShowroomWallDark", {0.16, 0.18, 0.22});
    m.DefineLit("ShowroomCeiling", {0.12, 0.13, 0.15});
    m.DefineLit("Turntable", {0.18, 0.19, 0.22});
    m.DefineLit("TurntableTop", {0.40, 0.42, 0.46});
    m.DefineLit("FloorPaint", {0.92, 0.74, 0.16});
    m.DefineLit("ShelfSteel", {0.22, 0.36, 0.62});
    m.DefineLit("ToolChest", {0.78, 0.14, 0.12});
    m.DefineLit("Barrel", {0.20, 0.42, 0.30});
    m.DefineUnlit("CeilingLight", {1.0, 0.97, 0.90});
    m.DefineUnlit("NeonOrange", {1.0, 0.56, 0.12});
}

SceneObject Room(MaterialLibrary& m) {
    SceneObject room("Showroom");
    const double w = 2 * kHalfWidth;
    // Centred at -0.5 and 1 thick, the floor has its top at y 0, the level the other heights are
    // measured from. It is the one part in this scene code marked solid.
    room.Add(MeshPart("Floor", "Cube", m.Ref("ShowroomFloor"), {0, -0.5, 0}, {w, 1, w}).Solid());
    room.Add(
        MeshPart("Ceiling", "Cube", m.Ref("ShowroomCeiling"), {0, kHeight + 0.25, 0}, {w, 0.5, w}));
    // Light walls above a dark skirting band and an orange neon line between them.
    const struct {
        const char* name;
        Vec3 at;
        Vec3 size;
    } walls[] = {{"WallNorth", {0, 0, kHalfWidth + 0.25}, {w, 1, 0.5}},
                 {"WallSouth", {0, 0, -kHalfWidth - 0.25}, {w, 1, 0.5}},
                 {"WallEast", {kHalfWidth + 0.25, 0, 0}, {0.5, 1, w}},
                 {"WallWest", {-kHalfWidth - 0.25, 0, 0}, {0.5, 1, w}}};
    for (const auto& wall : walls) {
        SceneObject part(wall.name);
        const Vec3 s = wall.size;
        part.Add(MeshPart("Upper", "Cube", m.Ref("ShowroomWall"), {wall.at.x, 5.6, wall.at.z},
                          {s.x, kHeight - 2.2, s.z}));
        part.Add(MeshPart("Skirting", "Cube", m.Ref("ShowroomWallDark"),
                          {wall.at.x, 0.9, wall.at.z}, {s.x, 1.8, s.z}));
        // Moves the neon from the wall's centre to its inner face. For the north wall 21.25 - 0.27
        // gives 20.98, so a strip 0.04 thick covers 20.96 to 21 and rests on the face. The 0.5
        // tests below find the thin axis and must match the thickness in the table.
        const Vec3 inward = {wall.at.x == 0 ? 0 : (wall.at.x > 0 ? -0.27 : 0.27), 0,
                             wall.at.z == 0 ? 0 : (wall.at.z > 0 ? -0.27 : 0.27)};
        part.Add(MeshPart("Neon", "Cube", m.Ref("NeonOrange"),
                          {wall.at.x + inward.x, 1.86, wall.at.z + inward.z},
                          {s.x == 0.5 ? 0.04 : s.x, 0.1, s.z == 0.5 ? 0.04 : s.z}));
        room.Add(std::move(part));
    }
    // Rows of light panels under the ceiling.
    SceneObject lights("CeilingLights");
    // n runs on across both loops, so the 25 panels are numbered 1 to 25; i and j place them from
    // -15 to 15 in steps of 7.5.
    int n = 0;
    for (int i = -2; i <= 2; ++i)
        for (int j = -2; j <= 2; ++j)
            lights.Add(MeshPart("Panel " + std::to_string(++n), "Cube", m.Ref("CeilingLight"),
                                {i * 7.5, kHeight - 0.05, j * 7.5}, {3.2, 0.1, 1.2}));
    room.Add(std::move(lights));
    // Pillars along the side walls.
    for (int k = 0; k < 6; ++k) {
        // Gives z -15, -9, -3, 3, 9 and 15. A pillar is 0.8 wide and centred 0.4 in from the wall,
        // so its back touches the wall's face.
        const double z = -15 + 6 * k;
        for (const double side : {-1.0, 1.0})
            room.Add(
                MeshPart(std::string("Pillar ") + (side < 0 ? "W" : "E") + std::to_string(k + 1),
                         "Cube", m.Ref("ShowroomWallDark"),
                         {side * (kHalfWidth - 0.4), kHeight / 2, z}, {0.8, kHeight, 0.8}));
    }
    return room;
}

// The turntable the truck stands on, ringed with light, and the painted bay around it.
SceneObject Turntable(MaterialLibrary& m) {
    SceneObject table("Turntable");
    // The three discs are equally thick, and each is narrower than the last and centred 0.01
    // higher, so their top faces don't coincide and the orange one shows as a ring around the top.
    table.Add(
        MeshPart("Base", "Cylinder", m.Ref("Turntable"), {0, 0.05, -0.6}, {10.4, 0.05, 10.4}));
    table.Add(MeshPart("Glow", "Cylinder", m.Ref("NeonOrange"), {0, 0.06, -0.6}, {9.8, 0.05, 9.8}));
    table.Add(
        MeshPart("Top", "Cylinder", m.Ref("TurntableTop"), {0, 0.07, -0.6}, {9.5, 0.05, 9.5}));
    // The bay's painted corners.
    for (const double x : {-8.0, 8.0})
        for (const double z : {-9.0, 8.0}) {
            const std::string at = std::string(x < 0 ? "W" : "E") + (z < 0 ? "S" : "N");
            // Each corner is two strips. At x -8, z -9, strip A covers x -9.2 to -6.8 and B is
            // centred at x -6.9, z -7.9, so B meets A at its inner end and runs on into the bay.
            table.Add(MeshPart("Line " + at + " A", "Cube", m.Ref("FloorPaint"), {x, 0.01, z},
                               {2.4, 0.02, 0.2}));
            table.Add(MeshPart("Line " + at + " B", "Cube", m.Ref("FloorPaint"),
                               {x + (x < 0 ? 1.1 : -1.1), 0.01, z + (z < 0 ? 1.1 : -1.1)},
                               {0.2, 0.02, 2.4}));
        }
    return table;
}

SceneObject TyreStack(MaterialLibrary& m, const std::string& name, Vec3 at, int count) {
    SceneObject stack(name);
    stack.At(at);
    // One tyre every 0.4 up from 0.2, so 3 tyres sit at 0.2, 0.6 and 1.0; every second one is
    // shifted 0.03 sideways. A count of 0 gives an empty stack.
    for (int i = 0; i < count; ++i)
        stack.Add(MeshPart("Tyre " + std::to_string(i + 1), "Cylinder", m.Ref("Tyre"),
                           {0.03 * (i % 2), 0.2 + 0.4 * i, 0}, {1.1, 0.19, 1.1}));
    return stack;
}

// Two roller doors in the south wall, the way out to the town.
SceneObject RollerDoors(MaterialLibrary& m) {
    SceneObject doors("RollerDoors");
    for (const double x : {-8.0, 8.0}) {
        SceneObject door(x < 0 ? "DoorWest" : "DoorEast");
        // The origin is 0.02 inside the wall's face. The frame then reaches z -20.93, past the
        // wall's neon strip at -20.96, so the strip doesn't cross the door; shutter, slats and
        // lamp reach further into the room.
        door.At({x, 0, -kHalfWidth + 0.02});
        door.Add(
            MeshPart("Frame", "Cube", m.Ref("ShowroomWallDark"), {0, 3.25, 0}, {7.6, 6.5, 0.1}));
        door.Add(MeshPart("Shutter", "Cube", m.Ref("RollerDoor"), {0, 3.0, 0.04}, {7.0, 6.0, 0.1}));
        for (int k = 0; k < 12; ++k)
            door.Add(MeshPart("Slat " + std::to_string(k + 1), "Cube", m.Ref("ShowroomWallDark"),
                              {0, 0.25 + 0.5 * k, 0.1}, {7.0, 0.04, 0.03}));
        door.Add(MeshPart("Lamp", "Cube", m.Ref("NeonOrange"), {0, 6.7, 0.1}, {1.4, 0.18, 0.12}));
        doors.Add(std::move(door));
    }
    return doors;
}

SceneObject Props(MaterialLibrary& m) {
    SceneObject props("Props");
    // A steel shelf with boxes along the west wall, tyres beside it, the tool chest and
    // barrels by the doors.
    SceneObject shelf("Shelf");
    shelf.At({-kHalfWidth + 0.8, 0, 6}).Turned({0, 90, 0});
    for (int level = 0; level < 4; ++level)
        shelf.Add(MeshPart("Level " + std::to_string(level + 1), "Cube", m.Ref("ShelfSteel"),
                           {0, 0.3 + 1.1 * level, 0}, {6, 0.08, 1.0}));
    for (const double x : {-3.0, 3.0})
        shelf.Add(MeshPart(x < 0 ? "PostW" : "PostE", "Cube", m.Ref("ShelfSteel"), {x, 2.0, 0},
                           {0.1, 4.0, 1.0}));
    // Each row is x, height of the centre, width. The lowest level's top is at 0.34, and a box
    // 0.55 high centred at 0.62 has its base at 0.345, so moving a level means moving its boxes.
    const double boxes[][3] = {{-2.2, 0.62, 0.8}, {-0.9, 0.62, 0.7}, {1.4, 1.72, 0.9},
                               {-1.6, 2.82, 0.6}, {0.6, 2.82, 0.8},  {2.1, 0.62, 0.6}};
    int n = 0;
    for (const auto& b : boxes)
        shelf.Add(MeshPart("Box " + std::to_string(++n), "Cube", m.Ref("Wood"), {b[0], b[1], 0},
                           {b[2], 0.55, 0.7}));
    props.Add(std::move(shelf));
    props.Add(TyreStack(m, "Tyres A", {-kHalfWidth + 1.2, 0, -2}, 5));
    props.Add(TyreStack(m, "Tyres B", {-kHalfWidth + 1.3, 0, -3.4}, 3));
    props.Add(TyreStack(m, "Tyres C", {kHalfWidth - 1.3, 0, 8}, 4));
    SceneObject chest("ToolChest");
    chest.At({0, 0, -kHalfWidth + 0.8}).Turned({0, 90, 0});
    chest.Add(MeshPart("Body", "Cube", m.Ref("ToolChest"), {0, 0.6, 0}, {0.9, 1.2, 2.0}));
    for (int d = 0; d < 4; ++d)
        chest.Add(MeshPart("Drawer " + std::to_string(d + 1), "Cube", m.Ref("Chrome"),
                           {-0.46, 0.3 + 0.25 * d, 0}, {0.02, 0.04, 1.2}));
    props.Add(std::move(chest));
    // The barrels zigzag: x goes -19.8, -18.9, -19.8 while z goes -19.8, -18.9, -18, so neighbours
    // 0.8 wide don't touch.
    for (int k = 0; k < 3; ++k)
        props.Add(MeshPart("Barrel " + std::to_string(k + 1), "Cylinder", m.Ref("Barrel"),
                           {-kHalfWidth + 1.2 + 0.9 * (k % 2), 0.45, -kHalfWidth + 1.2 + 0.9 * k},
                           {0.8, 0.45, 0.8}));
    return props;
}

}  // namespace

SceneObject StartCashObject() {
    SceneObject progress("Progress");
    progress.With(Component("StartCashInitializer", {{"startingCash", 50000}}));
    return progress;
}

Json BuildGarageScene(MaterialLibrary& m) {
    DefineMaterials(m);
    Json objects = Json::array();
    // First, so a new player's cash comes from it before the cash label reads one.
    objects.push_back(StartCashObject().ToJson());
    Json env = Json::object();
    env["ambientSkyColor"] = Color(0.56, 0.57, 0.62);
    env["ambientGroundColor"] = Color(0.30, 0.28, 0.26);
    objects.push_back(
        SceneObject("Environment").With(Component("RenderEnvironment", env)).ToJson());
    SceneObject sun("Key Light");
    sun.Turned({58, 150, 0});
    sun.With(Component(
        "Light", {{"type", "Directional"}, {"color", Color(1.0, 0.97, 0.92)}, {"intensity", 0.9}}));
    objects.push_back(sun.ToJson());
    objects.push_back(Room(m).ToJson());
    objects.push_back(Turntable(m).ToJson());
    objects.push_back(RollerDoors(m).ToJson());
    objects.push_back(Props(m).ToJson());
    SceneObject spawn("TruckSpawn");
    spawn.id = kSpawnId;
    spawn.At({0, 0.1, 0});
    objects.push_back(spawn.ToJson());

    Json menu = Json::object();
    menu["template"] = kGarageMenuPath;
    menu["id"] = "menu";
    menu["overrides"] = Json::array({{{"path", "Selector"},
                                      {"component", "GarageTruckSelector"},
                                      {"fields", {{"spawnPoint", {{"ref", kSpawnId}}}}}},
                                     {{"path", "Showroom Camera"},
                                      {"component", "GarageOrbitCamera"},
                                      {"fields", {{"target", {{"ref", kSpawnId}}}}}}});
    objects.push_back(std::move(menu));
    return {{"objects", std::move(objects)}};
}

}  // namespace game

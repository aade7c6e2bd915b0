#include "tools/town_builder/town_builder.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <system_error>

#include "tools/town_builder/ads_content.h"
#include "tools/town_builder/garage_scene.h"
#include "tools/town_builder/livery_content.h"
#include "tools/town_builder/loading_screen_content.h"
#include "tools/town_builder/material_library.h"
#include "tools/town_builder/minimap_icons.h"
#include "tools/town_builder/mission_content.h"
#include "tools/town_builder/quality_content.h"
#include "tools/town_builder/town_layout.h"
#include "tools/town_builder/town_traffic.h"
#include "tools/town_builder/truck_model.h"

namespace game {

bool GenerateTownAssets(const Json& test_truck, uint64_t seed, TownAssets* out,
                        std::string* error) {
    MaterialLibrary materials;
    std::vector<TruckModel> trucks;
    for (const TruckDesign& design : TruckCatalogue()) {
        TruckModel truck;
        if (!BuildTruck(test_truck, design, kSteeringRimPath, materials, &truck, error)) {
            *error = std::string(kTestTruckPath) + ": " + *error;
            return false;
        }
        trucks.push_back(std::move(truck));
    }
    TownLayout layout(materials, seed);
    TownOutput town =
        layout.Build(kTruckDatabasePath, {kMarkingMeshPath, kCrownMeshPath, kPostMeshPath});
    TownTraffic traffic = BuildTownTraffic(materials);
    // The spawner hands the traffic its truck.
    town.scene["objects"].push_back(TrafficObject(kLaneGraphPath, traffic.car_paths, "").ToJson());
    // The mission manager comes first, so the zones and the driving interface find it when they
    // are enabled; the zones come last.
    MissionContent missions = BuildMissionContent(materials);
    Json& objects = town.scene["objects"];
    objects.insert(objects.begin(), missions.manager.ToJson());
    objects.insert(objects.begin() + 1, missions.adverts.ToJson());
    // A new player who starts in the town has the garage's starting cash before a reward.
    objects.insert(objects.begin(), StartCashObject().ToJson());
    objects.push_back(missions.zones.ToJson());
    objects.push_back(BuildResolutionScaler().ToJson());
    town.renderers += missions.manager.CountRenderers() + missions.zones.CountRenderers();
    Json garage = BuildGarageScene(materials);
    AddGarageAdverts(&garage);
    if (!materials.unknown().empty()) {
        *error = "no material is defined as '" + materials.unknown().front() + "'";
        return false;
    }

    TownAssets assets;
    assets.files.push_back({kGaragePath, DumpAssetJson(garage)});
    for (size_t i = 0; i < trucks.size(); ++i) {
        const TruckDesign& design = TruckCatalogue()[i];
        assets.files.push_back(
            {DrivingTemplatePath(design), DumpAssetJson(trucks[i].truck.ToJson())});
        assets.files.push_back(
            {GarageTemplatePath(design), DumpAssetJson(trucks[i].garage.ToJson())});
        assets.files.push_back({IconSpritePath(design), DumpAssetJson(IconSpriteAsset(design))});
    }
    assets.files.push_back({kTruckDatabasePath, DumpAssetJson(TruckDatabaseAsset())});
    assets.files.push_back({kSteeringRimPath, DumpAssetJson(trucks.front().steering_rim)});
    assets.files.push_back({kTownPath, DumpAssetJson(town.scene)});
    assets.files.push_back({kMarkingMeshPath, DumpAssetJson(town.marking_mesh)});
    assets.files.push_back({kCrownMeshPath, DumpAssetJson(town.crown_mesh)});
    assets.files.push_back({kPostMeshPath, DumpAssetJson(town.post_mesh)});
    assets.files.push_back({kLaneGraphPath, DumpAssetJson(traffic.lane_graph)});
    for (size_t i = 0; i < traffic.cars.size(); ++i)
        assets.files.push_back({traffic.car_paths[i], DumpAssetJson(traffic.cars[i].ToJson())});
    for (const auto& [path, mesh] : traffic.meshes)
        assets.files.push_back({path, DumpAssetJson(mesh)});
    for (const auto& [path, mesh] : MinimapIconMeshes())
        assets.files.push_back({path, DumpAssetJson(mesh)});
    for (const auto& [path, asset] : missions.assets)
        assets.files.push_back({path, DumpAssetJson(asset)});
    for (const auto& [path, asset] : materials.UsedAssets())
        assets.files.push_back({path, DumpAssetJson(asset)});
    if (!AddLoadingScreenContent(&assets.files, error))
        return false;
    if (!AddLiveryContent(&assets.files, error))
        return false;
    if (!AddMinimapArrowContent(&assets.files, error))
        return false;
    std::sort(assets.files.begin(), assets.files.end(),
              [](const GeneratedFile& a, const GeneratedFile& b) { return a.path < b.path; });
    assets.town_renderers = town.renderers;
    assets.truck_renderers = trucks.front().truck.CountRenderers();
    *out = std::move(assets);
    return true;
}

bool GenerateTownAssets(const std::filesystem::path& assets_root, TownAssets* out,
                        std::string* error) {
    const std::filesystem::path file = assets_root / kTestTruckPath;
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        *error = "can't read " + file.string();
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    Json truck = Json::parse(text.str(), nullptr, /*allow_exceptions=*/false,
                             /*ignore_comments=*/true);
    // With exceptions off, a parse failure gives a discarded value instead of a throw, so it is
    // tested before use.
    if (truck.is_discarded()) {
        *error = file.string() + " is not valid JSON";
        return false;
    }
    return GenerateTownAssets(truck, kTownSeed, out, error);
}

bool WriteGeneratedFiles(const std::filesystem::path& assets_root,
                         const std::vector<GeneratedFile>& files, std::string* error) {
    // Files go out one by one: a failure at the third leaves the first two already replaced and
    // the later ones untouched.
    for (const GeneratedFile& f : files) {
        const std::filesystem::path target = assets_root / f.path;
        std::error_code ec;
        std::filesystem::create_directories(target.parent_path(), ec);
        if (ec) {
            *error = "can't make " + target.parent_path().string() + ": " + ec.message();
            return false;
        }
        std::filesystem::path temp = target;
        // Appends to the whole name, Town.json to Town.json.tmp, in the same folder, so the rename
        // needn't cross file systems.
        temp += ".tmp";
        {
            std::ofstream out(temp, std::ios::binary | std::ios::trunc);
            out << f.text;
            // Pushes the buffered text out now, so a full disk shows in the stream's state below;
            // the destructor would drop that error.
            out.flush();
            if (!out) {
                *error = "can't write " + temp.string();
                std::filesystem::remove(temp, ec);
                return false;
            }
        }
        std::filesystem::rename(temp, target, ec);
        if (ec) {
            *error = "can't replace " + target.string() + ": " + ec.message();
            // Comes after the message is built, since this call overwrites ec.
            std::filesystem::remove(temp, ec);
            return false;
        }
    }
    return true;
}

}  // namespace game

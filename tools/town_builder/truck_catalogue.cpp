#include "tools/town_builder/truck_catalogue.h"

namespace game {

const std::vector<TruckDesign>& TruckCatalogue() {
    // A new player has 50000, deliveries pay 18000 to 45000 (25500 on average): the second truck
    // takes three deliveries or more, each one after it a few more than the one before.
    static const std::vector<TruckDesign> trucks = {
        {.id = "rusa_bak",
         .display_name = "Rusa Bak Kayu",
         .name = "Rusa",
         .price = 0,
         .body = TruckBody::Dropside,
         .paint = {0.78, 0.13, 0.10},
         .panel = {0.78, 0.13, 0.10}},
        {.id = "kenari_boks",
         .display_name = "Kenari Boks",
         .name = "Kenari",
         .price = 125000,
         .body = TruckBody::Box,
         .paint = {0.96, 0.76, 0.14},
         .panel = {0.93, 0.93, 0.91},
         .width = 1.05,
         .lift = 0.05,
         .front_axle = 1.8,
         .rear_axle = -1.9,
         .rear_end = -3.6,
         .track = 0.9,
         .wheel_radius = 0.48,
         .dual_rear = true,
         .mass = 4800,
         .motor_torque = 4200,
         .brake_torque = 10500,
         .top_speed = 25},
        {.id = "pelikan_datar",
         .display_name = "Pelikan Bak Datar",
         .name = "Pelikan",
         .price = 150000,
         .body = TruckBody::Flatbed,
         .paint = {0.15, 0.36, 0.72},
         .panel = {0.30, 0.34, 0.40},
         .width = 1.08,
         .lift = 0.05,
         .front_axle = 1.8,
         .rear_axle = -2.5,
         .rear_end = -4.6,
         .track = 0.92,
         .wheel_radius = 0.5,
         .dual_rear = true,
         .mass = 5600,
         .motor_torque = 5000,
         .brake_torque = 12000,
         .top_speed = 24},
        {.id = "badak_jungkit",
         .display_name = "Badak Jungkit",
         .name = "Badak",
         .price = 185000,
         .body = TruckBody::Tipper,
         .paint = {0.95, 0.55, 0.10},
         .panel = {0.42, 0.44, 0.47},
         .width = 1.1,
         .lift = 0.1,
         .front_axle = 1.9,
         .rear_axle = -1.7,
         .rear_end = -3.3,
         .track = 0.95,
         .wheel_radius = 0.52,
         .dual_rear = true,
         .mass = 7500,
         .motor_torque = 7200,
         .brake_torque = 16000,
         .top_speed = 22},
        {.id = "elang_moncong",
         .display_name = "Elang Moncong",
         .name = "Elang",
         .price = 230000,
         .body = TruckBody::LongNose,
         .paint = {0.10, 0.36, 0.26},
         .panel = {0.86, 0.80, 0.64},
         .width = 1.12,
         .lift = 0.05,
         .cab_z = -1.6,
         .hood = 1.75,
         .front_axle = 2.0,
         .rear_axle = -3.0,
         .rear_end = -5.3,
         .track = 0.96,
         .wheel_radius = 0.55,
         .dual_rear = true,
         .mass = 9000,
         .motor_torque = 9500,
         .brake_torque = 19000,
         .top_speed = 27},
    };
    return trucks;
}

std::string DrivingTemplatePath(const TruckDesign& design) {
    // The first truck keeps the path the town's tests and benches know.
    if (&design == &TruckCatalogue().front())
        return "templates/Truck.json";
    return std::string("templates/trucks/") + design.name + ".json";
}

std::string GarageTemplatePath(const TruckDesign& design) {
    return std::string("templates/trucks/") + design.name + "Garage.json";
}

std::string IconTexturePath(const TruckDesign& design) {
    return std::string("textures/trucks/") + design.name + "Icon.png";
}

std::string IconSpritePath(const TruckDesign& design) {
    return std::string("textures/trucks/") + design.name + "Icon.json";
}

Json TruckDatabaseAsset() {
    Json rows = Json::array();
    bool first = true;
    for (const TruckDesign& design : TruckCatalogue()) {
        Json row = Json::object();
        row["id"] = design.id;
        row["displayName"] = design.display_name;
        row["icon"] = {{"asset", IconSpritePath(design)}};
        row["garagePrefab"] = {{"template", GarageTemplatePath(design)}};
        row["gameplayPrefab"] = {{"template", DrivingTemplatePath(design)}};
        row["price"] = design.price;
        row["unlockedByDefault"] = first;
        first = false;
        rows.push_back(std::move(row));
    }
    Json asset = Json::object();
    asset["type"] = "TruckDatabase";
    asset["fields"] = {{"trucks", std::move(rows)}};
    return asset;
}

Json IconSpriteAsset(const TruckDesign& design) {
    Json fields = Json::object();
    fields["rect"] = Json::array({0, 0, kIconSize, kIconSize});
    fields["texture"] = {{"asset", IconTexturePath(design)}};
    Json asset = Json::object();
    asset["type"] = "Sprite";
    asset["fields"] = std::move(fields);
    return asset;
}

}  // namespace game

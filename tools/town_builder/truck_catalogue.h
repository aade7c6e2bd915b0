#pragma once

#include <array>
#include <string>
#include <vector>

#include "tools/town_builder/asset_json.h"
#include "tools/town_builder/material_library.h"

namespace game {

// What sits behind the cab.
enum class TruckBody { Dropside, Box, Flatbed, Tipper, LongNose };

// One truck of the catalogue: its identity, shape, colours and handling. Lengths in metres on
// the test truck's frame (x across, y up, z forward; its cab front at z 2.9, its wheels of
// 0.45 m); the first truck is the test truck as it stands.
struct TruckDesign {
    const char* id;            // the catalogue id and the TruckIdTag's
    const char* display_name;  // shown in the garage
    const char* name;          // template and material names
    int price;
    TruckBody body;
    Rgba paint;        // the cab
    Rgba panel;        // the body's sides, doors and bed: the livery's surfaces
    double width = 1;  // across, as a factor of the test truck's 2 m
    double lift = 0;   // the whole body above the test truck's, besides bigger wheels
    double cab_z = 0;  // the cab moved along z
    double hood = 0;   // a bonnet in front of the cab (long-nose trucks)
    double front_axle = 1.7;
    double rear_axle = -1.5;
    double rear_end = -2.7;
    double track = 0.85;  // wheel centre from the middle
    double wheel_radius = 0.45;
    bool dual_rear = false;  // twin tyres on the rear axle
    // Handling.
    double mass = 3500;
    double motor_torque = 3000;
    double brake_torque = 8000;
    double top_speed = 28;  // m/s

    double CabFront() const { return 2.9 + cab_z; }
    double Nose() const { return CabFront() + hood; }
    // The front of the load space, behind the cab (and the sleeper of long-nose trucks).
    double BedFront() const { return CabFront() - 2.0 - (body == TruckBody::LongNose ? 0.6 : 0); }
    // The raise of everything above the wheels.
    double Raise() const { return lift + wheel_radius - 0.45; }
};

// The catalogue in browsing order; the first is owned from the start.
const std::vector<TruckDesign>& TruckCatalogue();

// Where each truck's files go.
std::string DrivingTemplatePath(const TruckDesign& design);  // the first: templates/Truck.json
std::string GarageTemplatePath(const TruckDesign& design);
std::string IconTexturePath(const TruckDesign& design);  // PNG written by truck_icons
std::string IconSpritePath(const TruckDesign& design);
inline constexpr const char* kTruckDatabasePath = "data/TruckDatabase.json";
// Pixels a side of each icon.
inline constexpr int kIconSize = 256;

// The TruckDatabase data asset of the catalogue.
Json TruckDatabaseAsset();
// The icon's Sprite data asset, the whole picture.
Json IconSpriteAsset(const TruckDesign& design);

}  // namespace game

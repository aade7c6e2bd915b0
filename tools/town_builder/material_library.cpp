/*
 * Holds a table of named materials and writes out only those that building code has asked for. The
 * constructor fills the table, callers may add or replace entries with DefineLit and DefineUnlit,
 * and Ref turns a name into a JSON reference while marking it used. UsedAssets joins the used
 * names with their definitions, so it has to run after the last Ref, or later materials are left
 * out.
 */
#include "tools/town_builder/material_library.h"

namespace game {

MaterialLibrary::MaterialLibrary() {
    // The render queue isn't given here, so it stays at -1, and a colour of three numbers gets
    // alpha 1 from Rgba's default.
    auto lit = [this](const char* name, Rgba c) { definitions_[name] = {"Standard", c}; };
    auto unlit = [this](const char* name, Rgba c) { definitions_[name] = {"Unlit", c}; };
    // Ground and roads.
    lit("Grass", {0.34, 0.50, 0.23});
    lit("Lawn", {0.38, 0.56, 0.26});
    lit("Asphalt", {0.25, 0.255, 0.27});
    lit("RoadMarking", {0.93, 0.93, 0.88});
    lit("Kerb", {0.58, 0.58, 0.56});
    lit("Pavement", {0.72, 0.70, 0.66});
    lit("Plaza", {0.78, 0.73, 0.64});
    lit("YardConcrete", {0.52, 0.52, 0.50});
    lit("Water", {0.26, 0.45, 0.58});
    // Buildings.
    lit("BuildingCream", {0.88, 0.82, 0.67});
    lit("BuildingBrick", {0.64, 0.34, 0.26});
    lit("BuildingSand", {0.82, 0.68, 0.50});
    lit("BuildingGrey", {0.62, 0.64, 0.66});
    lit("BuildingWhite", {0.90, 0.90, 0.87});
    lit("BuildingTeal", {0.38, 0.58, 0.58});
    lit("BuildingOchre", {0.80, 0.60, 0.32});
    lit("BuildingBlue", {0.48, 0.57, 0.70});
    lit("Windows", {0.30, 0.40, 0.50});
    lit("RoofDark", {0.30, 0.30, 0.32});
    lit("RoofTerracotta", {0.58, 0.30, 0.21});
    // Street furniture and props.
    lit("LampPole", {0.30, 0.32, 0.34});
    unlit("LampLight", {1.0, 0.94, 0.78});
    lit("TreeTrunk", {0.38, 0.27, 0.17});
    lit("Leaves", {0.22, 0.44, 0.18});
    lit("LeavesLight", {0.34, 0.54, 0.20});
    lit("Wood", {0.58, 0.42, 0.26});
    lit("ContainerBlue", {0.16, 0.32, 0.56});
    lit("ContainerOrange", {0.86, 0.46, 0.13});
    lit("ContainerGreen", {0.22, 0.46, 0.30});
    lit("VanWhite", {0.88, 0.88, 0.86});
    lit("VanBlue", {0.22, 0.36, 0.62});
    // The truck.
    lit("TruckPaint", {0.78, 0.13, 0.10});
    lit("TruckTrim", {0.13, 0.13, 0.14});
    lit("Chrome", {0.62, 0.64, 0.67});
    lit("Tyre", {0.07, 0.07, 0.075});
    lit("CabInterior", {0.22, 0.22, 0.24});
    lit("Seat", {0.30, 0.22, 0.17});
    // Set directly because the helpers take no render queue.
    definitions_["Glass"] = {"Standard", {0.55, 0.68, 0.78, 0.35}, 3000};
    unlit("Headlight", {1.0, 0.98, 0.88});
    unlit("TailLight", {0.85, 0.06, 0.05});
    unlit("MarkerLight", {1.0, 0.62, 0.12});
    // Mission markers: see-through beams of light, and flat icons for the minimap.
    definitions_["PickupBeam"] = {"Unlit", {1.0, 0.86, 0.2, 0.35}, 3000};
    definitions_["DropoffBeam"] = {"Unlit", {0.2, 0.9, 0.45, 0.35}, 3000};
    unlit("PickupIcon", {1.0, 0.8, 0.1});
    unlit("DropoffIcon", {0.15, 0.85, 0.4});
    unlit("MinimapIconDark", {0.1, 0.1, 0.12});
    unlit("MinimapIconWhite", {1.0, 1.0, 1.0});
    // Cargo.
    lit("Sack", {0.74, 0.70, 0.60});
    lit("SackWhite", {0.90, 0.89, 0.85});
    lit("Fruit", {0.95, 0.55, 0.12});
    lit("FruitGreen", {0.45, 0.72, 0.20});
    lit("FurnitureWood", {0.47, 0.31, 0.18});
    lit("Fabric", {0.26, 0.36, 0.55});
    lit("GasGreen", {0.36, 0.62, 0.24});
    lit("ContainerRib", {0.70, 0.36, 0.10});
}

Json MaterialLibrary::Ref(const std::string& name) {
    if (definitions_.count(name))
        used_[name] = true;
    else
        unknown_.push_back(name);
    // An unknown name gets a reference too, so building can go on and the caller can report the
    // whole list from unknown(). A name asked for twice is listed twice.
    return {{"asset", PathOf(name)}};
}

std::map<std::string, Json> MaterialLibrary::UsedAssets() const {
    std::map<std::string, Json> assets;
    for (const auto& [name, used] : used_) {
        // at() can't throw: Ref marks only names it found in definitions_, and nothing removes a
        // definition. The colour is read now, so redefining a name after Ref still changes what is
        // written.
        const Definition& d = definitions_.at(name);
        Json fields = Json::object();
        fields["shader"] = d.shader;
        fields["color"] =
            Json::array({Tidy(d.color.r), Tidy(d.color.g), Tidy(d.color.b), Tidy(d.color.a)});
        // A negative queue writes no field: Grass gets just shader and color, while Glass also
        // gets renderQueue 3000.
        if (d.render_queue >= 0)
            fields["renderQueue"] = d.render_queue;
        Json asset = Json::object();
        asset["type"] = "Material";
        asset["fields"] = std::move(fields);
        assets[PathOf(name)] = std::move(asset);
    }
    return assets;
}

}  // namespace game

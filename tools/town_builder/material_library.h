#pragma once

#include <map>
#include <string>
#include <vector>

#include "tools/town_builder/asset_json.h"

namespace game {

struct Rgba {
    double r = 1;
    double g = 1;
    double b = 1;
    double a = 1;
};

// The generated materials (materials/<Name>.json). Parts ask for a material by name; only the
// materials asked for are written.
class MaterialLibrary {
  public:
    MaterialLibrary();

    // {"asset": "materials/<name>.json"}; an unknown name is remembered as an error.
    Json Ref(const std::string& name);
    // A lit material of that colour, for content that makes its own (a truck's paint).
    void DefineLit(const std::string& name, Rgba color) {
        definitions_[name] = {"Standard", color};
    }
    void DefineUnlit(const std::string& name, Rgba color) { definitions_[name] = {"Unlit", color}; }
    // Names asked for that have no definition.
    const std::vector<std::string>& unknown() const { return unknown_; }
    // "materials/<Name>.json" and the Material data asset, for every material asked for.
    std::map<std::string, Json> UsedAssets() const;

    static std::string PathOf(const std::string& name) { return "materials/" + name + ".json"; }

  private:
    struct Definition {
        std::string shader;
        Rgba color;
        int render_queue = -1;  // -1: the shader's
    };
    std::map<std::string, Definition> definitions_;
    std::map<std::string, bool> used_;
    std::vector<std::string> unknown_;
};

}  // namespace game

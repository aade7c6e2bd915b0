// town_builder: writes the town scene, the player's truck template, the road markings and their
// materials into the assets folder. The output depends only on the test truck and a fixed seed.
//
//   town_builder [assets folder]

#include <cstdio>
#include <string>

#include "tools/town_builder/town_builder.h"

#ifndef TOWN_BUILDER_ASSETS
#define TOWN_BUILDER_ASSETS "assets"
#endif

int main(int argc, char** argv) {
    if (argc > 2) {
        std::fprintf(stderr, "usage: town_builder [assets folder]\n");
        return 2;
    }
    const std::filesystem::path root = argc == 2 ? argv[1] : TOWN_BUILDER_ASSETS;
    game::TownAssets assets;
    std::string error;
    if (!game::GenerateTownAssets(root, &assets, &error) ||
        !game::WriteGeneratedFiles(root, assets.files, &error)) {
        std::fprintf(stderr, "town_builder: %s\n", error.c_str());
        return 1;
    }
    for (const game::GeneratedFile& f : assets.files)
        std::printf("wrote %s\n", f.path.c_str());
    std::printf("renderers: %zu in the town, %zu in the truck\n", assets.town_renderers,
                assets.truck_renderers);
    return 0;
}

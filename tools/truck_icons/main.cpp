// truck_icons: renders the icon of every catalogue truck from its garage model (offscreen
// OpenGL) into the assets folder's PNG beside its sprite. Run it after town_builder.
//
//   truck_icons [assets folder]

#include <cstdio>
#include <string>

#include "platform/core/files.h"
#include "platform/render/gl_context.h"
#include "platform/render/image_codec.h"
#include "tools/town_builder/truck_catalogue.h"
#include "tools/truck_icons/truck_icons.h"

#ifndef TRUCK_ICONS_ASSETS
// The fallback folder when no argument is given; a build that defines the macro itself overrides
// it, and a relative path like this one depends on the working directory.
#define TRUCK_ICONS_ASSETS "assets"
#endif

int main(int argc, char** argv) {
    if (argc > 2) {
        std::fprintf(stderr, "usage: truck_icons [assets folder]\n");
        return 2;
    }
    const std::filesystem::path root = argc == 2 ? argv[1] : TRUCK_ICONS_ASSETS;
    std::string error;
    if (!engine::GlContext::SharedOffscreen(64, 64, &error)) {
        std::fprintf(stderr, "truck_icons: no offscreen OpenGL: %s\n", error.c_str());
        return 1;
    }
    for (const game::TruckDesign& design : game::TruckCatalogue()) {
        std::vector<uint8_t> rgba;
        if (!game::RenderTruckIcon(root, design, game::kIconSize, &rgba, &error)) {
            std::fprintf(stderr, "truck_icons: %s: %s\n", design.id, error.c_str());
            return 1;
        }
        const std::vector<uint8_t> png =
            engine::ImageCodec::EncodePng(game::kIconSize, game::kIconSize, 4, rgba.data(), &error);
        const std::filesystem::path file = root / game::IconTexturePath(design);
        std::filesystem::create_directories(file.parent_path());
        if (png.empty() ||
            !engine::WriteFileAtomic(
                file, std::string_view(reinterpret_cast<const char*>(png.data()), png.size()),
                &error)) {
            std::fprintf(stderr, "truck_icons: %s: %s\n", file.c_str(), error.c_str());
            return 1;
        }
        std::printf("wrote %s\n", game::IconTexturePath(design).c_str());
    }
    return 0;
}

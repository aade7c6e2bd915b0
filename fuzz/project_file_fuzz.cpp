// assets/project.json: the scenes, tags, layers, fixed step and layer collisions.

#include "fuzz/fuzz_support.h"
#include "platform/data/scene_loader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const engine::fuzz::ScratchAssets scratch;
    engine::ProjectSettings settings;
    std::string error;
    engine::LoadProjectSettings(scratch.Write("fuzz/project.json", data, size), settings, &error);
    return 0;
}

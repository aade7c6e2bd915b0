// A data asset file (a truck catalogue, a mixer, a material) of any registered type.

#include "fuzz/fuzz_support.h"
#include "platform/data/testing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const engine::fuzz::ScratchAssets scratch;
    scratch.Write("fuzz/Asset.json", data, size);
    engine::TestEngine test({scratch.root(), {}});
    test.assets().LoadAsset("fuzz/Asset.json");
    return 0;
}

// A template file, loaded and instantiated as a spawner or the driving interface does.

#include "fuzz/fuzz_support.h"
#include "platform/data/template.h"
#include "platform/data/testing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const engine::fuzz::ScratchAssets scratch;
    scratch.Write("fuzz/Template.json", data, size);
    engine::TestEngine test({scratch.root(), {}});
    if (engine::GameObject* made =
            engine::InstantiateUnder(test.assets().LoadTemplate("fuzz/Template.json"), nullptr)) {
        (void)made;
        test.Step(1);
    }
    return 0;
}

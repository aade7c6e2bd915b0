// A scene file loaded as the game loads one: built, referenced, and its objects created and run
// for a frame, with every component type of the game registered.

#include "fuzz/fuzz_support.h"
#include "platform/data/testing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const engine::fuzz::ScratchAssets scratch;
    scratch.Write("scenes/Fuzz.json", data, size);
    engine::TestEngine test({scratch.root(), "project.json"});
    test.project().scenes.push_back("Fuzz");
    if (test.LoadScene("Fuzz"))
        test.Step(1);
    return 0;
}

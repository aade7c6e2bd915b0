#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "platform/render/encode_workers.h"

namespace engine {

class Engine;
class PngEncodeOperation;
class Texture2D;

// The engine's PNG encodes off the main thread (Engine::GetService<PngEncoder>()): photos,
// liveries and user pictures are encoded, and written when a file is given, on the encode
// workers while the frames go on. Each encode hands back an operation that routines wait for.
class PngEncoder {
  public:
    explicit PngEncoder(Engine& engine);
    // Waits for the encodes still running; their operations are never done.
    ~PngEncoder();
    PngEncoder(const PngEncoder&) = delete;
    PngEncoder& operator=(const PngEncoder&) = delete;

    // The current engine's (made on first use); none without an engine.
    static PngEncoder* Current();

    // Encodes 8-bit pixels (3 or 4 channels, rows from the bottom up). With a file, the PNG is
    // then written there atomically (a temporary file renamed over it), so a failed write leaves
    // an earlier file whole. Failures are the operation's error, never a log line. `threads`
    // caps the workers one encode takes (0: as many as it can use), leaving the rest of the
    // cores to a software driver drawing frames meanwhile.
    std::shared_ptr<PngEncodeOperation> EncodeAsync(int width, int height, int channels,
                                                    std::vector<uint8_t> pixels,
                                                    std::filesystem::path file = {},
                                                    int threads = 0);
    // A copy of a readable texture's pixels; a non-readable one fails with an error.
    std::shared_ptr<PngEncodeOperation> EncodeAsync(Texture2D& texture,
                                                    std::filesystem::path file = {});
    // As above, but the texture's pixels are lent to the workers, which copy them off the main
    // thread: they are back in the texture at the start of the first frame after the copy (if
    // the texture still lives and was given no pixels meanwhile). Until then it has none, so
    // nothing may read or upload them.
    std::shared_ptr<PngEncodeOperation> EncodeLentAsync(Texture2D& texture,
                                                        std::filesystem::path file = {});

    // Blocks until every encode has ended (tests); the operations are done at the next frame's
    // start.
    void WaitForEncodes();
    int running() const { return jobs_.size(); }

  private:
    struct Job;
    void FrameStart();

    WorkerJobs<Job> jobs_;
};

}  // namespace engine

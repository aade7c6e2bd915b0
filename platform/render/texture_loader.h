#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/data/asset_database.h"
#include "platform/render/encode_workers.h"
#include "platform/render/image_codec.h"
#include "platform/render/texture_2d.h"
#include "platform/scene/async_operation.h"

namespace engine {

// Texture files of the assets folder: ".png", ".jpg" and ".jpeg" load as Texture2D named after
// the file. An optional "<file>.json" beside it sets how:
//   {"readable": false, "mipmaps": true, "linear": false, "format": "RGBA32",
//    "filterMode": "Bilinear", "wrapMode": "Repeat"}
// (these are the defaults). A damaged file or sidecar is logged and gives none. Registering
// again is harmless.
void RegisterTextureLoaders(AssetDatabase& database);

std::unique_ptr<Texture2D> LoadTextureFile(const std::filesystem::path& file,
                                           const std::string& shown);

class Engine;

// A picture file decoding on the encode workers (PictureDecodes::DecodeFileAsync). It is done at
// the start of a later frame, so a routine that waits for it resumes in that frame.
class PictureDecodeOperation : public AsyncOperation {
  public:
    bool ok() const { return IsDone() && ok_; }
    // The pixels once done; the caller may move them out.
    ImageCodec::Image& image() { return image_; }
    // As ImageCodec::DecodeFile gives them.
    const std::string& error() const { return error_; }
    bool refused() const { return refused_; }
    const ImageCodec::FileStamp& stamp() const { return stamp_; }

  private:
    friend class PictureDecodes;
    bool ok_ = false;
    bool refused_ = false;
    ImageCodec::Image image_;
    std::string error_;
    ImageCodec::FileStamp stamp_;
};

// The engine's picture file decodes off the main thread (Engine::GetService<PictureDecodes>()):
// a large picture's read and decode take tens of milliseconds, which the frames should not wait.
class PictureDecodes {
  public:
    explicit PictureDecodes(Engine& engine);
    // Waits for the decodes still running; their operations are never done.
    ~PictureDecodes();
    PictureDecodes(const PictureDecodes&) = delete;
    PictureDecodes& operator=(const PictureDecodes&) = delete;

    // The current engine's (made on first use); none without an engine.
    static PictureDecodes* Current();

    // ImageCodec::DecodeFile on a worker.
    std::shared_ptr<PictureDecodeOperation> DecodeFileAsync(std::filesystem::path file,
                                                            int longest_side, bool linear);
    // Blocks until every decode has ended (tests); the operations are done at the next frame's
    // start.
    void WaitForDecodes();

  private:
    struct Job;
    void FrameStart();

    WorkerJobs<Job> jobs_;
};

}  // namespace engine

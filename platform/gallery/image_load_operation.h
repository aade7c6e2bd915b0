#pragma once

#include <string>

#include "platform/core/ref.h"
#include "platform/scene/async_operation.h"

namespace engine {

class Texture2D;

// A picture file loading off the main thread (GalleryService::LoadImageAtPathAsync). It is done
// at the start of a later frame, so a routine that waits for it resumes in that frame. The
// texture is then the caller's (engine::Destroy); none, with the warning of LoadImageAtPath,
// when the file could not be loaded.
class ImageLoadOperation : public AsyncOperation {
  public:
    Texture2D* texture() const { return texture_.get(); }
    // Why the load failed; empty while running and after a load that worked.
    const std::string& error() const { return error_; }

  private:
    friend class GalleryService;
    Ref<Texture2D> texture_;
    std::string error_;
};

}  // namespace engine

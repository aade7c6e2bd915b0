#include "platform/render/png_encoder.h"

#include <atomic>

#include "platform/core/files.h"
#include "platform/render/encode_workers.h"
#include "platform/render/png_encode_operation.h"
#include "platform/render/png_writer.h"
#include "platform/render/texture_2d.h"
#include "platform/scene/engine.h"

namespace engine {

// One encode: the worker fills in the operation's results, then sets its end; the main thread
// reads them only after that.
struct PngEncoder::Job {
    std::shared_ptr<PngEncodeOperation> operation;
    std::filesystem::path file;
    int threads = 0;
    JobEnd end;

    void Run() {
        PngEncodeOperation& op = *operation;
        std::string error;
        std::vector<uint8_t> png = PngWriter::Encode(op.width_, op.height_, op.channels_,
                                                     op.pixels_.data(), &error, threads);
        if (png.empty()) {
            op.error_ = error.empty() ? "the picture could not be encoded as PNG" : error;
        } else if (!file.empty()) {
            if (!WriteFileAtomic(file, {reinterpret_cast<const char*>(png.data()), png.size()},
                                 &error))
                op.error_ = error.empty() ? "cannot write " + file.string() : error;
        } else {
            op.png_ = std::move(png);
        }
        end.Set();
    }
};

PngEncoder::PngEncoder(Engine& engine) {
    engine.input_phase.push_back([this] { FrameStart(); });
}

PngEncoder::~PngEncoder() {
    WaitForEncodes();
}

PngEncoder* PngEncoder::Current() {
    Engine* e = Engine::CurrentOrNull();
    return e ? &e->GetService<PngEncoder>() : nullptr;
}

std::shared_ptr<PngEncodeOperation> PngEncoder::EncodeAsync(int width, int height, int channels,
                                                            std::vector<uint8_t> pixels,
                                                            std::filesystem::path file,
                                                            int threads) {
    auto job = std::make_shared<Job>();
    job->threads = threads;
    job->operation = std::make_shared<PngEncodeOperation>();
    job->file = std::move(file);
    PngEncodeOperation& op = *job->operation;
    op.width_ = width;
    op.height_ = height;
    op.channels_ = channels;
    op.pixels_ = std::move(pixels);
    jobs_.push_back(job);
    if (width < 1 || height < 1 || (channels != 3 && channels != 4) ||
        op.pixels_.size() != static_cast<size_t>(width) * height * channels) {
        op.error_ = "no pixels to encode";
        job->end.Set();
    } else {
        EncodeWorkers::Shared().Post([job] { job->Run(); });
    }
    return job->operation;
}

std::shared_ptr<PngEncodeOperation> PngEncoder::EncodeAsync(Texture2D& texture,
                                                            std::filesystem::path file) {
    if (!texture.IsReadable()) {
        auto op = EncodeAsync(0, 0, 0, {}, {});
        op->error_ = "the texture '" + texture.name() + "' is not readable";
        return op;
    }
    return EncodeAsync(texture.width(), texture.height(), texture.channels(), texture.RawPixels(),
                       std::move(file));
}

void PngEncoder::WaitForEncodes() {
    for (const std::shared_ptr<Job>& job : jobs_)
        job->end.Wait();
}

void PngEncoder::FrameStart() {
    std::erase_if(jobs_, [](const std::shared_ptr<Job>& job) {
        if (!job->end.Finished())
            return false;
        job->operation->SetDone();
        return true;
    });
}

}  // namespace engine

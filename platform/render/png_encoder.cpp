#include "platform/render/png_encoder.h"

#include <atomic>

#include "platform/core/files.h"
#include "platform/core/ref.h"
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
    // Pixels lent by a texture: copied first, then handed back to it on the main thread.
    bool lending = false;
    Ref<Texture2D> lender;
    std::vector<uint8_t> lent;
    JobEnd copied;

    void Run() {
        PngEncodeOperation& op = *operation;
        if (lending) {
            op.pixels_ = lent;
            copied.Set();
        }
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
    void Done() { operation->SetDone(); }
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
    if (width < 1 || height < 1 || (channels != 3 && channels != 4) ||
        op.pixels_.size() != static_cast<size_t>(width) * height * channels) {
        op.error_ = "no pixels to encode";
        job->end.Set();
        jobs_.Add(job);
    } else {
        jobs_.Post(job);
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

std::shared_ptr<PngEncodeOperation> PngEncoder::EncodeLentAsync(Texture2D& texture,
                                                                std::filesystem::path file) {
    const size_t size =
        static_cast<size_t>(texture.width()) * texture.height() * texture.channels();
    if (!texture.IsReadable() || texture.RawPixels().size() != size)
        return EncodeAsync(texture, std::move(file));
    auto job = std::make_shared<Job>();
    job->operation = std::make_shared<PngEncodeOperation>();
    job->file = std::move(file);
    job->lending = true;
    job->lender = Ref<Texture2D>(&texture);
    job->lent = std::move(texture.RawPixels());
    texture.RawPixels().clear();
    PngEncodeOperation& op = *job->operation;
    op.width_ = texture.width();
    op.height_ = texture.height();
    op.channels_ = texture.channels();
    jobs_.Post(job);
    return job->operation;
}

void PngEncoder::WaitForEncodes() {
    jobs_.WaitAll();
}

void PngEncoder::FrameStart() {
    // Lent pixels go back to their texture as soon as the worker has its copy.
    jobs_.FrameStart([](Job& job) {
        if (!job.lending || !job.copied.Finished())
            return;
        job.lending = false;
        Texture2D* texture = job.lender.get();
        if (texture && texture->RawPixels().empty())
            texture->RawPixels() = std::move(job.lent);
        job.lender.Reset();
        std::vector<uint8_t>().swap(job.lent);
    });
}

}  // namespace engine

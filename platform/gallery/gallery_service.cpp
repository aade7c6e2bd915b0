/*
 * Runs one gallery pick at a time and loads pictures in the background. PickImage opens the picker
 * and gives it an answer function that writes to a shared, locked inbox, from whatever thread it
 * is called on. An answer given on the main thread inside Open is delivered before PickImage
 * returns; others wait for FrameStart, which passes them to Finish. Finish ends the pick, gives
 * focus back and hands the callback to Deliver. FrameStart also turns finished decodes into
 * textures, as that is main-thread work.
 */
#include "platform/gallery/gallery_service.h"

#include <atomic>
#include <exception>
#include <filesystem>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/core/log.h"
#include "platform/core/object.h"
#include "platform/gallery/desktop_gallery_picker.h"
#include "platform/gallery/gallery_image_loader.h"
#include "platform/gallery/image_load_operation.h"
#include "platform/gallery/mime_filter.h"
#include "platform/render/texture_2d.h"
#include "platform/scene/engine.h"

namespace engine {

// Answers handed over by the pickers, from any thread. It outlives the service for a picker's
// worker that answers late.
struct GalleryService::Inbox {
    // Guards the fields below except main_thread, which is set when the service is constructed and
    // not changed here; the service must therefore be made on the main thread.
    std::mutex mutex;
    std::thread::id main_thread = std::this_thread::get_id();
    // The pick whose Open call is running; its main-thread answer is taken at once.
    uint64_t opening = 0;
    // The outer optional tells whether an answer came inside Open, the inner one whether it has a
    // path: a cancel is a set outer with an empty inner.
    std::optional<std::optional<std::string>> answered_inside;
    std::vector<std::pair<uint64_t, std::optional<std::string>>> answers;
};

// One picture decoding on its own thread for LoadImageAtPathAsync.
struct GalleryService::Load {
    std::shared_ptr<ImageLoadOperation> operation;
    std::string path;
    bool non_readable = false, mipmaps = false, linear = false;
    std::thread worker;
    // Set last by the worker. The main thread reads ok, image and error only after seeing it true,
    // so they need no lock.
    std::atomic<bool> finished{false};
    bool ok = false;
    ImageCodec::Image image;
    std::string error;
};

GalleryService::GalleryService(Engine& engine)
    : engine_(engine),
      picker_(std::make_unique<DesktopGalleryPicker>()),
      inbox_(std::make_shared<Inbox>()) {
    engine.input_phase.push_back([this] { FrameStart(); });
}

GalleryService::~GalleryService() {
    // The workers must be joined before loads_ goes: destroying a joinable std::thread ends the
    // program, and each worker writes into its Load.
    WaitForLoads();
    // An open pick's caller is gone with the engine: nothing is delivered.
    if (open_ && picker_)
        picker_->Close();
    open_.reset();
    picker_.reset();
}

GalleryService* GalleryService::Current() {
    Engine* e = Engine::CurrentOrNull();
    return e ? &e->GetService<GalleryService>() : nullptr;
}

void GalleryService::PickImage(Callback callback, std::string title, std::string mime,
                               const Object* owner) {
    if (open_ || !picker_) {
        Log::Info(open_ ? "[Gallery] A pick is already open; the new one is cancelled"
                        : "[Gallery] No gallery picker; the pick is cancelled");
        // Goes straight to Deliver, so an open pick and its focus stay untouched. Id 0 is never a
        // real pick's, as next_id_ starts at 1.
        Deliver(OpenPick{0,
                         {},
                         std::move(callback),
                         owner ? owner->life() : nullptr,
                         owner != nullptr,
                         false},
                std::nullopt);
        return;
    }
    const uint64_t id = next_id_++;
    open_ = OpenPick{id,
                     {std::move(title), std::move(mime)},
                     std::move(callback),
                     owner ? owner->life() : nullptr,
                     owner != nullptr,
                     false};
    {
        std::lock_guard lock(inbox_->mutex);
        // Must be set before Open, or an answer given inside the call would be queued for a later
        // frame.
        inbox_->opening = id;
        inbox_->answered_inside.reset();
    }
    // Shared by all copies of the answer function, so a second answer is ignored whichever copy
    // makes it.
    auto once = std::make_shared<std::once_flag>();
    // Weak, so an answer that comes after the service is gone finds no inbox and does nothing.
    std::weak_ptr<Inbox> link = inbox_;
    picker_->Open(open_->request, [link, id, once](std::optional<std::string> path) {
        std::call_once(*once, [&] {
            auto inbox = link.lock();
            if (!inbox)
                return;
            std::lock_guard lock(inbox->mutex);
            if (inbox->opening == id && std::this_thread::get_id() == inbox->main_thread)
                inbox->answered_inside = std::move(path);
            else
                inbox->answers.emplace_back(id, std::move(path));
        });
    });
    std::optional<std::optional<std::string>> inside;
    {
        std::lock_guard lock(inbox_->mutex);
        inbox_->opening = 0;
        inside = std::exchange(inbox_->answered_inside, std::nullopt);
    }
    // Finish runs with the mutex released, because the callback may call PickImage again, which
    // locks it. The pick holds no focus yet, so Finish delivers at once.
    if (inside) {
        Finish(id, std::move(*inside));
        return;
    }
    // Open may have run code that ended this pick or began another; focus is held only for a pick
    // that is still open, since Finish is what releases it.
    if (open_ && open_->id == id) {
        open_->holds_focus = true;
        engine_.HoldFocus();
    }
}

void GalleryService::FrameStart() {
    // Ticked before the inbox is emptied, so an answer given during Tick is handled in this same
    // frame.
    if (picker_)
        picker_->Tick();
    std::erase_if(loads_, [](const std::shared_ptr<Load>& load) {
        if (!load->finished)
            return false;
        // Returns almost at once, as setting `finished` is the worker's last step.
        if (load->worker.joinable())
            load->worker.join();
        // Nobody holds the operation any more: no texture to make.
        if (load->operation.use_count() == 1)
            return true;
        ImageLoadOperation& op = *load->operation;
        if (load->ok)
            op.texture_ = GalleryImageLoader::MakeTexture(
                std::move(load->image), std::filesystem::path(load->path).stem().string(),
                load->non_readable, load->mipmaps, load->linear);
        else
            GalleryImageLoader::LogFailedLoad(load->path, op.error_ = load->error);
        op.SetDone();
        return true;
    });
    std::vector<std::pair<uint64_t, std::optional<std::string>>> answers;
    {
        // Swapped out under the lock and finished without it, so callbacks never run while a
        // worker waits to answer.
        std::lock_guard lock(inbox_->mutex);
        answers.swap(inbox_->answers);
    }
    for (auto& [id, path] : answers)
        Finish(id, std::move(path));
}

void GalleryService::Finish(uint64_t id, std::optional<std::string> path) {
    // A late answer to a pick that has already ended, for instance by a dropped file, stops here.
    if (!open_ || open_->id != id)
        return;
    // The pick is taken out and open_ cleared before Close and the callback, so the callback can
    // open the next pick.
    OpenPick pick = std::move(*open_);
    open_.reset();
    if (picker_)
        picker_->Close();
    if (!pick.holds_focus) {
        Deliver(pick, std::move(path));
        return;
    }
    // The regained focus reaches the game in this frame's platform events, before the queue.
    engine_.ReleaseFocus();
    engine_.main_thread_queue().Post(
        [pick = std::move(pick), path = std::move(path)]() mutable { Deliver(pick, path); });
}

void GalleryService::Deliver(const OpenPick& pick, std::optional<std::string> path) {
    // `owned` tells a pick made without an owner, which is always delivered, from one whose owner
    // has been destroyed, which is dropped.
    if (!pick.callback || (pick.owned && (!pick.owner || !pick.owner->alive)))
        return;
    // An exception from game code ends here instead of passing into PickImage's caller or the
    // main-thread queue.
    try {
        pick.callback(std::move(path));
    } catch (const std::exception& e) {
        Log::Error(std::string("[Gallery] The pick's callback failed: ") + e.what());
    } catch (...) {
        Log::Error("[Gallery] The pick's callback failed");
    }
}

bool GalleryService::FileDropped(const std::string& path) {
    if (!open_) {
        Log::Info("[Gallery] A file was dropped with no pick open: " + path);
        return false;
    }
    // With the filter "image/png" a dropped photo.jpg is refused and the pick stays open for
    // another answer.
    if (!MimeFilter::Accepts(open_->request.mime, path)) {
        Log::Info("[Gallery] The dropped file is not a picture this pick takes: " + path);
        return false;
    }
    Finish(open_->id, path);
    return true;
}

void GalleryService::SetPicker(std::unique_ptr<GalleryPicker> picker) {
    // Cancelled while the old picker is still in place, so that Finish closes the picker that
    // showed the chooser.
    if (open_)
        Finish(open_->id, std::nullopt);
    picker_ = std::move(picker);
}

std::shared_ptr<ImageLoadOperation> GalleryService::LoadImageAtPathAsync(
    const std::string& path, int maxSize, bool markTextureNonReadable, bool generateMipmaps,
    bool linearColorSpace) {
    auto load = std::make_shared<Load>();
    load->operation = std::make_shared<ImageLoadOperation>();
    load->path = path;
    load->non_readable = markTextureNonReadable;
    load->mipmaps = generateMipmaps;
    load->linear = linearColorSpace;
    // A plain pointer is enough, since loads_ keeps the Load until its worker is joined. A shared
    // pointer held by the worker could make it the last owner, destroying its own thread object.
    Load* raw = load.get();
    load->worker = std::thread([raw, maxSize] {
        raw->ok = GalleryImageLoader::DecodeFile(raw->path, maxSize, raw->linear, &raw->image,
                                                 &raw->error);
        raw->finished = true;
    });
    loads_.push_back(load);
    return load->operation;
}

void GalleryService::WaitForLoads() {
    // Only joins; the loads stay in the list for the next FrameStart to complete.
    for (const std::shared_ptr<Load>& load : loads_)
        if (load->worker.joinable())
            load->worker.join();
}

Texture2D* GalleryService::LoadImageAtPath(const std::string& path, int maxSize,
                                           bool markTextureNonReadable, bool generateMipmaps,
                                           bool linearColorSpace) {
    return GalleryImageLoader::LoadImageAtPath(path, maxSize, markTextureNonReadable,
                                               generateMipmaps, linearColorSpace);
}

}  // namespace engine

#include "platform/net/http_client.h"

#include <curl/curl.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/core/main_thread_queue.h"
#include "platform/scene/engine.h"

namespace engine {

const char* WebRequestResultName(WebRequestResult result) {
    switch (result) {
        case WebRequestResult::InProgress:
            return "InProgress";
        case WebRequestResult::Success:
            return "Success";
        case WebRequestResult::ConnectionError:
            return "ConnectionError";
        case WebRequestResult::ProtocolError:
            return "ProtocolError";
        case WebRequestResult::DataProcessingError:
            return "DataProcessingError";
    }
    return "Unknown";
}

namespace {

struct Entry {
    uint64_t id = 0;
    HttpGet request;
    HttpClient::Done done;
    // Main thread only: set by a cancel, read before `done` runs.
    bool cancelled = false;
    CURL* easy = nullptr;
    // libcurl writes here while the transfer runs, so the entry must outlive its easy handle: the
    // handle is removed before the last reference to the entry goes.
    char error[CURL_ERROR_SIZE] = {};
};

// Returning the full size tells libcurl the chunk was taken. A smaller number would end the
// transfer with CURLE_WRITE_ERROR, which Judge turns into DataProcessingError.
size_t DropBody(char* /*data*/, size_t size, size_t count, void* /*user*/) {
    return size * count;
}

// Reads the status from the handle, so it must run before the handle is cleaned up. The status is
// kept for failures too: a redirect loop ends as ConnectionError with code 302.
HttpOutcome Judge(CURL* easy, CURLcode code, const char* error_text) {
    HttpOutcome out;
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    out.response_code = status;
    if (code == CURLE_OK) {
        out.result = status >= 400 ? WebRequestResult::ProtocolError : WebRequestResult::Success;
        if (status >= 400)
            out.error = "HTTP/1.1 " + std::to_string(status);
        return out;
    }
    // An answer that announces 1000 bytes and closes after 10 gives CURLE_PARTIAL_FILE, hence
    // DataProcessingError with the status it began with.
    switch (code) {
        case CURLE_WRITE_ERROR:
        case CURLE_PARTIAL_FILE:
        case CURLE_BAD_CONTENT_ENCODING:
            out.result = WebRequestResult::DataProcessingError;
            break;
        default:
            out.result = WebRequestResult::ConnectionError;
            break;
    }
    // The buffer stays empty when libcurl has no details to add; the general text for the code
    // stands in then.
    out.error = error_text && *error_text ? error_text : curl_easy_strerror(code);
    return out;
}

void GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

// Shared by the client, its transfers and the worker thread. `live` is the main thread's own;
// `incoming`, `cancels` and `stop` pass from it to the worker under the mutex.
struct HttpWorker : std::enable_shared_from_this<HttpWorker> {
    explicit HttpWorker(MainThreadQueue& queue) : queue(queue) {}
    ~HttpWorker() { Stop(); }

    void Start(std::shared_ptr<Entry> entry);
    void Cancel(uint64_t id);
    void Stop();
    void Run();
    void Add(const std::shared_ptr<Entry>& entry);
    void Remove(CURL* easy);

    MainThreadQueue& queue;
    std::unordered_map<uint64_t, std::shared_ptr<Entry>> live;
    // Starts at 1 because an id of 0 marks an HttpTransfer that has nothing to cancel.
    uint64_t next_id = 1;

    std::mutex mutex;
    std::vector<std::shared_ptr<Entry>> incoming;
    std::vector<uint64_t> cancels;
    bool stop = false;
    // Made by the first Start; while it is null there is no worker thread to wake.
    CURLM* multi = nullptr;
    std::thread thread;

    // The worker thread's own.
    std::unordered_map<CURL*, std::shared_ptr<Entry>> running;
};

void HttpWorker::Start(std::shared_ptr<Entry> entry) {
    live.emplace(entry->id, entry);
    std::lock_guard lock(mutex);
    if (!multi) {
        GlobalInit();
        multi = curl_multi_init();
        // The mutex is still held here, so the new thread waits at its first lock and finds the
        // entry already in `incoming`.
        thread = std::thread([this] { Run(); });
    }
    incoming.push_back(std::move(entry));
    // Cuts short the worker's poll. A wake-up sent between two polls is not lost: it makes the
    // next one return at once.
    curl_multi_wakeup(multi);
}

// An id missing from `live` was already reported or cancelled, so a late cancel does nothing.
void HttpWorker::Cancel(uint64_t id) {
    auto it = live.find(id);
    if (it == live.end())
        return;
    // The worker may have posted the outcome already, and dropping the transfer would come too
    // late. The closure reads this flag on the same thread, so no lock is needed.
    it->second->cancelled = true;
    live.erase(it);
    std::lock_guard lock(mutex);
    cancels.push_back(id);
    if (multi)
        curl_multi_wakeup(multi);
}

// May run twice, from ~HttpClient and then ~HttpWorker; the second pass finds no joinable thread,
// no transfers and a null `multi`.
void HttpWorker::Stop() {
    {
        std::lock_guard lock(mutex);
        stop = true;
        if (multi)
            curl_multi_wakeup(multi);
    }
    if (thread.joinable())
        thread.join();
    // `running` is the worker's until the join above. Easy handles must leave the multi handle
    // before it is cleaned up.
    for (auto& [easy, entry] : running)
        Remove(easy);
    running.clear();
    if (multi)
        curl_multi_cleanup(multi);
    multi = nullptr;
}

void HttpWorker::Add(const std::shared_ptr<Entry>& entry) {
    CURL* easy = curl_easy_init();
    if (!easy) {
        HttpOutcome out{WebRequestResult::ConnectionError, 0, "could not make a transfer"};
        // Posted rather than called, so that `done` runs on the main thread here too. The weak
        // pointer lets the closure outlive the client and then do nothing.
        queue.Post([weak = weak_from_this(), entry, out] {
            auto self = weak.lock();
            if (!self || entry->cancelled)
                return;
            self->live.erase(entry->id);
            entry->done(out);
        });
        return;
    }
    entry->easy = easy;
    curl_easy_setopt(easy, CURLOPT_URL, entry->request.url.c_str());
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    // Keeps libcurl from using signals for time-outs, which does not go with several threads.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, static_cast<long>(HttpClient::kMaxRedirects));
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(easy, CURLOPT_USERAGENT, "truckgame");
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &DropBody);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, entry->error);
    if (entry->request.timeout_seconds > 0)
        curl_easy_setopt(easy, CURLOPT_TIMEOUT, static_cast<long>(entry->request.timeout_seconds));
    running.emplace(easy, entry);
    curl_multi_add_handle(multi, easy);
}

// Leaves `running` alone, so callers can loop over the map or erase by iterator themselves.
void HttpWorker::Remove(CURL* easy) {
    curl_multi_remove_handle(multi, easy);
    curl_easy_cleanup(easy);
}

void HttpWorker::Run() {
    for (;;) {
        std::vector<std::shared_ptr<Entry>> added;
        std::vector<uint64_t> dropped;
        {
            std::lock_guard lock(mutex);
            if (stop)
                return;
            // Taking the lists by swap keeps the lock short: no libcurl transfer work is done
            // while the main thread might be waiting for it.
            added.swap(incoming);
            dropped.swap(cancels);
        }
        // Adds come before cancels: a transfer started and cancelled between two passes has both
        // in this one, and a cancel handled first would not find it in `running`.
        for (const auto& entry : added)
            Add(entry);
        for (uint64_t id : dropped) {
            for (auto it = running.begin(); it != running.end(); ++it) {
                if (it->second->id == id) {
                    Remove(it->first);
                    running.erase(it);
                    break;
                }
            }
        }
        int still_running = 0;
        curl_multi_perform(multi, &still_running);
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
            if (msg->msg != CURLMSG_DONE)
                continue;
            auto it = running.find(msg->easy_handle);
            if (it == running.end())
                continue;
            // This copy keeps the entry alive once it is erased from the map. The message is read
            // before Remove, since it does not survive the handle's removal.
            std::shared_ptr<Entry> entry = it->second;
            HttpOutcome out = Judge(msg->easy_handle, msg->data.result, entry->error);
            running.erase(it);
            Remove(entry->easy);
            entry->easy = nullptr;
            queue.Post([weak = weak_from_this(), entry, out = std::move(out)] {
                auto self = weak.lock();
                if (!self || entry->cancelled)
                    return;
                self->live.erase(entry->id);
                entry->done(out);
            });
        }
        // Sleeps until a socket is ready, a libcurl timer is due or a wake-up comes, for one
        // second at most.
        curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
}

HttpTransfer::HttpTransfer(HttpTransfer&& o) noexcept
    : worker_(std::move(o.worker_)), id_(std::exchange(o.id_, 0)) {}

HttpTransfer& HttpTransfer::operator=(HttpTransfer&& o) noexcept {
    // Without this check a self-move would cancel the very transfer it should keep.
    if (this != &o) {
        Cancel();
        worker_ = std::move(o.worker_);
        id_ = std::exchange(o.id_, 0);
    }
    return *this;
}

void HttpTransfer::Cancel() noexcept {
    if (id_ == 0)
        return;
    if (auto worker = worker_.lock())
        worker->Cancel(id_);
    id_ = 0;
    worker_.reset();
}

HttpClient::HttpClient(Engine& engine)
    : worker_(std::make_shared<HttpWorker>(engine.main_thread_queue())) {}

HttpClient::~HttpClient() {
    worker_->Stop();
}

HttpTransfer HttpClient::Get(HttpGet request, Done done) {
    auto entry = std::make_shared<Entry>();
    entry->id = worker_->next_id++;
    entry->request = std::move(request);
    entry->done = std::move(done);
    // Read now because `entry` is moved away in the next line.
    const uint64_t id = entry->id;
    worker_->Start(std::move(entry));
    return HttpTransfer(worker_, id);
}

size_t HttpClient::InFlight() const {
    return worker_->live.size();
}

}  // namespace engine

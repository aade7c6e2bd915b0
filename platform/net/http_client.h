#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace engine {

class Engine;
struct HttpWorker;

// How a web request ended.
enum class WebRequestResult {
    InProgress,
    Success,
    // No answer: no route, a failed name look-up, a refused connection, a time-out, a failed TLS
    // handshake or certificate check, too many redirects.
    ConnectionError,
    // An answer with an HTTP status of 400 or above.
    ProtocolError,
    // An answer that broke off or could not be taken in.
    DataProcessingError
};

const char* WebRequestResultName(WebRequestResult result);

struct HttpOutcome {
    WebRequestResult result = WebRequestResult::InProgress;
    int64_t response_code = 0;  // 0 when no answer came
    std::string error;          // empty on success
};

struct HttpGet {
    std::string url;
    int timeout_seconds = 0;  // the whole transfer; 0 or less: no limit
};

// A transfer started by HttpClient::Get; dropping or cancelling it ends the transfer, and its
// `done` does not run. Moving it keeps the transfer going.
class HttpTransfer {
  public:
    HttpTransfer() = default;
    ~HttpTransfer() { Cancel(); }
    HttpTransfer(HttpTransfer&& o) noexcept;
    HttpTransfer& operator=(HttpTransfer&& o) noexcept;
    HttpTransfer(const HttpTransfer&) = delete;
    HttpTransfer& operator=(const HttpTransfer&) = delete;

    void Cancel() noexcept;

  private:
    friend class HttpClient;
    HttpTransfer(std::weak_ptr<HttpWorker> worker, uint64_t id)
        : worker_(std::move(worker)), id_(id) {}
    std::weak_ptr<HttpWorker> worker_;
    uint64_t id_ = 0;
};

// The engine's HTTP transfers (Engine::GetService<HttpClient>()): libcurl's multi interface on
// one worker thread, started with the first request, so the main thread never waits on the
// network. Redirects are followed (at most kMaxRedirects, HTTP and HTTPS only) and the final
// status is judged; TLS certificates and host names are verified; bodies are read and dropped.
// Each outcome is handed to the main-thread queue, so it is seen in a later frame.
class HttpClient {
  public:
    static constexpr int kMaxRedirects = 10;
    using Done = std::function<void(const HttpOutcome&)>;

    explicit HttpClient(Engine& engine);
    // Stops the worker; transfers in flight are dropped and report nothing.
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // `done` runs on the main thread, unless the transfer is dropped or cancelled first.
    [[nodiscard]] HttpTransfer Get(HttpGet request, Done done);
    // Transfers started and neither reported nor cancelled yet.
    size_t InFlight() const;

  private:
    std::shared_ptr<HttpWorker> worker_;
};

}  // namespace engine

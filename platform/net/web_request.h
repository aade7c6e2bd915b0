#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/net/http_client.h"
#include "platform/scene/async_operation.h"

namespace engine {

// One HTTP GET that a routine sends and waits for:
//
//   WebRequest request = WebRequest::Get(url);
//   request.timeout = 3;
//   co_await WaitFor(request.SendWebRequest());
//   if (request.result() == WebRequestResult::Success) ...
//
// The transfer belongs to the request: disposing of it, or destroying it (a routine stopped
// while it waits unwinds its locals), ends a transfer in flight. The outcome is set on the main
// thread in a later frame than the send.
class WebRequest {
  public:
    static WebRequest Get(std::string url);
    ~WebRequest() { Dispose(); }
    WebRequest(WebRequest&&) noexcept = default;
    WebRequest& operator=(WebRequest&& o) noexcept;
    WebRequest(const WebRequest&) = delete;
    WebRequest& operator=(const WebRequest&) = delete;

    // Whole seconds for the whole transfer; 0 or less: no limit. Read when sent.
    int timeout = 0;

    // Starts the transfer on the current engine's HttpClient; a second call gives the same
    // operation. Without an engine the request ends at once with a connection error.
    std::shared_ptr<AsyncOperation> SendWebRequest();
    // Ends a transfer in flight (its outcome stays InProgress); the outcome of a finished one
    // stays readable.
    void Dispose() noexcept;

    const std::string& url() const { return url_; }
    bool IsDone() const;
    WebRequestResult result() const;
    // The HTTP status of the last answer; 0 when none came.
    int64_t ResponseCode() const;
    const std::string& error() const;

    struct State;

  private:
    explicit WebRequest(std::string url);

    std::string url_;
    std::shared_ptr<State> state_;
};

}  // namespace engine

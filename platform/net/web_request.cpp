#include "platform/net/web_request.h"

#include <utility>

#include "platform/scene/engine.h"

namespace engine {

struct WebRequest::State : AsyncOperation {
    HttpOutcome outcome;
    HttpTransfer transfer;
    void Finish(HttpOutcome out) {
        // Stored before SetDone, so whoever sees the operation done also finds its outcome.
        outcome = std::move(out);
        SetDone();
    }
};

WebRequest::WebRequest(std::string url) : url_(std::move(url)) {}

WebRequest WebRequest::Get(std::string url) {
    return WebRequest(std::move(url));
}

WebRequest& WebRequest::operator=(WebRequest&& o) noexcept {
    if (this != &o) {
        // Ends this request's own transfer first; waiters may still hold the old State, so
        // replacing the pointer might not.
        Dispose();
        url_ = std::move(o.url_);
        state_ = std::move(o.state_);
        timeout = o.timeout;
    }
    return *this;
}

std::shared_ptr<AsyncOperation> WebRequest::SendWebRequest() {
    if (state_)
        return state_;
    state_ = std::make_shared<State>();
    Engine* engine = Engine::CurrentOrNull();
    if (!engine) {
        state_->Finish({WebRequestResult::ConnectionError, 0, "no engine is running"});
        return state_;
    }
    // The callback must not keep the State alive after the request and its waiters have let go.
    std::weak_ptr<State> weak = state_;
    state_->transfer =
        engine->GetService<HttpClient>().Get({url_, timeout}, [weak](const HttpOutcome& out) {
            if (auto state = weak.lock())
                state->Finish(out);
        });
    return state_;
}

void WebRequest::Dispose() noexcept {
    // After a finished transfer the client no longer knows the id, so this changes nothing and the
    // outcome stays.
    if (state_)
        state_->transfer.Cancel();
}

bool WebRequest::IsDone() const {
    return state_ && state_->IsDone();
}

WebRequestResult WebRequest::result() const {
    return state_ ? state_->outcome.result : WebRequestResult::InProgress;
}

int64_t WebRequest::ResponseCode() const {
    return state_ ? state_->outcome.response_code : 0;
}

const std::string& WebRequest::error() const {
    static const std::string kNone;
    return state_ ? state_->outcome.error : kNone;
}

}  // namespace engine

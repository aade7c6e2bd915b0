#include "platform/net/web_request.h"

#include <gtest/gtest.h>

#include <optional>
#include <thread>

#include "platform/net/net_test_support.h"
#include "platform/scene/game_object.h"
#include "platform/scene/world.h"

namespace engine {
namespace {

using testing::LoopbackHttpServer;
using testing::StepUntil;

class WebRequestTest : public ::testing::Test {
  protected:
    // Sends and runs frames until the request is done.
    void Run(WebRequest& request) {
        request.SendWebRequest();
        ASSERT_TRUE(StepUntil(test, [&] { return request.IsDone(); }));
    }
    HttpClient& client() { return test.engine().GetService<HttpClient>(); }

    // Members are destroyed in reverse order, so the engine goes before the server it talks to.
    LoopbackHttpServer server;
    TestEngine test;
};

TEST_F(WebRequestTest, EachKindOfAnswerEndsInItsResultAndCode) {
    struct Case {
        std::string url;
        WebRequestResult result;
        int64_t code;
    };
    const Case cases[] = {
        {server.Url("/generate_204"), WebRequestResult::Success, 204},
        {server.Url("/ok"), WebRequestResult::Success, 200},
        {server.Url("/missing"), WebRequestResult::ProtocolError, 404},
        {server.Url("/redirect"), WebRequestResult::Success, 204},
        {server.Url("/redirect-loop"), WebRequestResult::ConnectionError, 302},
        {server.Url("/broken"), WebRequestResult::DataProcessingError, 200},
        {LoopbackHttpServer::ClosedPortUrl("/generate_204"), WebRequestResult::ConnectionError, 0},
        {"https://127.0.0.1:" + std::to_string(server.port()) + "/generate_204",
         WebRequestResult::ConnectionError, 0},  // no TLS there: the handshake fails
        {"ftp://127.0.0.1/generate_204", WebRequestResult::ConnectionError, 0},
        {"not an address", WebRequestResult::ConnectionError, 0},
        {"", WebRequestResult::ConnectionError, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        WebRequest request = WebRequest::Get(c.url);
        request.timeout = 5;
        Run(request);
        EXPECT_EQ(request.result(), c.result) << request.error();
        EXPECT_EQ(request.ResponseCode(), c.code);
        EXPECT_EQ(request.error().empty(), c.result == WebRequestResult::Success);
    }
    EXPECT_EQ(server.Hits("/redirect-loop"), HttpClient::kMaxRedirects + 1);
    EXPECT_EQ(client().InFlight(), 0u);
}

TEST_F(WebRequestTest, AnAnswerSlowerThanTheTimeOutIsAConnectionError) {
    WebRequest request = WebRequest::Get(server.Url("/slow"));
    request.timeout = 1;
    Run(request);
    EXPECT_EQ(request.result(), WebRequestResult::ConnectionError);
    EXPECT_EQ(request.ResponseCode(), 0);
    EXPECT_EQ(server.Hits("/slow"), 1);
}

TEST_F(WebRequestTest, TheOutcomeArrivesInAFrameAndTwoRequestsEndIndependently) {
    WebRequest slow = WebRequest::Get(server.Url("/slow"));
    WebRequest fast = WebRequest::Get(server.Url("/generate_204"));
    std::shared_ptr<AsyncOperation> op = fast.SendWebRequest();
    EXPECT_EQ(fast.SendWebRequest(), op);  // sent once
    slow.SendWebRequest();
    ASSERT_TRUE(StepUntil(test, [&] { return server.Hits("/generate_204") == 1; }));
    // However long the worker has had, the main thread sees the end only in a frame.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (!fast.IsDone()) {
        EXPECT_EQ(fast.result(), WebRequestResult::InProgress);
        ASSERT_TRUE(StepUntil(test, [&] { return fast.IsDone(); }));
    }
    EXPECT_TRUE(op->IsDone());
    EXPECT_EQ(fast.result(), WebRequestResult::Success);
    EXPECT_FALSE(slow.IsDone());
    EXPECT_EQ(client().InFlight(), 1u);
    server.ReleaseSlow();
    ASSERT_TRUE(StepUntil(test, [&] { return slow.IsDone(); }));
    EXPECT_EQ(slow.ResponseCode(), 204);
}

// A routine that waits for a request; stopping it drops the request with its transfer.
class Fetcher : public Component {
  public:
    std::string url;
    // Stays empty unless the routine gets past its wait.
    std::optional<WebRequestResult> seen;
    void Start() override { StartRoutine(Fetch()); }
    Routine Fetch() {
        // A local of the coroutine, so destroying the suspended routine destroys the request and
        // cancels its transfer.
        WebRequest request = WebRequest::Get(url);
        co_await WaitFor(request.SendWebRequest());
        seen = request.result();
    }
};

TEST_F(WebRequestTest, StoppingTheWaitingRoutineEndsItsTransfer) {
    GameObject* go = test.world().CreateObject("Fetcher");
    auto* fetcher = go->AddComponent<Fetcher>();
    fetcher->url = server.Url("/slow");
    ASSERT_TRUE(StepUntil(test, [&] { return server.Hits("/slow") == 1; }));
    EXPECT_EQ(client().InFlight(), 1u);
    go->SetActive(false);
    EXPECT_EQ(client().InFlight(), 0u);
    server.ReleaseSlow();
    test.Step(30);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    test.Step(30);
    EXPECT_FALSE(fetcher->seen);
}

TEST_F(WebRequestTest, DisposingKeepsAFinishedOutcomeAndDroppingAnUnsentRequestIsHarmless) {
    WebRequest done = WebRequest::Get(server.Url("/missing"));
    Run(done);
    done.Dispose();
    EXPECT_EQ(done.result(), WebRequestResult::ProtocolError);
    EXPECT_EQ(done.ResponseCode(), 404);
    {
        WebRequest unsent = WebRequest::Get(server.Url("/ok"));
        EXPECT_FALSE(unsent.IsDone());
        EXPECT_EQ(unsent.result(), WebRequestResult::InProgress);
    }
    WebRequest cancelled = WebRequest::Get(server.Url("/slow"));
    cancelled.SendWebRequest();
    cancelled.Dispose();
    EXPECT_EQ(client().InFlight(), 0u);
    server.ReleaseSlow();
    test.Step(10);
    EXPECT_FALSE(cancelled.IsDone());
}

TEST(WebRequestWithoutEngine, EndsAtOnceWithAConnectionError) {
    WebRequest request = WebRequest::Get("http://127.0.0.1:1/");
    request.SendWebRequest();
    EXPECT_TRUE(request.IsDone());
    EXPECT_EQ(request.result(), WebRequestResult::ConnectionError);
}

TEST(HttpClientShutdown, AnEngineGoingAwayWithATransferInFlightIsClean) {
    LoopbackHttpServer server;
    // Declared outside the engine's scope so that the request outlives the client that carries its
    // transfer.
    std::optional<WebRequest> request;
    {
        TestEngine test;
        request.emplace(WebRequest::Get(server.Url("/slow")));
        request->SendWebRequest();
        ASSERT_TRUE(StepUntil(test, [&] { return server.Hits("/slow") == 1; }));
    }
    request.reset();  // its client is gone: nothing to cancel
}

}  // namespace
}  // namespace engine

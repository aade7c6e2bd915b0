#pragma once

// For tests of network code: an HTTP server on 127.0.0.1 (an ephemeral port) with the answers a
// connectivity check meets, a port that nothing listens on, and frames run until the network has
// answered. No test reaches beyond the machine.
//
//   /generate_204   204, empty
//   /ok             200 with a body
//   /missing        404
//   /slow           204 once ReleaseSlow() is called (or the server stops)
//   /redirect       302 to /generate_204
//   /redirect-loop  302 to itself
//   /broken         announces 1000 bytes, sends 10 and hangs up

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "platform/data/testing.h"

namespace engine::testing {

class LoopbackHttpServer {
  public:
    LoopbackHttpServer() {
        Route("/generate_204", [](httplib::Response& res) { res.status = 204; });
        Route("/ok", [](httplib::Response& res) { res.set_content("fine", "text/plain"); });
        Route("/missing", [](httplib::Response& res) { res.status = 404; });
        Route("/slow", [this](httplib::Response& res) {
            std::unique_lock lock(mutex_);
            released_.wait_for(lock, std::chrono::seconds(30), [this] { return slow_released_; });
            res.status = 204;
        });
        Route("/redirect", [](httplib::Response& res) { res.set_redirect("/generate_204"); });
        Route("/redirect-loop", [](httplib::Response& res) { res.set_redirect("/redirect-loop"); });
        Route("/broken", [](httplib::Response& res) {
            res.set_content_provider(1000, "text/plain",
                                     [](size_t offset, size_t, httplib::DataSink& sink) {
                                         if (offset > 0)
                                             return false;
                                         sink.write("0123456789", 10);
                                         return true;
                                     });
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // Bound and listening already; wait for the accept loop so that stop() finds it.
        while (!server_.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~LoopbackHttpServer() {
        ReleaseSlow();
        server_.stop();
        thread_.join();
    }
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    int port() const { return port_; }
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    // Requests that reached a path so far.
    int Hits(const std::string& path) {
        std::lock_guard lock(mutex_);
        return hits_[path];
    }
    void ReleaseSlow() {
        std::lock_guard lock(mutex_);
        slow_released_ = true;
        released_.notify_all();
    }

    // An address on a loopback port that nothing listens on: connections are refused.
    static std::string ClosedPortUrl(const std::string& path) {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(fd, reinterpret_cast<sockaddr*>(&address), length);
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
        ::close(fd);
        return "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + path;
    }

  private:
    template <class Handler>
    void Route(const std::string& path, Handler handler) {
        server_.Get(path, [this, path, handler](const httplib::Request&, httplib::Response& res) {
            {
                std::lock_guard lock(mutex_);
                ++hits_[path];
            }
            handler(res);
        });
    }

    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable released_;
    bool slow_released_ = false;
    std::map<std::string, int> hits_;
};

// Runs frames of `dt` until `done` holds, letting real time pass between them for the worker
// threads; false when it still does not hold after `limit` of real time.
inline bool StepUntil(TestEngine& test, const std::function<bool()>& done,
                      std::chrono::milliseconds limit = std::chrono::seconds(20),
                      float dt = 1.0f / 60.0f) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        test.Step(1, dt);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace engine::testing

#pragma once
// A small OpenAI-compatible chat server for the tests, on 127.0.0.1 with a port
// chosen by the system: it records every request and answers each with the
// next scripted response (or the one the next responder makes of the
// request), written fragment by fragment. It stops when destroyed.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace fake_server {

struct Fragment {
  std::string bytes;
  int pause_ms = 0;  // before the bytes are written
};

struct Response {
  std::vector<Fragment> fragments;  // the whole answer, status line included
  int hold_ms = 0;            // stay open, silent, this long after the fragments
};

// An answer with the given status and body, sent in one fragment.
inline Response plain(int status, const std::string& body, const std::string& type = "application/json") {
  return Response{{{"HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Type: " + type +
                        "\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body,
                    0}},
                  0};
}

// A streamed answer: the head, then each fragment of the body as its own write.
inline Response stream(const std::vector<std::string>& body_fragments, int pause_ms = 5, int hold_ms = 0) {
  Response r;
  r.fragments.push_back({"HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nConnection: close\r\n\r\n", 0});
  for (const auto& p : body_fragments) r.fragments.push_back({p, pause_ms});
  r.hold_ms = hold_ms;
  return r;
}

struct Request {
  std::string head;  // request line and headers
  std::string body;
};

// An answer made from the request it answers, as a model makes its next
// turn from what it was told.
using Responder = std::function<Response(const Request&)>;

class Server {
 public:
  explicit Server(std::vector<Response> script) {
    for (auto& r : script) script_.push_back([r](const Request&) { return r; });
    start();
  }
  explicit Server(std::vector<Responder> script) : script_(script.begin(), script.end()) { start(); }
  ~Server() {
    stop_ = true;
    thread_.join();
    if (fd_ >= 0) ::close(fd_);
  }

  std::string base_url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/v1"; }
  std::vector<Request> requests() {
    std::lock_guard lock(mutex_);
    return requests_;
  }

 private:
  void start() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(fd_, 8);
    socklen_t len = sizeof addr;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] { serve(); });
  }

  bool wait_readable(int fd, int ms) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, ms) > 0;
  }

  void serve() {
    // Bounded: at most the scripted answers, and never past the owner's stop.
    while (!stop_) {
      {
        std::lock_guard lock(mutex_);
        if (script_.empty()) {
          // Nothing more to say: later connections are refused.
          ::close(fd_);
          fd_ = -1;
          return;
        }
      }
      if (!wait_readable(fd_, 50)) continue;
      int c = ::accept(fd_, nullptr, nullptr);
      if (c < 0) continue;
      Request req = read_request(c);
      Responder next;
      {
        std::lock_guard lock(mutex_);
        requests_.push_back(req);
        next = std::move(script_.front());
        script_.pop_front();
      }
      const Response resp = next(req);
      for (const auto& p : resp.fragments) {
        sleep_unless_stopped(p.pause_ms);
        if (::send(c, p.bytes.data(), p.bytes.size(), MSG_NOSIGNAL) < 0) break;
      }
      sleep_unless_stopped(resp.hold_ms);
      ::close(c);
    }
  }

  void sleep_unless_stopped(int ms) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!stop_ && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }

  Request read_request(int c) {
    std::string data;
    char buf[65536];
    std::size_t head_end = std::string::npos;
    std::size_t need = 0;
    for (int rounds = 0; rounds < 100000 && !stop_; ++rounds) {
      if (head_end != std::string::npos && data.size() >= head_end + 4 + need) break;
      if (!wait_readable(c, 2000)) break;
      ssize_t n = ::recv(c, buf, sizeof buf, 0);
      if (n <= 0) break;
      data.append(buf, static_cast<std::size_t>(n));
      if (head_end == std::string::npos && (head_end = data.find("\r\n\r\n")) != std::string::npos) {
        auto pos = data.find("Content-Length: ");
        if (pos != std::string::npos && pos < head_end) need = std::stoul(data.substr(pos + 16));
      }
    }
    if (head_end == std::string::npos) return Request{data, {}};
    return Request{data.substr(0, head_end + 2), data.substr(head_end + 4)};
  }

  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::deque<Responder> script_;
  std::vector<Request> requests_;
  std::thread thread_;
};

// A port with nothing listening on it.
inline int closed_port() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  int port = ntohs(addr.sin_port);
  ::close(fd);
  return port;
}

// One SSE data line of a chat chunk.
inline std::string data(const std::string& json) { return "data: " + json + "\n\n"; }
inline std::string text_chunk(const std::string& text) {
  return data("{\"choices\":[{\"index\":0,\"delta\":{\"content\":\"" + text + "\"}}]}");
}

}  // namespace fake_server

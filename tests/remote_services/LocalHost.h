#pragma once
// A file host on the loopback address for the tests, started and stopped by them. Under one port
// it serves the game's bundled documents and pictures in several manners, by the first part of
// the path:
//   /ok/<path>            the file
//   /slow<ms>/<path>      the file after a pause of <ms> milliseconds
//   /broken/<path>        bytes that are neither XML nor a picture
//   /huge/<path>          a 100 MB body with its length announced
//   /hugechunked/<path>   a 100 MB body sent in chunks with no length
//   /missing/<path>       404
//   /loop/<path>          a redirect to itself, for ever
//   /tofile/<path>        a redirect to a file address
// Beside it, `SilentPort()` accepts connections and never answers, and `ClosedPort()` refuses them.
#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

class LocalHost {
 public:
  explicit LocalHost(std::string root) : root_(std::move(root)) {
    server_.Get(R"(/ok/(.*))", [this](const httplib::Request& req, httplib::Response& res) { Serve(req.matches[1], res); });
    server_.Get(R"(/slow(\d+)/(.*))", [this](const httplib::Request& req, httplib::Response& res) {
      int ms = std::stoi(req.matches[1]);
      for (int t = 0; t < ms && !stopping_; t += 10) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      Serve(req.matches[2], res);
    });
    server_.Get(R"(/broken/(.*))", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(std::string("\x89PNG\r\n\x1a\n<GameData><<garbage\xff\xfe", 27), "application/octet-stream");
    });
    auto huge = [this](bool withLength) {
      return [this, withLength](const httplib::Request&, httplib::Response& res) {
        constexpr size_t kSize = 100u * 1024u * 1024u;
        auto chunk = std::make_shared<std::string>(64 * 1024, 'x');
        if (withLength) {
          res.set_content_provider(kSize, "image/png", [this, chunk](size_t offset, size_t length, httplib::DataSink& sink) {
            if (stopping_) return false;
            sink.write(chunk->data(), std::min(length, chunk->size()));
            (void)offset;
            return true;
          });
        } else {
          auto sent = std::make_shared<size_t>(0);
          res.set_chunked_content_provider("image/png", [this, chunk, sent](size_t, httplib::DataSink& sink) {
            if (stopping_ || *sent >= kSize) {
              sink.done();
              return true;
            }
            sink.write(chunk->data(), chunk->size());
            *sent += chunk->size();
            return true;
          });
        }
      };
    };
    server_.Get(R"(/huge/(.*))", huge(true));
    server_.Get(R"(/hugechunked/(.*))", huge(false));
    server_.Get(R"(/missing/(.*))", [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
    server_.Get(R"(/loop/(.*))", [](const httplib::Request& req, httplib::Response& res) {
      res.set_redirect(req.path);  // the same address again
    });
    server_.Get(R"(/tofile/(.*))", [](const httplib::Request&, httplib::Response& res) {
      res.set_redirect("file:///etc/passwd");
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(2));

    // A host that takes the connection and then says nothing.
    silent_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    bind(silent_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    listen(silent_, 16);
    silentPort_ = PortOf(silent_);
    // A port nobody listens on.
    int closed = socket(AF_INET, SOCK_STREAM, 0);
    bind(closed, reinterpret_cast<sockaddr*>(&a), sizeof a);
    closedPort_ = PortOf(closed);
    close(closed);
  }
  ~LocalHost() {
    stopping_ = true;
    server_.stop();
    if (thread_.joinable()) thread_.join();
    close(silent_);
  }

  // "http://127.0.0.1:<port>/<manner>/"
  std::string Base(const std::string& manner) const {
    return "http://127.0.0.1:" + std::to_string(port_) + "/" + manner + "/";
  }
  std::string SilentBase() const { return "http://127.0.0.1:" + std::to_string(silentPort_) + "/ok/"; }
  std::string ClosedBase() const { return "http://127.0.0.1:" + std::to_string(closedPort_) + "/ok/"; }
  int requests() const { return requests_; }

 private:
  static int PortOf(int fd) {
    sockaddr_in b{};
    socklen_t len = sizeof b;
    getsockname(fd, reinterpret_cast<sockaddr*>(&b), &len);
    return ntohs(b.sin_port);
  }
  void Serve(const std::string& path, httplib::Response& res) {
    ++requests_;
    if (path.find("..") != std::string::npos) {
      res.status = 403;
      return;
    }
    std::ifstream in(root_ + "/" + path, std::ios::binary);
    if (!in) {
      res.status = 404;
      return;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    res.set_content(ss.str(), path.size() > 4 && path.substr(path.size() - 4) == ".png" ? "image/png" : "text/xml");
  }

  std::string root_;
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0, silent_ = -1, silentPort_ = 0, closedPort_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<int> requests_{0};
};

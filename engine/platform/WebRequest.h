#pragma once
// Web requests for text documents and pictures. Each request runs on its own worker thread with
// libcurl (opened on the first request to a web address); the main thread only polls `isDone()`
// (or a routine waits with `WaitForRequest`).
//
//   auto req = WebRequest::Get(url, WebRequest::Kind::Text);
//   co_await WaitForRequest(req);
//   if (req->error().empty()) Use(req->text());
//
// Every request is bounded: connect and total time-outs, a size cap by kind, TLS verification on,
// at most a few redirects, and only http and https (plus file addresses below the local root, the
// game's own bundled file host). Headless runs stay repeatable: there the first look at a request
// from a routine waits until it has finished or timed out, so its outcome is seen at the same frame
// whatever the machine's speed.
#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "engine/core/Routine.h"

namespace engine {

struct WebLimits {
  long connectTimeoutMs = 4000;
  long totalTimeoutMs = 8000;
  std::size_t maxBytes = 256 * 1024;
  int maxRedirects = 3;
};

class WebRequest {
 public:
  enum class Kind { Text, Picture };

  // Starts fetching at once. Never null; an address that may not be fetched fails with an error.
  static std::shared_ptr<WebRequest> Get(const std::string& url, Kind kind = Kind::Text);

  ~WebRequest();  // aborts a running transfer and waits for its thread
  WebRequest(const WebRequest&) = delete;
  WebRequest& operator=(const WebRequest&) = delete;

  const std::string& url() const { return url_; }
  bool isDone() const { return done_.load(std::memory_order_acquire); }
  // Blocks until done (the transfer is bounded by its time-out).
  void Wait();
  void Abort() { abort_.store(true); }
  // Valid once done: "" on success, else what went wrong.
  const std::string& error() const { return error_; }
  // The body (a document's text or a picture's encoded bytes).
  const std::string& text() const { return body_; }
  long responseCode() const { return status_; }

  // Limits per kind; tests shorten them.
  static WebLimits& Limits(Kind kind);
  static void ResetLimits();
  // file:// addresses are served only from below this folder ("" refuses them all).
  static void SetLocalRoot(const std::string& folder);
  static std::string LocalRoot();
  // Headless runs: a routine's wait blocks in its first check until the request is done.
  static bool waitInFrame;
  // Requests whose transfer has not finished yet (diagnostics, tests).
  static int OpenCount();

  // `ref` resolved against the address of the document it came from: absolute addresses stay,
  // "/x" keeps the base's scheme and host, anything else is taken from the base's folder.
  static std::string Resolve(const std::string& base, const std::string& ref);

 private:
  WebRequest(std::string url, Kind kind);
  void Run();
  void RunFile();
  void Finish(std::string error);

  std::string url_;
  Kind kind_;
  WebLimits limits_;
  std::atomic<bool> done_{false};
  std::atomic<bool> abort_{false};
  std::string error_;
  std::string body_;
  long status_ = 0;
  std::thread worker_;
};

// The routine wait for a request.
WaitCondition WaitForRequest(std::shared_ptr<WebRequest> request);

}  // namespace engine

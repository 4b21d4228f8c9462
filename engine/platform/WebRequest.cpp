/*
 * Fetches one address per object on its own worker thread. Get starts the thread, and Run picks
 * the route by scheme: a file under the local root or a libcurl transfer. Both routes end in
 * Finish, which publishes the result through done_. Each request copies its limits when
 * constructed, so later changes affect only new requests.
 */
#include "engine/platform/WebRequest.h"

#include <curl/curl.h>
#include <dlfcn.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>

#include "engine/core/SceneManager.h"

namespace engine {
namespace {

std::mutex& SettingsMutex() {
  static std::mutex m;
  return m;
}

WebLimits& TextLimits() {
  static WebLimits l;
  return l;
}

WebLimits& PictureLimitsRef() {
  static WebLimits l = [] {
    WebLimits p;
    p.maxBytes = 4 * 1024 * 1024;
    return p;
  }();
  return l;
}

std::string& LocalRootRef() {
  static std::string root;
  return root;
}

// Raised in Get and lowered in Finish, so it counts unfinished requests, not living objects.
std::atomic<int> g_open{0};

std::string SchemeOf(const std::string& url) {
  auto colon = url.find("://");
  if (colon == std::string::npos) return "";
  std::string s = url.substr(0, colon);
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

// libcurl, opened on the first request to a web address. The game's own file host, offline runs and
// headless levels never fetch from the web, and linking the library at start would load its
// two dozen dependencies (TLS, name lookup, compression, directory services) into every run.
struct Curl {
  CURLcode (*global_init)(long) = nullptr;
  CURL* (*easy_init)() = nullptr;
  CURLcode (*easy_setopt)(CURL*, CURLoption, ...) = nullptr;
  CURLcode (*easy_perform)(CURL*) = nullptr;
  CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...) = nullptr;
  void (*easy_cleanup)(CURL*) = nullptr;
  const char* (*easy_strerror)(CURLcode) = nullptr;
  std::string error;  // why the library could not be used; "" when it can
};

// F comes from the field passed in, so the field's declared signature must match the library's
// function; dlsym cannot check it.
template <class F>
bool Bind(void* lib, const char* name, F& out) {
  out = reinterpret_cast<F>(dlsym(lib, name));
  return out != nullptr;
}

// Simultaneous first requests wait here for a single load. A failure stays in c.error and is not
// retried during the run.
const Curl& TheCurl() {
  static Curl c;
  static std::once_flag once;
  std::call_once(once, [] {
    // The library of the version the game was built against (its ABI has kept this name since 2006).
    void* lib = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
      // dlerror clears its message when read and may return null, so it is called once and kept.
      const char* why = dlerror();
      c.error = std::string("the web library cannot be loaded (") + (why ? why : "libcurl.so.4") + ")";
      return;
    }
    if (!Bind(lib, "curl_global_init", c.global_init) || !Bind(lib, "curl_easy_init", c.easy_init) ||
        !Bind(lib, "curl_easy_setopt", c.easy_setopt) || !Bind(lib, "curl_easy_perform", c.easy_perform) ||
        !Bind(lib, "curl_easy_getinfo", c.easy_getinfo) || !Bind(lib, "curl_easy_cleanup", c.easy_cleanup) ||
        !Bind(lib, "curl_easy_strerror", c.easy_strerror)) {
      c.error = "the web library lacks a function the game uses";
      return;
    }
    // The library stays loaded to the end of the run: transfers of other threads may still use it.
    if (c.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) c.error = "the web library did not start";
  });
  return c;
}

// Reaches both callbacks as their user pointer. It lives on Run's stack, which outlasts
// easy_perform.
struct Transfer {
  WebRequest* self;
  std::string* body;
  std::size_t cap;
  bool tooBig = false;
  const std::atomic<bool>* abort;
};

size_t OnData(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  size_t n = size * count;
  // Tested before appending, so the body never passes the cap: with a cap of 100 and 90 bytes
  // held, 10 more fit and 11 end the transfer.
  if (t->body->size() + n > t->cap) {
    t->tooBig = true;
    return 0;  // ends the transfer with a write error
  }
  t->body->append(data, n);
  return n;
}

int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* t = static_cast<Transfer*>(user);
  // A nonzero result makes libcurl abandon the transfer; the destructor relies on this when it
  // joins the worker.
  return t->abort->load() ? 1 : 0;
}

}  // namespace

WebLimits& WebRequest::Limits(Kind kind) { return kind == Kind::Picture ? PictureLimitsRef() : TextLimits(); }

void WebRequest::ResetLimits() {
  TextLimits() = WebLimits{};
  PictureLimitsRef() = WebLimits{};
  // Must equal the starting value in PictureLimitsRef, 4194304 bytes, or a reset would change the
  // picture limit.
  PictureLimitsRef().maxBytes = 4 * 1024 * 1024;
}

void WebRequest::SetLocalRoot(const std::string& folder) {
  std::lock_guard<std::mutex> lock(SettingsMutex());
  LocalRootRef() = folder;
}

// Returns a copy made under the lock, since workers read the root while another thread may set it.
std::string WebRequest::LocalRoot() {
  std::lock_guard<std::mutex> lock(SettingsMutex());
  return LocalRootRef();
}

int WebRequest::OpenCount() { return g_open.load(); }

std::string WebRequest::Resolve(const std::string& base, const std::string& ref) {
  if (ref.empty() || !SchemeOf(ref).empty()) return ref;
  auto schemeEnd = base.find("://");
  if (schemeEnd == std::string::npos) return ref;
  if (ref[0] == '/') {
    if (SchemeOf(base) == "file") return base.substr(0, schemeEnd + 3) + ref;
    auto hostEnd = base.find('/', schemeEnd + 3);
    return (hostEnd == std::string::npos ? base : base.substr(0, hostEnd)) + ref;
  }
  auto lastSlash = base.rfind('/');
  if (lastSlash == std::string::npos || lastSlash < schemeEnd + 3) return base + "/" + ref;
  return base.substr(0, lastSlash + 1) + ref;
}

std::shared_ptr<WebRequest> WebRequest::Get(const std::string& url, Kind kind) {
  std::shared_ptr<WebRequest> r(new WebRequest(url, kind));
  // Counted before the thread starts, because a quick worker may already lower it in Finish.
  ++g_open;
  // The worker holds a plain pointer: a shared one could make it drop the last reference and join
  // itself. The destructor's join keeps the object alive long enough.
  r->worker_ = std::thread([p = r.get()] { p->Run(); });
  return r;
}

WebRequest::WebRequest(std::string url, Kind kind) : url_(std::move(url)), kind_(kind) {
  std::lock_guard<std::mutex> lock(SettingsMutex());
  limits_ = Limits(kind);
}

WebRequest::~WebRequest() {
  // Set before joining so that a running transfer stops at its next progress callback instead of
  // running to its timeout.
  abort_.store(true);
  if (worker_.joinable()) worker_.join();
}

void WebRequest::Wait() {
  if (worker_.joinable()) worker_.join();
}

// Must run exactly once per request, as each call lowers g_open. An error discards any partial
// body.
void WebRequest::Finish(std::string error) {
  error_ = std::move(error);
  if (!error_.empty()) body_.clear();
  --g_open;
  // Stored last with release order, so a thread that sees it through an acquire load also sees the
  // finished result.
  done_.store(true, std::memory_order_release);
}

void WebRequest::RunFile() {
  namespace fs = std::filesystem;
  std::string root = LocalRoot();
  if (root.empty()) return Finish("file addresses are not served");
  std::string path = url_.substr(std::string("file://").size());
  std::error_code ec;
  // Both paths are resolved through links and ".." first, so the comparison below concerns real
  // locations.
  fs::path canonRoot = fs::weakly_canonical(root, ec);
  fs::path canon = fs::weakly_canonical(path, ec);
  if (ec) return Finish("cannot resolve " + path);
  auto rel = canon.lexically_relative(canonRoot);
  // With root "/srv/a", "/srv/a/x" becomes "x" and passes, while "/srv/b" becomes "../b" and is
  // refused.
  if (rel.empty() || rel.native().rfind("..", 0) == 0) return Finish("outside the local file host: " + path);
  if (!fs::is_regular_file(canon, ec)) return Finish("not found: " + path);
  auto size = fs::file_size(canon, ec);
  if (ec) return Finish("cannot read " + path);
  if (size > limits_.maxBytes) return Finish("too large (" + std::to_string(size) + " bytes)");
  std::ifstream in(canon, std::ios::binary);
  body_.resize(static_cast<size_t>(size));
  if (size && !in.read(body_.data(), static_cast<std::streamsize>(size))) return Finish("cannot read " + path);
  status_ = 200;
  Finish("");
}

void WebRequest::Run() {
  std::string scheme = SchemeOf(url_);
  if (scheme == "file") return RunFile();
  if (scheme != "http" && scheme != "https") return Finish("address not allowed: \"" + url_ + "\"");
  const Curl& curl = TheCurl();
  if (!curl.error.empty()) return Finish(curl.error);
  CURL* c = curl.easy_init();
  if (!c) return Finish("no transfer handle");
  Transfer t{this, &body_, limits_.maxBytes, false, &abort_};
  char errbuf[CURL_ERROR_SIZE] = {0};
  curl.easy_setopt(c, CURLOPT_URL, url_.c_str());
  curl.easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  // Redirects are followed, so their targets need this limit too; the scheme test above sees only
  // the first address.
  curl.easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl.easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl.easy_setopt(c, CURLOPT_MAXREDIRS, static_cast<long>(limits_.maxRedirects));
  curl.easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl.easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  curl.easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, limits_.connectTimeoutMs);
  curl.easy_setopt(c, CURLOPT_TIMEOUT_MS, limits_.totalTimeoutMs);
  // Keeps libcurl from using signals for timeouts, which does not suit worker threads.
  curl.easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  // Codes of 400 and above fail the transfer, so an error page does not become the body.
  curl.easy_setopt(c, CURLOPT_FAILONERROR, 1L);
  // Can refuse an announced length early; OnData still counts bytes for replies that announce
  // none.
  curl.easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits_.maxBytes));
  curl.easy_setopt(c, CURLOPT_WRITEFUNCTION, OnData);
  curl.easy_setopt(c, CURLOPT_WRITEDATA, &t);
  curl.easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  curl.easy_setopt(c, CURLOPT_XFERINFOFUNCTION, OnProgress);
  curl.easy_setopt(c, CURLOPT_XFERINFODATA, &t);
  curl.easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);
  curl.easy_setopt(c, CURLOPT_USERAGENT, "busgame");
  CURLcode rc = curl.easy_perform(c);
  // Read before cleanup frees the handle, and on failure too, so a code such as 404 is kept.
  curl.easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status_);
  curl.easy_cleanup(c);
  if (rc == CURLE_OK) return Finish("");
  // Comes before the general message because OnData's refusal reaches rc only as a write error.
  if (t.tooBig || rc == CURLE_FILESIZE_EXCEEDED)
    return Finish("too large (over " + std::to_string(limits_.maxBytes) + " bytes)");
  if (abort_.load()) return Finish("aborted");
  std::string why = errbuf[0] ? errbuf : curl.easy_strerror(rc);
  Finish(why);
}

WaitCondition WaitForRequest(std::shared_ptr<WebRequest> request) {
  // The captured pointer keeps the request alive while waited on, and a null one counts as done.
  // With deterministicLoads the first check blocks until the worker ends, so the wait does not
  // depend on transfer speed.
  return WaitCondition{[request] {
    if (!request) return true;
    if (SceneManager::deterministicLoads) request->Wait();
    return request->isDone();
  }};
}

}  // namespace engine

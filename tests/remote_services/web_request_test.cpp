// Web requests against the loopback host: what arrives, what is refused and how every fault ends.
#include <gtest/gtest.h>

#include "LocalHost.h"
#include "engine/core/SceneManager.h"
#include "engine/platform/WebRequest.h"
#include "engine/render/Texture.h"

using engine::WebRequest;

namespace {

// Runs WebRequest and Texture::Decode against a host on this machine, where the word given to Base
// picks how it answers. Most requests go through Fetch, which waits for the end, so a test reads
// error() and text() of a finished request. Limits and the local root are static state of
// WebRequest, so the fixture shortens the time-outs and sets the root before each test, then
// resets the limits and clears the root. The Resolve test at the end only compares strings and
// needs neither fixture nor host.
const std::string kRoot = std::string(BUSGAME_BINARY_DIR) + "/filehost";

class WebRequestTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WebRequest::ResetLimits();
    // Each kind has limits of its own, so both are shortened. The total time is what ends the slow
    // and silent cases of kFaults.
    for (auto kind : {WebRequest::Kind::Text, WebRequest::Kind::Picture}) {
      WebRequest::Limits(kind).connectTimeoutMs = 800;
      WebRequest::Limits(kind).totalTimeoutMs = 1200;
    }
    WebRequest::SetLocalRoot(kRoot);
  }
  void TearDown() override {
    WebRequest::ResetLimits();
    WebRequest::SetLocalRoot("");
  }
  // A failed request comes back like a good one, with the failure in error(), so the caller must
  // check that before relying on the text.
  static std::shared_ptr<WebRequest> Fetch(const std::string& url, WebRequest::Kind kind = WebRequest::Kind::Text) {
    auto r = WebRequest::Get(url, kind);
    r->Wait();
    EXPECT_TRUE(r->isDone());
    return r;
  }
  // Built with the fixture object, before SetUp, and destroyed after TearDown, so each test has a
  // host of its own.
  LocalHost host{kRoot};
};

TEST_F(WebRequestTest, GoodDocumentArrivesWhole) {
  auto r = Fetch(host.Base("ok") + "ads2018/allcomman.xml");
  EXPECT_EQ(r->error(), "");
  EXPECT_EQ(r->responseCode(), 200);
  EXPECT_NE(r->text().find("<GameData>"), std::string::npos);
}

TEST_F(WebRequestTest, RelativePictureAddressOfADocumentIsFetchedAndDecoded) {
  // Resolve only joins: the address becomes Quillon/categoryxml/../../pictures/menuad.png under
  // the base, and the two steps up lead to pictures/.
  std::string doc = host.Base("ok") + "Quillon/categoryxml/Driving.xml";
  auto r = Fetch(WebRequest::Resolve(doc, "../../pictures/menuad.png"), WebRequest::Kind::Picture);
  ASSERT_EQ(r->error(), "");
  std::string why;
  auto pic = engine::Texture::Decode(r->text(), "menuAd", 2048, &why);
  ASSERT_NE(pic, nullptr) << why;
  EXPECT_EQ(pic->width(), 900);
  EXPECT_EQ(pic->height(), 560);
}

// Every fault ends the request with an error: none hangs past its time-out or fills memory.
struct FaultCase {
  const char* name;
  // A function, not a string, because the address comes from the fixture's host, which does not
  // exist yet when this table is set up.
  std::string (*url)(const LocalHost&);
  WebRequest::Kind kind;
  const char* errorHas;  // a fragment of the error text
};

// Fragments such as "imed out" and "edirect" leave off the first letter, so they match with or
// without a capital. The two large pictures differ in what can be known early: one announces its
// length, while the chunked one has to be counted as it arrives.
const FaultCase kFaults[] = {
    {"missing", [](const LocalHost& h) { return h.Base("missing") + "ads2018/allcomman.xml"; }, WebRequest::Kind::Text, "404"},
    {"slow past the time-out", [](const LocalHost& h) { return h.Base("slow3000") + "ads2018/allcomman.xml"; },
     WebRequest::Kind::Text, "imed out"},
    {"accepts and never answers", [](const LocalHost& h) { return h.SilentBase() + "ads2018/allcomman.xml"; },
     WebRequest::Kind::Text, "imed out"},
    {"host down", [](const LocalHost& h) { return h.ClosedBase() + "ads2018/allcomman.xml"; }, WebRequest::Kind::Text,
     "onnect"},
    {"100 MB picture with its length", [](const LocalHost& h) { return h.Base("huge") + "pictures/menuad.png"; },
     WebRequest::Kind::Picture, "too large"},
    {"100 MB picture in chunks", [](const LocalHost& h) { return h.Base("hugechunked") + "pictures/menuad.png"; },
     WebRequest::Kind::Picture, "too large"},
    {"redirect loop", [](const LocalHost& h) { return h.Base("loop") + "ads2018/allcomman.xml"; }, WebRequest::Kind::Text,
     "edirect"},
};

TEST_F(WebRequestTest, EveryFaultEndsWithAnErrorAndNoBody) {
  for (const FaultCase& c : kFaults) {
    SCOPED_TRACE(c.name);
    auto r = Fetch(c.url(host), c.kind);
    EXPECT_NE(r->error().find(c.errorHas), std::string::npos) << r->error();
    // A body received in part before the fault must not be handed out either.
    EXPECT_TRUE(r->text().empty());
  }
}

// What counts is where a path ends, not whether it has ".." in it: the second case climbs two
// folders but lands in ads2018 under the root, so it is read, while the third climbs out and is
// refused.
TEST_F(WebRequestTest, OnlyHttpHttpsAndTheBundledFolderMayBeRead) {
  struct Case {
    std::string url;
    bool ok;
  } cases[] = {
      {"file://" + kRoot + "/ads2018/allcomman.xml", true},
      {"file://" + kRoot + "/Quillon/categoryxml/../../ads2018/allcomman.xml", true},
      {"file://" + kRoot + "/../CMakeCache.txt", false},  // outside the bundled folder
      {"file:///etc/passwd", false},
      {"ftp://127.0.0.1/x.xml", false},
      {"gopher://127.0.0.1/x", false},
      {"javascript:alert(1)", false},
      {"", false},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.url);
    auto r = Fetch(c.url);
    EXPECT_EQ(r->error().empty(), c.ok) << r->error();
  }
  // With the root cleared, even the file that the first case could read is refused.
  WebRequest::SetLocalRoot("");
  EXPECT_FALSE(Fetch("file://" + kRoot + "/ads2018/allcomman.xml")->error().empty());
}

TEST_F(WebRequestTest, RedirectsAreBoundedAndStayOnTheWeb) {
  auto toFile = Fetch(host.Base("tofile") + "x.xml");  // a web host may not send us to a local file
  EXPECT_FALSE(toFile->error().empty());
  EXPECT_TRUE(toFile->text().empty());
  // With no redirects allowed, the first one already ends the request.
  WebRequest::Limits(WebRequest::Kind::Text).maxRedirects = 0;
  EXPECT_FALSE(Fetch(host.Base("loop") + "x.xml")->error().empty());
}

TEST_F(WebRequestTest, PicturesOverTheSideLimitOrNotPicturesAreRefused) {
  std::string why;
  auto r = Fetch(host.Base("ok") + "pictures/menuad.png", WebRequest::Kind::Picture);
  // The picture is 900 by 560, so both sides exceed 512.
  EXPECT_EQ(engine::Texture::Decode(r->text(), "x", 512, &why), nullptr);
  EXPECT_NE(why.find("over the limit"), std::string::npos) << why;
  EXPECT_EQ(engine::Texture::Decode("<GameData/>", "x", 2048, &why), nullptr);
  EXPECT_EQ(engine::Texture::Decode("", "x", 2048, &why), nullptr);
  // A PNG header that claims a vast picture is refused before any decoding.
  static const char header[] = "\x89PNG\r\n\x1a\n\0\0\0\rIHDR\x7f\xff\xff\xff\x7f\xff\xff\xff\x08\x06\0\0\0";
  // The length is given because the header holds zero bytes: built from the bare pointer, the
  // string would end after the eight bytes of the signature.
  const std::string fake(header, sizeof header - 1);  // the signature and a whole IHDR chunk, no more
  EXPECT_EQ(engine::Texture::Decode(fake, "x", 2048, &why), nullptr);
}

TEST_F(WebRequestTest, PicturesAreDecodedOnFirstUseAndDamagedOnesAreRefused) {
  auto r = Fetch(host.Base("ok") + "pictures/menuad.png", WebRequest::Kind::Picture);
  ASSERT_EQ(r->error(), "");
  const std::string bytes = r->text();
  // Starts filled, so the check below shows that a successful Decode empties it.
  std::string why = "stale";
  auto pic = engine::Texture::Decode(bytes, "menuAd", 2048, &why);
  ASSERT_NE(pic, nullptr) << why;
  EXPECT_EQ(why, "");
  EXPECT_FALSE(pic->pixelsHeld());  // nothing decoded until something asks
  auto file = engine::Texture::LoadFile(kRoot + "/pictures/menuad.png");
  ASSERT_NE(file, nullptr);
  EXPECT_TRUE(pic->pixels() == file->pixels());
  // Let go once on the GPU, the pixels come back the same from the kept bytes.
  EXPECT_TRUE(pic->ReleasePixels());
  EXPECT_TRUE(pic->pixels() == file->pixels());

  // A download cut off anywhere after the header, or with one byte changed inside a chunk, is refused.
  for (size_t keep : {size_t{40}, bytes.size() / 2, bytes.size() - 1}) {
    // 40 bytes hold the signature and the header chunk (8 + 25 = 33) but no complete chunk after
    // them. The last case lacks a single byte.
    EXPECT_EQ(engine::Texture::Decode(bytes.substr(0, keep), "x", 2048, &why), nullptr) << keep;
    EXPECT_NE(why.find("damaged or cut off"), std::string::npos) << why;
  }
  for (size_t at : {size_t{20}, bytes.size() / 3, bytes.size() - 20}) {
    std::string changed = bytes;
    // The exclusive or flips one bit, so the byte surely differs. Byte 20 belongs to the height in
    // the header, so that case may be refused for its size instead, and the reason is not
    // compared.
    changed[at] = static_cast<char>(changed[at] ^ 0x10);
    EXPECT_EQ(engine::Texture::Decode(changed, "x", 2048, &why), nullptr) << at;
  }
}

TEST_F(WebRequestTest, AbandonedRequestIsAbortedPromptly) {
  // Dropping a request to a host that never answers does not wait for the time-out.
  WebRequest::Limits(WebRequest::Kind::Text).totalTimeoutMs = 60000;
  auto start = std::chrono::steady_clock::now();
  {
    auto r = WebRequest::Get(host.SilentBase() + "x.xml");
    // Gives the transfer time to start, so that the drop meets a request under way.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_LT(took, 10.0);  // the abort is seen at the transfer's next progress call (about a second)
  // Read straight after the scope closes: dropping the last pointer has to finish the request, not
  // leave it running behind.
  EXPECT_EQ(WebRequest::OpenCount(), 0);
}

// The reference replaces what follows the base's last slash; one starting with a slash keeps only
// scheme and host, and a full address replaces everything. Steps up stay in the result as written,
// and an empty reference stays empty instead of turning into the folder's address.
TEST(WebRequestResolve, RelativeAddressesTakeTheDocumentsFolder) {
  struct Case {
    const char* base;
    const char* ref;
    const char* want;
  } cases[] = {
      {"https://h.example/a/b/doc.xml", "pic.png", "https://h.example/a/b/pic.png"},
      {"https://h.example/a/b/doc.xml", "../p/pic.png", "https://h.example/a/b/../p/pic.png"},
      {"https://h.example/a/b/doc.xml", "/p/pic.png", "https://h.example/p/pic.png"},
      {"https://h.example/a/doc.xml", "https://other.example/x.png", "https://other.example/x.png"},
      {"file:///srv/host/a/doc.xml", "pic.png", "file:///srv/host/a/pic.png"},
      {"https://h.example/doc.xml", "", ""},
  };
  for (auto& c : cases) EXPECT_EQ(WebRequest::Resolve(c.base, c.ref), c.want) << c.base << " + " << c.ref;
}

}  // namespace

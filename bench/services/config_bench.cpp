// The configuration at start: reading and applying the common document, fetching a document and
// the menu picture from the bundled file host (a worker thread each), and decoding the picture.
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>

#include "engine/platform/WebRequest.h"
#include "engine/render/Texture.h"
#include "game/services/ConfigDocument.h"

using engine::WebRequest;

namespace {

const std::string kRoot = std::string(BUSGAME_BINARY_DIR) + "/filehost";

// Reads the whole file unchanged, in binary mode. A file that can't be opened gives an empty
// string, which shows as 0 in the `bytes` counter.
std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Receives the values from ApplyCommonDocument, which works on the caller's type; the member names
// have to match what it uses. SetInitialAdIndex does nothing, so it adds no cost.
struct Target {
  std::vector<int> RatingPopInLevels, SharingPopInLevels;
  int RateCoins = 0, ShareCoins = 0;
  std::vector<int> RotationAdsList, RotationVideoAdsList;
  void SetInitialAdIndex() {}
  std::string RateDesc, ShareDesc;
  float LcAdDelay = 0, LfAdDelay = 0, PreLfAdDelay = 0, LsAdDelay = 0, UpgradeAdDelay = 0;
  int AdDelay = 90;
  float LastAdShownTime = -90;
  std::string ShareUrl;
  std::vector<int> AdInPages{1, 0, 0, 4, 0, 6};
  std::vector<std::string> MgImgLinkList, MgLinkToList;
};

// The file is read once, outside the loop, so disk time isn't counted. Document and target are new
// in each pass, so building and freeing them is part of the figure.
void BM_ReadCommonDocument(benchmark::State& state) {
  std::string text = Read(kRoot + "/ads2018/allcomman.xml");
  for (auto _ : state) {
    pugi::xml_document doc;
    std::string why;
    game::config::ParseDocument(text, doc, why);
    Target t;
    benchmark::DoNotOptimize(game::config::ApplyCommonDocument(doc.child("GameData"), t));
  }
  state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_ReadCommonDocument)->Unit(benchmark::kMicrosecond);

// Starts one request per pass and blocks until it is done. The CPU column covers only the calling
// thread; the worker's share shows in the elapsed time.
void BM_FetchBundled(benchmark::State& state, const char* path, WebRequest::Kind kind) {
  WebRequest::SetLocalRoot(kRoot);
  for (auto _ : state) {
    auto r = WebRequest::Get("file://" + kRoot + path, kind);
    r->Wait();
    benchmark::DoNotOptimize(r->text().size());
  }
}
BENCHMARK_CAPTURE(BM_FetchBundled, document, "/ads2018/allcomman.xml", WebRequest::Kind::Text)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_FetchBundled, menu_picture, "/pictures/menuad.png", WebRequest::Kind::Picture)
    ->Unit(benchmark::kMicrosecond);

void BM_DecodeMenuPicture(benchmark::State& state) {
  std::string bytes = Read(kRoot + "/pictures/menuad.png");
  // The texture is a temporary, so each pass also pays for releasing it.
  for (auto _ : state) benchmark::DoNotOptimize(engine::Texture::Decode(bytes, "menuAd", 2048)->pixels().data());
  state.counters["bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_DecodeMenuPicture)->Unit(benchmark::kMicrosecond);

}  // namespace

// Defines main, so it must stay outside the unnamed namespace.
BENCHMARK_MAIN();

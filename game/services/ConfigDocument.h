#pragma once
// Reading the two remote configuration documents. Kept free of the engine (pugixml and the
// standard library only) so the fuzzer builds it on its own.
//
// The common document (root "GameData") is applied element by element in a fixed order; reading
// stops at the first element or attribute that is missing or malformed, and whatever was applied
// before stays. The target is any type with the services object's field names.
#include <pugixml.hpp>

#include <charconv>
#include <cstdint>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace game::config {

// Whole numbers: optional surrounding spaces, an optional sign, digits; nothing else.
inline bool ParseInt(std::string_view s, int& out) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return false;
  int v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || p != s.data() + s.size()) return false;
  out = v;
  return true;
}

// Decimal numbers with a decimal point ("0.5", "2"); no exponents' infinities, no NaN.
inline bool ParseFloat(std::string_view s, float& out) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return false;
  for (char c : s)
    if (!((c >= '0' && c <= '9') || c == '.' || c == '-')) return false;
  double v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || p != s.data() + s.size() || !std::isfinite(v) || std::fabs(v) > 1e9) return false;
  out = static_cast<float>(v);
  return true;
}

// A list of whole numbers joined by "_": `out` is cleared, then filled piece by piece; the first
// malformed piece (an empty one too) ends it with what was read so far. At most `maxCount` pieces
// are taken; `more` tells whether the list went on past them.
inline bool ParseIntList(std::string_view s, std::vector<int>& out, size_t maxCount = SIZE_MAX, bool* more = nullptr) {
  out.clear();
  if (more) *more = false;
  size_t start = 0;
  while (true) {
    size_t end = s.find('_', start);
    std::string_view piece = s.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (out.size() == maxCount) {
      if (more) *more = true;
      return true;
    }
    int v = 0;
    if (!ParseInt(piece, v)) return false;
    out.push_back(v);
    if (end == std::string_view::npos) return true;
    start = end + 1;
  }
}

// How far the common document was applied: "" when it was read to the end, else the element or
// attribute at which reading stopped ("Coins", "Coins@ShareCoins", ...).
struct CommonResult {
  std::string stoppedAt;
  bool complete() const { return stoppedAt.empty(); }
  bool hasMoreGames = false;
};

template <class Target>
CommonResult ApplyCommonDocument(const pugi::xml_node& root, Target& t) {
  CommonResult r;
  if (!root || std::strcmp(root.name(), "GameData") != 0) {
    r.stoppedAt = "GameData";
    return r;
  }
  auto attr = [&](const char* element, const char* name, pugi::xml_attribute& out) {
    pugi::xml_node e = root.child(element);
    if (!e) {
      r.stoppedAt = element;
      return false;
    }
    out = e.attribute(name);
    if (!out) {
      r.stoppedAt = std::string(element) + "@" + name;
      return false;
    }
    return true;
  };
  auto stop = [&](const char* element, const char* name) {
    r.stoppedAt = std::string(element) + "@" + name;
    return r;
  };
  pugi::xml_attribute a;
  // An attribute read by `parse` into `out`; false (reading ends) when missing or malformed.
  auto parsed = [&](const char* el, const char* name, auto& out, auto parse) {
    if (!attr(el, name, a)) return false;
    if (!parse(a.value(), out)) {
      stop(el, name);
      return false;
    }
    return true;
  };
  auto intList = [&](const char* el, const char* name, std::vector<int>& out) {
    return parsed(el, name, out, [](std::string_view v, std::vector<int>& o) { return ParseIntList(v, o); });
  };
  auto integer = [&](const char* el, const char* name, int& out) { return parsed(el, name, out, ParseInt); };
  auto decimal = [&](const char* el, const char* name, float& out) { return parsed(el, name, out, ParseFloat); };
  auto text = [&](const char* el, const char* name, std::string& out) {
    if (!attr(el, name, a)) return false;
    out = a.value();
    return true;
  };

  if (!intList("PopUpLvls", "RateInLvls", t.RatingPopInLevels)) return r;
  if (!intList("PopUpLvls", "ShareInLvls", t.SharingPopInLevels)) return r;
  if (!integer("Coins", "RateCoins", t.RateCoins)) return r;
  if (!integer("Coins", "ShareCoins", t.ShareCoins)) return r;
  if (!intList("AdType", "RotationType", t.RotationAdsList)) return r;
  if (!intList("AdType", "RotationRewardType", t.RotationVideoAdsList)) return r;
  t.SetInitialAdIndex();
  if (!text("Desc", "RateDesc", t.RateDesc)) return r;
  if (!text("Desc", "ShareDesc", t.ShareDesc)) return r;
  if (!decimal("Addelay", "lcaddelay", t.LcAdDelay)) return r;
  if (!decimal("Addelay", "lfaddelay", t.LfAdDelay)) return r;
  if (!decimal("Addelay", "prelfdelay", t.PreLfAdDelay)) return r;
  float upl = 0;
  if (!decimal("Addelay", "upldelay", upl)) return r;
  t.LsAdDelay = upl;
  t.UpgradeAdDelay = upl;
  int adDelay = 0;
  if (!integer("Addelay", "Addelay", adDelay)) return r;
  t.AdDelay = adDelay;
  t.LastAdShownTime = -static_cast<float>(adDelay);
  if (!text("shareLink", "urlFB", t.ShareUrl)) return r;

  // Page switches: value k to entry k, at most six; entries past the list keep their value.
  if (!attr("AdIn", "pages", a)) return r;
  {
    std::vector<int> pages;
    bool more = false;
    bool ok = ParseIntList(a.value(), pages, 6, &more);
    for (size_t k = 0; k < pages.size() && k < t.AdInPages.size(); ++k) t.AdInPages[k] = pages[k];
    if (!ok || more) return stop("AdIn", "pages");
  }

  pugi::xml_node mg = root.child("moregames");
  if (mg) {
    r.hasMoreGames = true;
    t.MgImgLinkList.clear();
    t.MgLinkToList.clear();
    for (int k = 1; k <= 10; ++k)
      if (pugi::xml_attribute p = mg.attribute(("mgImgLink" + std::to_string(k)).c_str())) t.MgImgLinkList.push_back(p.value());
    const int n = static_cast<int>(t.MgImgLinkList.size());
    for (int k = 1; k <= n; ++k)
      if (pugi::xml_attribute p = mg.attribute(("mgLinkto" + std::to_string(k)).c_str())) t.MgLinkToList.push_back(p.value());
  }
  return r;
}

// The category document's entry for a game: the element named by the package, else "common".
struct CategoryEntry {
  bool foundPackage = false;  // the package's own element (not "common")
  bool complete = false;      // all four attributes were there
  std::string mimg, linkto, MgLink, exitLink;
};

inline CategoryEntry ReadCategoryDocument(const pugi::xml_node& root, const char* package) {
  CategoryEntry e;
  if (!root || std::strcmp(root.name(), "games") != 0) return e;
  pugi::xml_node game = root.child(package);
  e.foundPackage = static_cast<bool>(game);
  if (!game) game = root.child("common");
  if (!game) return e;
  const char* names[] = {"mimg", "linkto", "MgLink", "exitLink"};
  std::string* fields[] = {&e.mimg, &e.linkto, &e.MgLink, &e.exitLink};
  for (int i = 0; i < 4; ++i) {
    pugi::xml_attribute a = game.attribute(names[i]);
    if (!a) return e;
    *fields[i] = a.value();
  }
  e.complete = true;
  return e;
}

// Documents larger than this are not read at all.
constexpr size_t kMaxDocumentBytes = 256 * 1024;

// Parses `text` into `doc`; false with pugixml's description in `error` when it is not well-formed.
inline bool ParseDocument(const std::string& text, pugi::xml_document& doc, std::string& error) {
  doc.reset();
  if (text.size() > kMaxDocumentBytes) {
    error = "document too large";
    return false;
  }
  pugi::xml_parse_result res = doc.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8);
  if (!res) {
    error = std::string(res.description()) + " at offset " + std::to_string(res.offset);
    doc.reset();
    return false;
  }
  return true;
}

}  // namespace game::config

// The configuration documents, read into a plain target with the services object's field names:
// how far each malformed document is applied.
#include <gtest/gtest.h>

#include <map>

#include "game/services/ConfigDocument.h"

namespace {

// Builds small XML documents as text, runs them through the parser and the apply step, and
// compares what lands in this plain struct with what should have landed. Its defaults differ from
// the values of the good document, so a field left alone can be told from one that was set. Doc
// supplies the good text and a case changes one element of it, Apply turns the text into a filled
// Target and a result, and ExpectReached turns the stage reached into expected fields. The number
// parsers and the category reader are called directly, without a Target.
struct Target {
  std::vector<int> RatingPopInLevels{99};
  std::vector<int> SharingPopInLevels{98};
  int RateCoins = -1, ShareCoins = -1;
  std::vector<int> RotationAdsList{1, 2, 3}, RotationVideoAdsList{1, 2, 3};
  int rotationResets = 0;
  // Only counts its calls, so the tests can require exactly one reset, made after both rotation
  // lists were read.
  void SetInitialAdIndex() { ++rotationResets; }
  std::string RateDesc = "scene rate", ShareDesc = "scene share";
  float LcAdDelay = -1, LfAdDelay = -1, PreLfAdDelay = -1, LsAdDelay = -1, UpgradeAdDelay = -1;
  int AdDelay = 90;
  float LastAdShownTime = -90;
  std::string ShareUrl = "scene link";
  // Zeros and page numbers are mixed so that a partly overwritten list shows which slots kept
  // their default.
  std::vector<int> AdInPages{1, 0, 0, 4, 0, 6};
  std::vector<std::string> MgImgLinkList{"old"}, MgLinkToList{"old"};
};

// A full, good document with one attribute replaced (or an element removed) by the case.
struct Doc {
  std::map<std::string, std::string> attrs = {
      {"PopUpLvls", R"(RateInLvls="3_7" ShareInLvls="5")"},
      {"Coins", R"(RateCoins="500" ShareCoins="300")"},
      {"AdType", R"(RotationType="2_1" RotationRewardType="3")"},
      {"Desc", R"(RateDesc="rate us" ShareDesc="share us")"},
      {"Addelay", R"(lcaddelay="0.5" lfaddelay="1.25" prelfdelay="2" upldelay="3.5" Addelay="60")"},
      {"shareLink", R"(urlFB="https://share.example/x")"},
      {"AdIn", R"(pages="1_2_3_4_5_6")"},
      {"moregames", R"(mgImgLink1="a.png" mgImgLink2="b.png" mgLinkto1="https://a" mgLinkto2="https://b")"},
  };
  std::string Text() const {
    std::string s = "<GameData>";
    // This list fixes the order of the elements; walking the map would give key order, with AdIn
    // first. An element erased from the map is simply left out of the text.
    for (const char* e : {"PopUpLvls", "Coins", "AdType", "Desc", "Addelay", "shareLink", "AdIn", "moregames"}) {
      auto it = attrs.find(e);
      if (it != attrs.end()) s += std::string("<") + e + " " + it->second + "/>";
    }
    return s + "</GameData>";
  }
};

// The parser's verdict is dropped on purpose: after a failed parse or with another root, child()
// yields a null node, and the apply step has to report that as incomplete by itself.
game::config::CommonResult Apply(const std::string& text, Target& t) {
  pugi::xml_document doc;
  std::string why;
  game::config::ParseDocument(text, doc, why);
  return game::config::ApplyCommonDocument(doc.child("GameData"), t);
}

TEST(CommonDocument, GoodDocumentSetsEveryField) {
  Target t;
  auto r = Apply(Doc{}.Text(), t);
  EXPECT_TRUE(r.complete()) << r.stoppedAt;
  EXPECT_EQ(t.RatingPopInLevels, (std::vector<int>{3, 7}));
  EXPECT_EQ(t.SharingPopInLevels, (std::vector<int>{5}));
  EXPECT_EQ(t.RateCoins, 500);
  EXPECT_EQ(t.ShareCoins, 300);
  EXPECT_EQ(t.RotationAdsList, (std::vector<int>{2, 1}));
  EXPECT_EQ(t.RotationVideoAdsList, (std::vector<int>{3}));
  EXPECT_EQ(t.rotationResets, 1);
  EXPECT_EQ(t.RateDesc, "rate us");
  EXPECT_EQ(t.ShareDesc, "share us");
  EXPECT_FLOAT_EQ(t.LcAdDelay, 0.5f);
  EXPECT_FLOAT_EQ(t.LfAdDelay, 1.25f);
  EXPECT_FLOAT_EQ(t.PreLfAdDelay, 2.f);
  // The document has a single upldelay, and its value fills two fields: 3.5 goes to LsAdDelay and
  // to UpgradeAdDelay.
  EXPECT_FLOAT_EQ(t.LsAdDelay, 3.5f);
  EXPECT_FLOAT_EQ(t.UpgradeAdDelay, 3.5f);
  EXPECT_EQ(t.AdDelay, 60);
  // The last-shown time becomes the negated gap, so Addelay 60 gives -60, just as the default gap
  // of 90 goes with -90.
  EXPECT_FLOAT_EQ(t.LastAdShownTime, -60.f);
  EXPECT_EQ(t.ShareUrl, "https://share.example/x");
  EXPECT_EQ(t.AdInPages, (std::vector<int>{1, 2, 3, 4, 5, 6}));
  EXPECT_TRUE(r.hasMoreGames);
  EXPECT_EQ(t.MgImgLinkList, (std::vector<std::string>{"a.png", "b.png"}));
  EXPECT_EQ(t.MgLinkToList, (std::vector<std::string>{"https://a", "https://b"}));
}

// Where reading stops decides what is applied: everything before stays, nothing after.
enum Stage { kNothing, kRateLevels, kShareLevels, kRateCoins, kShareCoins, kRotation, kVideoRotation, kDescs,
             // ExpectReached compares these values with >=, so their order must be the reading
             // order; a new stage belongs at the place where its element is read.
             kDelays, kShareUrl, kPages, kAll };

struct MalformedCase {
  const char* name;
  const char* element;  // the element changed
  const char* attrs;    // its new attributes; nullptr removes the element
  Stage reached;        // the last stage applied in full
  // The element's name alone when the element is missing, element@attribute when an attribute is
  // missing or malformed, and empty when reading got to the end.
  const char* stoppedAt;
};

// A case replaces the whole attribute text of its element, so the good attributes have to be
// repeated beside the bad one. A number too large for an int counts as malformed: 99999999999
// stops at RateCoins with the share levels already applied. Seven page switches still reach
// kPages, because six slots are filled before the seventh piece stops the reading.
const MalformedCase kMalformed[] = {
    {"no pop-up levels", "PopUpLvls", nullptr, kNothing, "PopUpLvls"},
    {"rate levels missing", "PopUpLvls", R"(ShareInLvls="5")", kNothing, "PopUpLvls@RateInLvls"},
    {"empty piece in the rate levels", "PopUpLvls", R"(RateInLvls="3__7" ShareInLvls="5")", kNothing, "PopUpLvls@RateInLvls"},
    {"empty rate levels", "PopUpLvls", R"(RateInLvls="" ShareInLvls="5")", kNothing, "PopUpLvls@RateInLvls"},
    {"letters in the share levels", "PopUpLvls", R"(RateInLvls="3_7" ShareInLvls="5x")", kRateLevels, "PopUpLvls@ShareInLvls"},
    {"no coins", "Coins", nullptr, kShareLevels, "Coins"},
    {"share coins malformed", "Coins", R"(RateCoins="500" ShareCoins="3.5")", kRateCoins, "Coins@ShareCoins"},
    {"rate coins overflow", "Coins", R"(RateCoins="99999999999" ShareCoins="1")", kShareLevels, "Coins@RateCoins"},
    {"empty rotation", "AdType", R"(RotationType="" RotationRewardType="3")", kShareCoins, "AdType@RotationType"},
    {"no video rotation", "AdType", R"(RotationType="2_1")", kRotation, "AdType@RotationRewardType"},
    {"no texts", "Desc", nullptr, kVideoRotation, "Desc"},
    {"comma in a delay", "Addelay", R"(lcaddelay="0,5" lfaddelay="1" prelfdelay="2" upldelay="3" Addelay="60")", kDescs,
     "Addelay@lcaddelay"},
    {"infinite delay", "Addelay", R"(lcaddelay="inf" lfaddelay="1" prelfdelay="2" upldelay="3" Addelay="60")", kDescs,
     "Addelay@lcaddelay"},
    {"decimal ad gap", "Addelay", R"(lcaddelay="0.5" lfaddelay="1.25" prelfdelay="2" upldelay="3.5" Addelay="60.5")", kDescs,
     "Addelay@Addelay"},
    {"no share link", "shareLink", nullptr, kDelays, "shareLink"},
    {"no page switches", "AdIn", nullptr, kShareUrl, "AdIn"},
    {"seven page switches", "AdIn", R"(pages="1_2_3_4_5_6_7")", kPages, "AdIn@pages"},
    {"no more games", "moregames", nullptr, kAll, ""},
};

// `faulted`: the list attribute at which reading stopped; it was cleared and holds what was read
// before the bad piece (checked on its own below), so it is not compared here.
void ExpectReached(const Target& t, Stage s, const std::string& faulted = "") {
  // Untouched fields are compared with a fresh Target, so the defaults are written down in one
  // place.
  Target d;  // defaults
  using V = std::vector<int>;
  if (faulted != "PopUpLvls@RateInLvls") {
    EXPECT_EQ(t.RatingPopInLevels, (s >= kRateLevels ? V{3, 7} : d.RatingPopInLevels));
  }
  if (faulted != "PopUpLvls@ShareInLvls") {
    EXPECT_EQ(t.SharingPopInLevels, (s >= kShareLevels ? V{5} : d.SharingPopInLevels));
  }
  EXPECT_EQ(t.RateCoins, (s >= kRateCoins ? 500 : d.RateCoins));
  EXPECT_EQ(t.ShareCoins, (s >= kShareCoins ? 300 : d.ShareCoins));
  EXPECT_EQ(t.RotationVideoAdsList, (s >= kVideoRotation ? V{3} : d.RotationVideoAdsList));
  // The reset waits for the second list: with RotationRewardType missing, the first list has been
  // read but the count must still be 0.
  EXPECT_EQ(t.rotationResets, (s >= kVideoRotation ? 1 : 0));
  EXPECT_EQ(t.ShareDesc, (s >= kDescs ? "share us" : d.ShareDesc));
  EXPECT_EQ(t.AdDelay, (s >= kDelays ? 60 : d.AdDelay));
  EXPECT_EQ(t.ShareUrl, (s >= kShareUrl ? "https://share.example/x" : d.ShareUrl));
  EXPECT_EQ(t.AdInPages, (s >= kPages ? V{1, 2, 3, 4, 5, 6} : d.AdInPages));
  using S = std::vector<std::string>;
  EXPECT_EQ(t.MgImgLinkList, (s >= kAll ? S{"a.png", "b.png"} : d.MgImgLinkList));
}

TEST(CommonDocument, MalformedDocumentsApplyWhatCameBeforeTheFault) {
  for (const MalformedCase& c : kMalformed) {
    SCOPED_TRACE(c.name);
    Doc doc;
    if (c.attrs)
      doc.attrs[c.element] = c.attrs;
    else
      doc.attrs.erase(c.element);
    Target t;
    auto r = Apply(doc.Text(), t);
    EXPECT_EQ(r.stoppedAt, c.stoppedAt);
    // A missing moregames element counts as complete, yet such a document has no a.png and b.png
    // to put in the list, which kAll would demand. So this case is checked by its stoppedAt alone.
    if (std::string(c.element) != "moregames") ExpectReached(t, c.reached, c.stoppedAt);
  }
}

TEST(CommonDocument, ListsAreClearedFirstSoAnEmptyRotationStaysEmpty) {
  Doc doc;
  doc.attrs["AdType"] = R"(RotationType="" RotationRewardType="3")";
  Target t;
  Apply(doc.Text(), t);
  EXPECT_TRUE(t.RotationAdsList.empty());
  // The document still carries the empty rotation from above, but the pop-up levels are read
  // earlier, so this run stops at the x and does not get that far.
  doc.attrs["PopUpLvls"] = R"(RateInLvls="4_x_9" ShareInLvls="5")";
  Target u;
  Apply(doc.Text(), u);
  EXPECT_EQ(u.RatingPopInLevels, (std::vector<int>{4}));  // read up to the bad piece
}

TEST(CommonDocument, ShortPageListKeepsTheRestAndLongOneStopsBeforeMoreGames) {
  Doc doc;
  doc.attrs["AdIn"] = R"(pages="1_2")";
  Target t;
  EXPECT_TRUE(Apply(doc.Text(), t).complete());
  // Unlike the level lists, this one is overwritten slot by slot and not cleared: 1 and 2 replace
  // the first two entries, and 0, 4, 0, 6 remain from the defaults.
  EXPECT_EQ(t.AdInPages, (std::vector<int>{1, 2, 0, 4, 0, 6}));
  doc.attrs["AdIn"] = R"(pages="0_0_0_0_0_0_0")";
  Target u;
  auto r = Apply(doc.Text(), u);
  EXPECT_EQ(u.AdInPages, (std::vector<int>{0, 0, 0, 0, 0, 0}));
  EXPECT_FALSE(r.hasMoreGames);
  EXPECT_EQ(u.MgImgLinkList, (std::vector<std::string>{"old"}));
}

TEST(CommonDocument, MoreGamesTakesPresentPicturesInOrderAndAsManyLinks) {
  Doc doc;
  // The attributes are out of order and number 2 is missing among the pictures. Pictures are taken
  // by rising number, while links are taken by count from 1, so with two pictures found c.png ends
  // up beside the second link, not the third.
  doc.attrs["moregames"] =
      R"(mgImgLink3="c.png" mgImgLink1="a.png" mgImgLink11="k.png" mgLinkto1="https://a" mgLinkto2="https://b" mgLinkto3="https://c")";
  Target t;
  Apply(doc.Text(), t);
  EXPECT_EQ(t.MgImgLinkList, (std::vector<std::string>{"a.png", "c.png"}));  // 1 and 3; 11 is past ten
  EXPECT_EQ(t.MgLinkToList, (std::vector<std::string>{"https://a", "https://b"}));  // as many as pictures
}

TEST(CommonDocument, NotWellFormedOrWrongRootAppliesNothing) {
  // The last text does have the right root, but it holds just an entity reference and no
  // PopUpLvls, so it stops at the first element.
  const char* texts[] = {"", "<GameData><PopUpLvls RateInLvls=\"3\"", "not xml at all", "<games/>",
                         "<?xml version=\"1.0\"?><!DOCTYPE x [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><GameData>&e;</GameData>"};
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    Target t;
    auto r = Apply(text, t);
    EXPECT_FALSE(r.complete());
    // No faulted attribute is passed, so the level lists are compared too: they must still hold 99
    // and 98, which means nothing was cleared.
    ExpectReached(t, kNothing);
  }
  std::string why;
  pugi::xml_document doc;
  // One byte over the limit. The reason is checked as well, because a text of blanks has no root
  // element and would be refused for that alone.
  EXPECT_FALSE(game::config::ParseDocument(std::string(game::config::kMaxDocumentBytes + 1, ' '), doc, why));
  EXPECT_EQ(why, "document too large");
}

TEST(CommonDocument, NumbersAcceptSurroundingSpacesAndNothingElse) {
  struct Case {
    const char* text;
    bool ok;
    int value;
  } ints[] = {{"5", true, 5}, {" 12 ", true, 12}, {"-3", true, -3}, {"+4", true, 4}, {"", false, 0}, {" ", false, 0},
              {"1 2", false, 0}, {"0x10", false, 0}, {"2147483648", false, 0}, {"7_", false, 0}};
  for (auto& c : ints) {
    int v = 0;
    EXPECT_EQ(game::config::ParseInt(c.text, v), c.ok) << c.text;
    // The value is compared on success only; what a refused text leaves in v is not laid down
    // here.
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
  float f = 0;
  EXPECT_TRUE(game::config::ParseFloat("0.25", f));
  EXPECT_FLOAT_EQ(f, 0.25f);
  // The C library's strtof would accept 1e3 and nan, and would read 1,5 as 1 and stop at the
  // comma. ParseFloat has to refuse the whole text in each of these cases.
  for (const char* bad : {"1e3", "nan", "1.2.3", ".", "-", "1,5", "1e999"}) EXPECT_FALSE(game::config::ParseFloat(bad, f)) << bad;
}

TEST(CategoryDocument, ChoosesThePackageOrCommonAndNeedsAllFourAddresses) {
  auto read = [](const std::string& text) {
    pugi::xml_document doc;
    std::string why;
    game::config::ParseDocument(text, doc, why);
    // The document is destroyed when the lambda returns, so the result must carry its own copies
    // of the texts.
    return game::config::ReadCategoryDocument(doc.child("games"), "com.quillon.coachvale");
  };
  // The common element stands first here and the package's own element still wins, so position
  // does not decide.
  auto own = read(R"(<games><common mimg="c.png" linkto="lc" MgLink="mc" exitLink="ec"/>)"
                  R"(<com.quillon.coachvale mimg="p.png" linkto="lp" MgLink="mp" exitLink="ep"/></games>)");
  EXPECT_TRUE(own.foundPackage);
  EXPECT_TRUE(own.complete);
  EXPECT_EQ(own.mimg, "p.png");
  EXPECT_EQ(own.exitLink, "ep");
  // Another package's element is passed over. The empty mimg still counts as present: completeness
  // asks for the four attributes, not for text in them.
  auto common = read(R"(<games><com.other mimg="o.png" linkto="" MgLink="" exitLink=""/>)"
                     R"(<common mimg="" linkto="lc" MgLink="mc" exitLink="ec"/></games>)");
  EXPECT_FALSE(common.foundPackage);
  EXPECT_TRUE(common.complete);
  EXPECT_EQ(common.mimg, "");  // no menu picture to fetch
  EXPECT_EQ(common.MgLink, "mc");
  EXPECT_FALSE(read(R"(<games><com.other mimg="o.png"/></games>)").complete);       // neither element
  EXPECT_FALSE(read(R"(<games><common mimg="c.png" linkto="l"/></games>)").complete);  // addresses missing
  EXPECT_FALSE(read("<GameData/>").complete);
}

}  // namespace

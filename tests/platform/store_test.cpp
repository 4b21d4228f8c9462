// The save file: round trips, types, commits, broken files, kills, JSON dump, the facade.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <regex>
#include <string>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "engine/core/Log.h"
#include "engine/platform/PersistentStore.h"
#include "engine/platform/PlayerPrefs.h"

namespace fs = std::filesystem;
using engine::Log;
using engine::PersistentStore;
using engine::PlayerPrefs;

namespace {

// Exercises a key-value save store kept in an SQLite file, and the static facade in front of it.
// Each StoreTest case gets a fresh temporary folder. Tests write through the store, then look at
// the result from outside: by reopening it, through a separate SQLite connection, by reading raw
// file and journal bytes, or by counting log lines. The order of open, commit and close matters
// throughout, because changes live in memory until a commit or close, and an open store keeps a
// second one off the same file. Some cases change process-wide state such as environment
// variables, file size limits or signal handling, and must restore it.
std::string ReadBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Replaces the whole file. The stream closes on return, so the bytes are there for whoever opens
// the path next.
void WriteBytes(const fs::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A plain SQLite connection, to look at the file the way another program would.
struct Raw {
  sqlite3* db = nullptr;
  // The create flag lets the helpers that build foreign databases start from a path where nothing
  // exists yet.
  explicit Raw(const std::string& path) {
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
      ADD_FAILURE() << "raw open failed: " << sqlite3_errmsg(db);
  }
  // SQLite usually hands out a handle even when opening fails, and it has to be closed too;
  // closing null does nothing.
  ~Raw() { sqlite3_close(db); }
  // A failing statement marks the test as failed and returns false, so callers that can't go on
  // wrap it in an ASSERT. The message belongs to SQLite and is released with its own free.
  bool Exec(const std::string& sql) {
    char* err = nullptr;
    int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
      ADD_FAILURE() << "raw exec failed: " << sql << ": " << (err ? err : "?");
      sqlite3_free(err);
    }
    return rc == SQLITE_OK;
  }
  // First column of the first row as text, or nullopt when there is no row.
  std::optional<std::string> Text(const std::string& sql) {
    sqlite3_stmt* s = nullptr;
    std::optional<std::string> out;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) {
      ADD_FAILURE() << "raw prepare failed: " << sql << ": " << sqlite3_errmsg(db);
      return out;
    }
    if (sqlite3_step(s) == SQLITE_ROW) {
      const unsigned char* t = sqlite3_column_text(s, 0);
      // The text is fetched before its byte count so that the count refers to the UTF-8 form, and
      // the count keeps any embedded NUL. An SQL NULL becomes an empty string, which stays
      // distinct from nullopt for no row.
      out = std::string(t ? reinterpret_cast<const char*>(t) : "", static_cast<size_t>(sqlite3_column_bytes(s, 0)));
    }
    sqlite3_finalize(s);
    return out;
  }
  // The condition is pasted into the query, so "1" counts every row. A failed query gives -1,
  // which no real count can equal.
  long long Count(const std::string& where) {
    auto t = Text("SELECT count(*) FROM prefs WHERE " + where);
    return t ? std::stoll(*t) : -1;
  }
};

// Reads four bytes, highest first: 00 00 10 00 gives 4096. The cast to an unsigned byte comes
// first, because a negative char would otherwise spread its sign over the upper bits. The caller
// must make sure that at + 3 is inside the string.
std::uint32_t Be32(const std::string& b, size_t at) {
  return (std::uint32_t(std::uint8_t(b[at])) << 24) | (std::uint32_t(std::uint8_t(b[at + 1])) << 16) |
         (std::uint32_t(std::uint8_t(b[at + 2])) << 8) | std::uint32_t(std::uint8_t(b[at + 3]));
}

// Number of committed transactions in a WAL file: frames of the current generation (same salts
// as the header) whose "database size after commit" field is set.
int WalCommits(const fs::path& wal) {
  const std::string b = ReadBytes(wal);
  // A WAL file starts with a 32-byte header. A missing file reads as empty and so counts as no
  // commits.
  if (b.size() < 32) return 0;
  const std::uint32_t pageSize = Be32(b, 8), salt1 = Be32(b, 16), salt2 = Be32(b, 20);
  int commits = 0;
  // Each frame is a 24-byte header and one page, so with 4096-byte pages the frames start at 32,
  // 4152 and 8272. A frame cut off at the end of the file is not counted.
  for (size_t at = 32; at + 24 + pageSize <= b.size(); at += 24 + pageSize) {
    // SQLite reuses the file from the start after a checkpoint, so older frames can follow the
    // current ones. Their salts differ, and the count ends there.
    if (Be32(b, at + 8) != salt1 || Be32(b, at + 12) != salt2) break;
    if (Be32(b, at + 4) != 0) ++commits;
  }
  return commits;
}

class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::SetEcho(false);
    // The log is shared by the whole process, so LogLinesWith would otherwise count lines from
    // earlier tests.
    Log::Clear();
    char tmpl[] = "/tmp/busgame-store-XXXXXX";
    // The call fills in the X's in place, which is why the template is a writable array.
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    path = (dir / "save.sqlite").string();
  }
  void TearDown() override {
    // A test may have pointed the facade at a store of its own that is gone by now, so it is
    // detached before anything else can use it.
    PlayerPrefs::Use(nullptr);
    std::error_code ec;
    // The error-code form keeps a failed cleanup from throwing out of the teardown.
    fs::remove_all(dir, ec);
  }
  // Lists the save files that were moved aside. Directory order is unspecified, so the result is
  // sorted to give tests a stable sequence.
  std::vector<fs::path> BrokenFiles() const {
    std::vector<fs::path> out;
    for (auto& e : fs::directory_iterator(dir)) {
      const std::string name = e.path().filename().string();
      if (name.find(".broken-") == std::string::npos) continue;
      // Journal companions carry the same marker in their names; counting them would make one
      // broken save look like several.
      if (name.ends_with("-wal") || name.ends_with("-shm") || name.ends_with("-journal")) continue;
      out.push_back(e.path());
    }
    std::sort(out.begin(), out.end());
    return out;
  }
  int LogLinesWith(const std::string& fragment) const {
    int n = 0;
    // Adds one for each line that contains the fragment, however often it occurs within that line.
    for (auto& l : Log::Lines()) n += l.find(fragment) != std::string::npos;
    return n;
  }
  fs::path dir;
  std::string path;
};

// ---------------------------------------------------------------------------------------------
// Values and types

struct Sample {
  std::string key;
  PersistentStore::Value value;
};

// Shared by the restart, ordering and JSON tests, with the limits of int and float and keys that
// differ only in case. Strings are built as std::string so that they land in the string
// alternative, and the one with a NUL gives its length because a plain literal would end at it.
const std::vector<Sample>& Samples() {
  static const std::vector<Sample> samples = {
      {"Total_Coins", 1250},
      {"total_coins", -7},  // keys are case-sensitive
      {"zero", 0},
      {"int_max", INT_MAX},
      {"int_min", INT_MIN},
      {"whole_float", 3.0f},  // must stay a float
      {"neg_float", -0.375f},
      {"tiny_float", 1.17549435e-38f},
      {"huge_float", 3.4028235e38f},
      {"odd_float", 0.1f},
      {"empty_string", std::string()},
      {"text", std::string("Bus 7 \"Yellow\" \\ route\n\ttwo")},
      {"utf8", std::string("Größe ✓ 日本")},
      {"with_nul", std::string("a\0b", 3)},
      {"", std::string("empty key")},
  };
  return samples;
}

// Picks the setter from the type the variant holds, so tests can be driven by tables of mixed
// values.
void Put(PersistentStore& s, const std::string& key, const PersistentStore::Value& v) {
  if (auto* i = std::get_if<int>(&v)) s.SetInt(key, *i);
  else if (auto* f = std::get_if<float>(&v)) s.SetFloat(key, *f);
  else s.SetString(key, std::get<std::string>(v));
}

// Reads `key` back through the getter of `v`'s type and checks the other two give defaults.
void ExpectHolds(const PersistentStore& s, const std::string& key, const PersistentStore::Value& v) {
  SCOPED_TRACE("key '" + key + "'");
  // An ASSERT in a helper leaves only the helper; the calling test goes on with its next key.
  ASSERT_TRUE(s.HasKey(key));
  if (auto* i = std::get_if<int>(&v)) {
    // The default has to differ from the stored value, or a missing key would look like a hit: for
    // a stored 11 it is 12.
    EXPECT_EQ(s.GetInt(key, *i == 11 ? 12 : 11), *i);
    EXPECT_EQ(s.GetFloat(key, 99.5f), 99.5f);
    EXPECT_EQ(s.GetString(key, "dflt"), "dflt");
  } else if (auto* f = std::get_if<float>(&v)) {
    const float got = s.GetFloat(key, -1234.5f);
    // Comparing the bytes is stricter than ==, which would accept -0 for 0.
    EXPECT_EQ(std::memcmp(f, &got, sizeof(float)), 0) << got << " vs " << *f;
    EXPECT_EQ(s.GetInt(key, 77), 77);
    EXPECT_EQ(s.GetString(key, "dflt"), "dflt");
  } else {
    EXPECT_EQ(s.GetString(key, "not this"), std::get<std::string>(v));
    EXPECT_EQ(s.GetInt(key, 77), 77);
    EXPECT_EQ(s.GetFloat(key, 99.5f), 99.5f);
  }
}

TEST_F(StoreTest, EveryTypeSurvivesARestart) {
  {
    PersistentStore s;
    ASSERT_TRUE(s.Open(path));
    for (auto& [k, v] : Samples()) Put(s, k, v);
    s.Commit();
    s.Close();
  }
  PersistentStore s;
  ASSERT_TRUE(s.Open(path));
  // The size check catches keys that were merged or added on the way, such as the two spellings of
  // total_coins.
  EXPECT_EQ(s.All().size(), Samples().size());
  for (auto& [k, v] : Samples()) ExpectHolds(s, k, v);
  EXPECT_TRUE(BrokenFiles().empty());
}

TEST_F(StoreTest, CloseCommitsPendingChanges) {
  {
    PersistentStore s;
    ASSERT_TRUE(s.Open(path));
    s.SetInt("Level_Unlocked", 4);
    s.SetFloat("Music_Volume", 0.25f);
    s.Close();  // no explicit Commit
  }
  PersistentStore s;
  ASSERT_TRUE(s.Open(path));
  EXPECT_EQ(s.GetInt("Level_Unlocked"), 4);
  EXPECT_EQ(s.GetFloat("Music_Volume"), 0.25f);
}

// The first store is left without Commit or Close, so this also relies on its destructor writing
// the changes. SQLite stores a bound NaN as NULL, so the number column alone can't bring it back
// as a float.
TEST_F(StoreTest, NanFloatStaysAFloat) {
  {
    PersistentStore s;
    ASSERT_TRUE(s.Open(path));
    s.SetFloat("nan", std::numeric_limits<float>::quiet_NaN());
    s.SetFloat("inf", -std::numeric_limits<float>::infinity());
  }
  PersistentStore s;
  ASSERT_TRUE(s.Open(path));
  // NaN is unequal to itself, so it needs isnan rather than an equality check.
  EXPECT_TRUE(std::isnan(s.GetFloat("nan", 1.f)));
  EXPECT_EQ(s.GetInt("nan", 5), 5);
  EXPECT_EQ(s.GetFloat("inf", 1.f), -std::numeric_limits<float>::infinity());
}

TEST_F(StoreTest, TypeMismatchReadsTheDefault) {
  // Each stored value is read through all three getters; only the matching one sees the value.
  const std::vector<PersistentStore::Value> cases = {
      42, 0, 7.5f, 0.f, 3.0f, std::string("12"), std::string("3.5"), std::string(""),
  };
  PersistentStore s;
  ASSERT_TRUE(s.Open(path));
  for (size_t i = 0; i < cases.size(); ++i) Put(s, "k" + std::to_string(i), cases[i]);
  // This pass reads from memory; the one after reopening repeats it on values loaded from the
  // file, where a type could have been lost.
  for (size_t i = 0; i < cases.size(); ++i) ExpectHolds(s, "k" + std::to_string(i), cases[i]);
  s.Close();
  ASSERT_TRUE(s.Open(path));
  for (size_t i = 0; i < cases.size(); ++i) ExpectHolds(s, "k" + std::to_string(i), cases[i]);
}

TEST_F(StoreTest, SettingAnotherTypeReplacesTheType) {
  // Each step overwrites the same key with a new type; after each, the store (before and after a
  // restart) must hold exactly the last value.
  const std::vector<PersistentStore::Value> steps = {5, std::string("five"), 5.0f, 6, 6.5f, std::string("x")};
  PersistentStore s;
  ASSERT_TRUE(s.Open(path));
  for (auto& v : steps) {
    Put(s, "Selected_Bus", v);
    ExpectHolds(s, "Selected_Bus", v);
    s.Close();
    ASSERT_TRUE(s.Open(path));
    ExpectHolds(s, "Selected_Bus", v);
    // A change of type must replace the entry, not add a second one under the same key.
    EXPECT_EQ(s.All().size(), 1u);
  }
}

TEST_F(StoreTest, HasKey) {
  PersistentStore s;
  ASSERT_TRUE(s.Open(path));
  EXPECT_FALSE(s.HasKey("Coins"));
  EXPECT_EQ(s.GetInt("Coins", 9), 9);  // reading does not create
  EXPECT_FALSE(s.HasKey("Coins"));
  // Zero and the empty string equal the usual defaults, so only HasKey can tell that they were
  // stored.
  s.SetInt("Coins", 0);
  s.SetFloat("Speed", 0.f);
  s.SetString("Name", "");
  for (const char* k : {"Coins", "Speed", "Name"}) EXPECT_TRUE(s.HasKey(k)) << k;
  // Near misses in case, a trailing space, a longer name and the empty key must not match.
  for (const char* k : {"coins", "COINS", "Coins ", "Name2", ""}) EXPECT_FALSE(s.HasKey(k)) << k;
  s.Close();
  EXPECT_FALSE(s.HasKey("Coins"));  // a closed store is empty
  ASSERT_TRUE(s.Open(path));
  for (const char* k : {"Coins", "Speed", "Name"}) EXPECT_TRUE(s.HasKey(k)) << k;
  EXPECT_FALSE(s.HasKey("coins"));
}

TEST_F(StoreTest, AllIsSortedByKeyWithTypes) {
  PersistentStore s;
  ASSERT_TRUE(s.Open(path));
  std::vector<Sample> shuffled = Samples();
  // The fixed seed keeps the insertion order the same from run to run, while still differing from
  // the sorted order that All must return.
  std::mt19937 rng(7);
  std::shuffle(shuffled.begin(), shuffled.end(), rng);
  for (auto& [k, v] : shuffled) Put(s, k, v);
  auto all = s.All();
  ASSERT_EQ(all.size(), Samples().size());
  // Strictly less, so this rules out duplicate keys as well as a wrong order.
  for (size_t i = 1; i < all.size(); ++i) EXPECT_LT(all[i - 1].key, all[i].key);
  for (auto& e : all) {
    auto it = std::find_if(Samples().begin(), Samples().end(), [&](const Sample& x) { return x.key == e.key; });
    ASSERT_NE(it, Samples().end()) << e.key;
    // The index is the type held by the variant. Checking it apart from the value makes a type
    // mix-up visible in the failure message.
    EXPECT_EQ(e.value.index(), it->value.index()) << e.key;
    EXPECT_TRUE(e.value == it->value) << e.key;
  }
}

// ---------------------------------------------------------------------------------------------
// Memory first, file on commit

TEST_F(StoreTest, WritesAreVisibleAtOnceButReachTheFileOnlyOnCommit) {
  PersistentStore s;
  ASSERT_TRUE(s.Open(path));
  s.SetInt("Total_Coins", 300);
  s.SetString("Player_Name", "Ana");
  s.SetFloat("Best_Time", 41.5f);
  EXPECT_EQ(s.GetInt("Total_Coins"), 300);
  EXPECT_EQ(s.GetString("Player_Name"), "Ana");
  EXPECT_EQ(s.GetFloat("Best_Time"), 41.5f);
  EXPECT_EQ(s.PendingCount(), 3u);
  {
    Raw raw(path);
    // A count of 0 rather than -1 shows that Open has already created the table while the rows are
    // still held back.
    EXPECT_EQ(raw.Count("1"), 0);
  }
  s.Commit();
  EXPECT_EQ(s.PendingCount(), 0u);
  Raw raw(path);
  EXPECT_EQ(raw.Count("1"), 3);
  EXPECT_EQ(raw.Text("SELECT ival FROM prefs WHERE key='Total_Coins'"), "300");
  EXPECT_EQ(raw.Text("SELECT sval FROM prefs WHERE key='Player_Name'"), "Ana");
  // The facade of types is gone here: SQLite itself converts the REAL column to text, and 41.5 is
  // exact in binary, so the text is stable.
  EXPECT_EQ(raw.Text("SELECT fval FROM prefs WHERE key='Best_Time'"), "41.5");
}

TEST_F(StoreTest, CommitIsOneTransactionAndANoOpWhenNothingChanged) {
  PersistentStore s;
  ASSERT_TRUE(s.Open(path));
  const fs::path wal = path + "-wal";
  // Opening a new save may commit its own setup, so the test counts from here instead of from
  // zero.
  const int before = WalCommits(wal);
  for (int i = 0; i < 300; ++i) s.SetInt("key" + std::to_string(i), i);
  s.SetString("long", std::string(20000, 'q'));  // spans several pages
  s.Commit();
  // The batch fills many frames, but only the last frame of a transaction carries the commit mark.
  // One more mark therefore means that the 301 keys went in together.
  EXPECT_EQ(WalCommits(wal), before + 1);
  {
    Raw raw(path);
    EXPECT_EQ(raw.Count("1"), 301);
  }

  // Comparing the whole journal is stricter than counting commits: an empty or repeated write
  // would change its bytes as well.
  const std::string walBytes = ReadBytes(wal);
  s.Commit();                 // nothing changed
  s.SetInt("key5", 5);        // same value again: nothing changed either
  s.SetString("long", std::string(20000, 'q'));
  EXPECT_EQ(s.PendingCount(), 0u);
  s.Commit();
  EXPECT_EQ(ReadBytes(wal), walBytes);

  s.SetInt("key5", 50);
  s.SetInt("key6", 60);
  s.Commit();
  // Two changed keys with one Commit add one transaction, not two.
  EXPECT_EQ(WalCommits(wal), before + 2);
}

TEST_F(StoreTest, CommitWritesOnlyTheChangedKeys) {
  PersistentStore s;
  ASSERT_TRUE(s.Open(path));
  s.SetInt("a", 1);
  s.SetInt("b", 2);
  s.Commit();
  {
    Raw raw(path);
    // Changes the row behind the store's back as a marker. The store still has 1 in memory, so a
    // commit that rewrote every key would put the 1 back over the 99.
    ASSERT_TRUE(raw.Exec("UPDATE prefs SET ival = 99 WHERE key = 'a'"));
  }
  s.SetInt("b", 3);
  s.Commit();
  Raw raw(path);
  EXPECT_EQ(raw.Text("SELECT ival FROM prefs WHERE key='a'"), "99");  // untouched by the commit
  EXPECT_EQ(raw.Text("SELECT ival FROM prefs WHERE key='b'"), "3");
}

TEST_F(StoreTest, OpenCreatesParentFoldersAndUsesWal) {
  // None of the folders a, b and c exist yet; only the test's own folder does.
  const std::string deep = (dir / "a" / "b" / "c" / engine::kSaveFileName).string();
  PersistentStore s;
  ASSERT_TRUE(s.Open(deep));
  EXPECT_TRUE(s.IsOpen());
  EXPECT_FALSE(s.IsInMemory());
  EXPECT_EQ(s.Path(), deep);
  s.SetInt("x", 1);
  s.Commit();
  EXPECT_TRUE(fs::exists(deep));
  Raw raw(deep);
  // WAL mode is recorded in the database file, so a separate connection sees it too.
  EXPECT_EQ(raw.Text("PRAGMA journal_mode"), "wal");
}

TEST_F(StoreTest, InMemoryStoreWorksWithoutAFile) {
  PersistentStore s;
  EXPECT_FALSE(s.IsOpen());
  s.OpenInMemory();
  EXPECT_TRUE(s.IsOpen());
  EXPECT_TRUE(s.IsInMemory());
  s.SetInt("Coins", 5);
  s.SetString("Name", "x");
  EXPECT_EQ(s.PendingCount(), 2u);
  s.Commit();
  // With no file behind it, a commit still has to clear the pending changes, or the count would
  // keep growing.
  EXPECT_EQ(s.PendingCount(), 0u);
  EXPECT_EQ(s.GetInt("Coins"), 5);
  EXPECT_EQ(s.GetString("Name"), "x");
  // The store was given no path, and this confirms that nothing was left in the test's folder.
  EXPECT_TRUE(fs::is_empty(dir));
}

// ---------------------------------------------------------------------------------------------
// Save files that cannot be used

struct BrokenCase {
  const char* name;
  // Puts an unusable save at the given path. The test then runs the same checks on whatever it
  // left there.
  void (*make)(const std::string& path);
};
// GoogleTest finds this by argument type and prints the case name in place of the struct's raw
// bytes.
void PrintTo(const BrokenCase& c, std::ostream* os) { *os << c.name; }

void MakeRandomBytes(const std::string& path) {
  // A fixed seed makes the same garbage in each run, so a failure can be repeated.
  std::mt19937 rng(1234);
  std::string bytes(8192, '\0');
  for (auto& c : bytes) c = static_cast<char>(rng());
  WriteBytes(path, bytes);
}

void MakeFullStore(const std::string& path) {
  PersistentStore s;
  ASSERT_TRUE(s.Open(path));
  // 3000 values of 100 characters come to at least 300,000 bytes, so cutting the file removes many
  // pages that the database still refers to.
  for (int i = 0; i < 3000; ++i) s.SetString("key" + std::to_string(i), std::string(100, char('a' + i % 26)));
  s.Close();
  // Close has to fold the journal into the main file. With a journal left beside it, truncating
  // the main file would not test a plain damaged save.
  ASSERT_FALSE(fs::exists(path + "-wal"));
}

void MakeTruncatedMidway(const std::string& path) {
  MakeFullStore(path);
  // The extra 1000 bytes put the cut inside a page: with 4096-byte pages, half the size ends on a
  // page or in the middle of one.
  fs::resize_file(path, fs::file_size(path) / 2 + 1000);
}

void MakeTruncatedToFirstPage(const std::string& path) {
  MakeFullStore(path);
  // With 4096-byte pages, the file header and the table definitions survive while the rows are
  // gone, so a check of the schema alone would accept this file.
  fs::resize_file(path, 4096);
}

// A sound SQLite file that belongs to something else and has no prefs table.
void MakeForeignDatabase(const std::string& path) {
  Raw raw(path);
  raw.Exec("CREATE TABLE users(id INTEGER PRIMARY KEY, name TEXT)");
  raw.Exec("INSERT INTO users(name) VALUES('someone'), ('else')");
}

// The table name matches but the columns don't, so looking for the table by name is not enough.
void MakeWrongColumns(const std::string& path) {
  Raw raw(path);
  raw.Exec("CREATE TABLE prefs(k TEXT, v TEXT)");
  raw.Exec("INSERT INTO prefs VALUES('Total_Coins', '10')");
}

// The columns match, but without a primary key nothing stops the same key from appearing in two
// rows.
void MakeNoPrimaryKey(const std::string& path) {
  Raw raw(path);
  raw.Exec("CREATE TABLE prefs(key TEXT, type INTEGER, ival INTEGER, fval REAL, sval TEXT)");
  raw.Exec("INSERT INTO prefs VALUES('Total_Coins', 1, 10, NULL, NULL)");
}

void MakeOtherApplication(const std::string& path) {
  Raw raw(path);
  raw.Exec("CREATE TABLE prefs(key TEXT PRIMARY KEY, type INTEGER, ival INTEGER, fval REAL, sval TEXT)");
  raw.Exec("INSERT INTO prefs VALUES('Total_Coins', 1, 10, NULL, NULL)");
  // The table is laid out like a real save here, so the application id is the one thing that marks
  // the file as foreign.
  raw.Exec("PRAGMA application_id = 1234");
}

class BrokenFileTest : public StoreTest, public ::testing::WithParamInterface<BrokenCase> {};

TEST_P(BrokenFileTest, IsMovedAsideAndTheGameStartsFresh) {
  GetParam().make(path);
  ASSERT_TRUE(fs::exists(path));
  // Taken before Open, to prove later that the moved file is the same byte for byte.
  const std::string original = ReadBytes(path);
  // Building the broken file may itself open a store, and its log lines must not reach the counts
  // below.
  Log::Clear();

  PersistentStore s;
  ASSERT_TRUE(s.Open(path));
  EXPECT_TRUE(s.IsOpen());
  EXPECT_TRUE(s.All().empty());
  EXPECT_FALSE(s.HasKey("Total_Coins"));

  auto broken = BrokenFiles();
  ASSERT_EQ(broken.size(), 1u);
  // The name ends in eight digits, six digits and, optionally, a further number that keeps names
  // apart.
  EXPECT_TRUE(std::regex_match(broken[0].filename().string(),
                               std::regex(R"(save\.sqlite\.broken-\d{8}-\d{6}(-\d+)?)")))
      << broken[0];
  EXPECT_EQ(ReadBytes(broken[0]), original);  // never changed, never deleted

  EXPECT_EQ(LogLinesWith("store: save file " + path + " could not be read ("), 1);
  EXPECT_EQ(LogLinesWith("; moved aside to " + broken[0].string() + ", starting fresh"), 1);

  // The fresh file is a working save.
  s.SetInt("Total_Coins", 17);
  s.Close();
  ASSERT_TRUE(s.Open(path));
  EXPECT_EQ(s.GetInt("Total_Coins"), 17);
  // Still one: reopening the fresh save must not treat it as broken in turn.
  EXPECT_EQ(BrokenFiles().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Store, BrokenFileTest,
                         ::testing::Values(BrokenCase{"RandomBytes", MakeRandomBytes},
                                           BrokenCase{"TruncatedMidway", MakeTruncatedMidway},
                                           BrokenCase{"TruncatedToFirstPage", MakeTruncatedToFirstPage},
                                           BrokenCase{"ForeignDatabase", MakeForeignDatabase},
                                           BrokenCase{"WrongColumns", MakeWrongColumns},
                                           BrokenCase{"NoPrimaryKey", MakeNoPrimaryKey},
                                           BrokenCase{"OtherApplication", MakeOtherApplication}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StoreTest, EachBrokenFileGetsItsOwnName) {
  const std::vector<std::string> contents = {"first broken save", "second broken save", "third"};
  for (auto& c : contents) {
    // Opens in quick succession can fall within the same second, so a time stamp alone would not
    // keep the names apart. The distinct beginnings show that no file overwrote another.
    WriteBytes(path, c + std::string(2000, '#'));
    PersistentStore s;
    ASSERT_TRUE(s.Open(path));
    s.Close();
  }
  auto broken = BrokenFiles();
  ASSERT_EQ(broken.size(), contents.size());
  std::vector<std::string> found;
  // Cuts off the 2000 padding characters so that the short texts can be compared, sorted because
  // the order of the file names need not follow the order of creation.
  for (auto& b : broken) found.push_back(ReadBytes(b).substr(0, ReadBytes(b).size() - 2000));
  std::sort(found.begin(), found.end());
  auto expected = contents;
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(found, expected);
}

TEST_F(StoreTest, JournalFilesTravelWithTheBrokenFile) {
  WriteBytes(path, std::string(5000, 'x'));
  // If this journal stayed behind, it would sit next to the fresh save under the name SQLite looks
  // for.
  WriteBytes(path + "-wal", "stale journal");
  PersistentStore s;
  ASSERT_TRUE(s.Open(path));
  auto broken = BrokenFiles();
  ASSERT_EQ(broken.size(), 1u);
  EXPECT_EQ(ReadBytes(broken[0].string() + "-wal"), "stale journal");
  s.SetInt("a", 1);
  s.Close();
  ASSERT_TRUE(s.Open(path));
  EXPECT_EQ(s.GetInt("a"), 1);
}

// SQLite treats a file of zero length as a new database, so there is nothing to set aside.
TEST_F(StoreTest, EmptyFileIsANewSaveNotABrokenOne) {
  WriteBytes(path, "");
  PersistentStore s;
  ASSERT_TRUE(s.Open(path));
  EXPECT_TRUE(BrokenFiles().empty());
  EXPECT_EQ(LogLinesWith("moved aside"), 0);
  s.SetInt("a", 3);
  s.Close();
  ASSERT_TRUE(s.Open(path));
  EXPECT_EQ(s.GetInt("a"), 3);
}

TEST_F(StoreTest, RowsWithUnknownTypesAreSkipped) {
  {
    PersistentStore s;
    ASSERT_TRUE(s.Open(path));
    s.SetInt("good_int", 4);
    s.SetString("good_string", "ok");
  }
  {
    Raw raw(path);
    // The columns are key, type, ival, fval and sval. Type 9 is unknown to the store, while 1 and
    // 3 are int and string rows whose own value column is NULL.
    raw.Exec("INSERT INTO prefs VALUES('future_type', 9, 1, 1.0, 'x')");
    raw.Exec("INSERT INTO prefs VALUES('int_without_value', 1, NULL, NULL, NULL)");
    raw.Exec("INSERT INTO prefs VALUES('string_without_value', 3, NULL, NULL, NULL)");
  }
  Log::Clear();
  PersistentStore s;
  ASSERT_TRUE(s.Open(path));
  // A few bad rows must not cost the player the whole save, so the file stays in place and the
  // readable rows load.
  EXPECT_TRUE(BrokenFiles().empty());
  EXPECT_EQ(s.GetInt("good_int"), 4);
  EXPECT_EQ(s.GetString("good_string"), "ok");
  for (const char* k : {"future_type", "int_without_value", "string_without_value"}) EXPECT_FALSE(s.HasKey(k)) << k;
  EXPECT_EQ(LogLinesWith("skipped 3 unreadable rows"), 1);
}

// A second game on the same save: the lock next to it keeps the second from writing until the first
// has closed, also when the first was a process that ended without closing.
TEST_F(StoreTest, ASecondStoreOnTheSameSaveStaysInMemory) {
  PersistentStore first;
  ASSERT_TRUE(first.Open(path));
  first.SetInt("Total_Coins", 5);
  first.Commit();
  Log::Clear();
  {
    PersistentStore second;
    // Open reports failure, yet the store remains usable in memory, as the calls after it show.
    EXPECT_FALSE(second.Open(path));
    EXPECT_TRUE(second.LockedElsewhere());
    EXPECT_EQ(LogLinesWith("store: save file " + path + " is in use by another running game"), 1);
    // This 99 must not reach the file, even with a Commit; the third store reads back 5.
    second.SetInt("Total_Coins", 99);
    second.Commit();
  }
  first.Close();
  PersistentStore third;
  ASSERT_TRUE(third.Open(path));
  EXPECT_FALSE(third.LockedElsewhere());
  EXPECT_EQ(third.GetInt("Total_Coins"), 5);
  third.Close();

  // The third store was closed just before, so the child can take the lock.
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    PersistentStore child;
    // The code 3 tells a child that could not open the save from one that ended as planned. Ending
    // with _exit also skips the destructors and the test framework's own exit work.
    if (!child.Open(path)) _exit(3);
    _exit(0);  // no Close: the system drops the lock with the process
  }
  int status = 0;
  // Waiting makes sure that the child is gone, and its lock with it, before the save is opened
  // again.
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  ASSERT_TRUE(third.Open(path));
  EXPECT_EQ(third.GetInt("Total_Coins"), 5);
}

// A FIFO (or a folder) where the save file should be is moved aside instead of blocking the start.
TEST_F(StoreTest, SomethingOtherThanAFileIsMovedAside) {
  for (bool fifo : {true, false}) {
    SCOPED_TRACE(fifo ? "fifo" : "folder");
    // The second pass finds the working save of the first one here, and has to clear it before the
    // folder can take its place.
    fs::remove_all(path);
    for (const auto& b : BrokenFiles()) fs::remove_all(b);
    if (fifo) ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
    else fs::create_directories(path);
    Log::Clear();
    PersistentStore s;
    ASSERT_TRUE(s.Open(path));
    EXPECT_EQ(LogLinesWith("not a regular file"), 1);
    // Counts what was moved aside in this pass alone, which is why the loop clears older ones
    // first.
    EXPECT_EQ(BrokenFiles().size(), 1u);
    s.SetInt("Total_Coins", 3);
    s.Close();
    ASSERT_TRUE(s.Open(path));
    EXPECT_EQ(s.GetInt("Total_Coins"), 3);
  }
}

TEST_F(StoreTest, SaveFileLockedByAnotherProgramIsLeftAlone) {
  {
    PersistentStore s;
    ASSERT_TRUE(s.Open(path));
    s.SetInt("Total_Coins", 55);
  }
  const std::string original = ReadBytes(path);
  {
    Raw locker(path);
    // In WAL mode, BEGIN EXCLUSIVE by itself still lets others read. Exclusive locking mode, set
    // beforehand, shuts them out as well.
    ASSERT_TRUE(locker.Exec("PRAGMA locking_mode=EXCLUSIVE"));
    ASSERT_TRUE(locker.Exec("BEGIN EXCLUSIVE"));
    // Writes the value back unchanged, so the transaction really holds a write; the rollback below
    // drops it.
    ASSERT_TRUE(locker.Exec("UPDATE prefs SET ival = ival WHERE key = 'Total_Coins'"));
    Log::Clear();
    PersistentStore s;
    // A short wait, so the test doesn't sit through the normal timeout.
    s.SetBusyTimeout(20);
    EXPECT_FALSE(s.Open(path));
    EXPECT_FALSE(s.IsOpen());
    // Being locked is not being broken: moving the file aside here would take the save away from a
    // program that is using it.
    EXPECT_TRUE(BrokenFiles().empty());
    EXPECT_EQ(LogLinesWith("store: save file " + path + " is in use"), 1);
    s.SetInt("still_works", 1);  // memory only, but no crash
    EXPECT_EQ(s.GetInt("still_works"), 1);
    locker.Exec("ROLLBACK");
  }
  EXPECT_EQ(ReadBytes(path), original);
  PersistentStore s;
  ASSERT_TRUE(s.Open(path));
  EXPECT_EQ(s.GetInt("Total_Coins"), 55);
}

// ---------------------------------------------------------------------------------------------
// Failing commits

TEST_F(StoreTest, FailedCommitKeepsTheChangesAndRetries) {
  PersistentStore s;
  ASSERT_TRUE(s.Open(path));
  s.SetInt("before", 1);
  s.Commit();
  Log::Clear();

  // Make every file write beyond the current sizes fail, as on a full disk.
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  // Going over the size limit raises SIGXFSZ, which ends the process by default. When it is
  // ignored, the write fails with an error that the store can handle.
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  const auto biggest = std::max(fs::file_size(path), fs::file_size(path + "-wal"));
  rlimit tight = old;
  // Leaves room for 4096 bytes beyond the larger of the two files, far less than the 1,048,576
  // bytes of the string below. Only the soft limit is lowered, so it can be raised again.
  tight.rlim_cur = biggest + 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tight), 0);

  s.SetString("big", std::string(1 << 20, 'z'));
  s.SetInt("small", 5);
  // Three attempts, to show that each one is logged and counted and that none of them drops the
  // changes.
  s.Commit();
  s.Commit();
  s.Commit();

  // Put back before the checks, because the limit applies to the whole process and would also hit
  // the test's own output.
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);

  // The small key would have fitted, but it waits along with the big one: a commit saves both or
  // neither.
  EXPECT_EQ(s.PendingCount(), 2u);
  EXPECT_EQ(s.GetInt("small"), 5);
  EXPECT_EQ(LogLinesWith("store: could not save 2 changed keys to " + path), 3);  // every failed commit
  EXPECT_EQ(s.FailedCommits(), 3);
  EXPECT_FALSE(s.LastCommitError().empty());
  // What the file holds, not what is waiting.
  auto saved = nlohmann::json::parse(s.DumpSavedJson());
  EXPECT_EQ(saved, (nlohmann::json{{"before", 1}}));
  {
    Raw raw(path);
    EXPECT_EQ(raw.Count("key IN ('big', 'small')"), 0);
    EXPECT_EQ(raw.Count("key = 'before'"), 1);
  }

  // Nothing is set again; the waiting changes go out on the next commit by themselves.
  s.Commit();  // room again
  EXPECT_EQ(s.PendingCount(), 0u);
  EXPECT_EQ(LogLinesWith("works again after 3 failed commits"), 1);
  Raw raw(path);
  EXPECT_EQ(raw.Text("SELECT length(sval) FROM prefs WHERE key='big'"), std::to_string(1 << 20));
  EXPECT_EQ(raw.Text("SELECT ival FROM prefs WHERE key='small'"), "5");
}

// ---------------------------------------------------------------------------------------------
// Kills

TEST_F(StoreTest, SurvivesBeingKilledAtAnyMoment) {
  // The child plays "frames": each writes the next counter into two int keys and a string, plus
  // some padding so that pages and checkpoints vary, then commits. It records the last counter
  // whose commit returned in shared memory.
  auto* acked = static_cast<std::atomic<int>*>(
      mmap(nullptr, sizeof(std::atomic<int>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
  // The mapping is shared, so what the child stores after the fork is visible here, even once it
  // has been killed.
  ASSERT_NE(acked, MAP_FAILED);
  std::mt19937 rng(20240611);
  int last = 0;
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    // Marks that the child has not opened the save yet. It replaces this with the counter it finds
    // there.
    acked->store(-1);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      PersistentStore s;
      if (!s.Open(path)) _exit(3);
      const int start = s.GetInt("counter_a");
      acked->store(start);
      for (int i = start + 1;; ++i) {
        s.SetInt("counter_a", i);
        s.SetString("counter_s", std::to_string(i));
        // Length and letter both follow from the counter, so the parent can recompute them: 41
        // gives 300 times 'p', and a multiple of 40 gives an empty string.
        s.SetString("padding", std::string(size_t(i % 40) * 300, char('a' + i % 26)));
        // Set last, after the padding, so a commit that was applied in part would leave the two
        // counters different.
        s.SetInt("counter_b", i);
        s.Commit();
        // Stored after Commit has returned, so the number is a promise that this frame is on disk.
        acked->store(i);
      }
    }
    // Wait until the child is running its frames (bounded), then kill it a random moment later.
    for (int spins = 0; acked->load() < last + 1 && spins < 20000; ++spins) {
      int st = 0;
      if (waitpid(pid, &st, WNOHANG) == pid) FAIL() << "child ended early, status " << st;
      usleep(100);
    }
    ASSERT_GE(acked->load(), last + 1) << "child never got going";
    // Up to 6 ms more, so the kill lands at varying points within a frame or commit.
    usleep(std::uniform_int_distribution<int>(0, 6000)(rng));
    kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    // Read after the child has been reaped, so it can't change any more.
    const int ackedNow = acked->load();

    Log::Clear();
    PersistentStore s;
    ASSERT_TRUE(s.Open(path));
    EXPECT_TRUE(BrokenFiles().empty());
    EXPECT_EQ(LogLinesWith("moved aside"), 0);
    // The defaults differ, so a save that has lost both counters fails the equality below.
    const int a = s.GetInt("counter_a", -1), b = s.GetInt("counter_b", -2);
    EXPECT_EQ(a, b);
    EXPECT_EQ(s.GetString("counter_s"), std::to_string(a));
    const std::string padding = s.GetString("padding", "?");
    EXPECT_EQ(padding.size(), size_t(a % 40) * 300);
    EXPECT_EQ(padding.find_first_not_of(char('a' + a % 26)), std::string::npos);
    // Everything whose commit returned is there; at most the commit in flight is extra.
    EXPECT_GE(a, ackedNow);
    // The child can die after its commit reached the file but before it stored the number, and
    // then the file is one ahead.
    EXPECT_LE(a, ackedNow + 1);
    EXPECT_GT(a, last);
    last = a;
    // Releases the save, or the child of the next round could not open it.
    s.Close();
  }
  munmap(acked, sizeof(std::atomic<int>));
}

// ---------------------------------------------------------------------------------------------
// JSON dump

TEST_F(StoreTest, DumpJsonReadsBackWithTypes) {
  PersistentStore s;
  s.OpenInMemory();
  // A store without keys still has to give a valid document, an empty object.
  EXPECT_EQ(nlohmann::json::parse(s.DumpJson()), nlohmann::json::object());
  for (auto& [k, v] : Samples()) Put(s, k, v);
  s.SetString("quote\"key\\\n", "control \x01\x1f end");
  s.SetFloat("nan", std::numeric_limits<float>::quiet_NaN());

  nlohmann::json j;
  ASSERT_NO_THROW(j = nlohmann::json::parse(s.DumpJson())) << s.DumpJson();
  ASSERT_TRUE(j.is_object());
  // The two extra keys are the quoted one and the NaN set above.
  EXPECT_EQ(j.size(), Samples().size() + 2);
  for (auto& [k, v] : Samples()) {
    SCOPED_TRACE(k);
    ASSERT_TRUE(j.contains(k));
    const auto& x = j[k];
    if (auto* i = std::get_if<int>(&v)) {
      ASSERT_TRUE(x.is_number_integer());
      EXPECT_EQ(x.get<long long>(), *i);
    } else if (auto* f = std::get_if<float>(&v)) {
      // A float with a whole value such as 3 must be written with a fraction, or it would read
      // back as an integer.
      ASSERT_TRUE(x.is_number_float()) << x.dump();
      // The JSON number is parsed as a double; narrowing it must give back the same float, which
      // needs enough digits for values like 0.1.
      EXPECT_EQ(static_cast<float>(x.get<double>()), *f);
    } else {
      ASSERT_TRUE(x.is_string());
      EXPECT_EQ(x.get<std::string>(), std::get<std::string>(v));
    }
  }
  EXPECT_EQ(j["quote\"key\\\n"], "control \x01\x1f end");
  // JSON has no NaN, so null stands in for it.
  EXPECT_TRUE(j["nan"].is_null());
}

TEST_F(StoreTest, DumpJsonReplacesInvalidUtf8) {
  PersistentStore s;
  s.OpenInMemory();
  // The literal is split because a hex escape takes in every hex digit that follows, and b is one.
  s.SetString("bad", std::string("a\xff" "b\xc3", 4));  // stray byte, cut-off sequence
  s.SetString("surrogate", "\xed\xa0\x80");
  nlohmann::json j;
  ASSERT_NO_THROW(j = nlohmann::json::parse(s.DumpJson())) << s.DumpJson();
  // Each bad byte turns into the three bytes EF BF BD, the replacement character U+FFFD, and the
  // letters around it stay.
  EXPECT_EQ(j["bad"], "a\xef\xbf\xbd" "b\xef\xbf\xbd");
  // These three bytes would encode a surrogate, which UTF-8 forbids, so each of them is replaced
  // on its own.
  EXPECT_EQ(j["surrogate"], "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd");
}

// ---------------------------------------------------------------------------------------------
// The facade and the save folder

TEST_F(StoreTest, PlayerPrefsWorksBeforeAnyStoreIsOpened) {
  // With no store given, the facade falls back to a built-in one in memory, so early calls work.
  PlayerPrefs::Use(nullptr);
  EXPECT_TRUE(PlayerPrefs::Store().IsOpen());
  EXPECT_TRUE(PlayerPrefs::Store().IsInMemory());
  PlayerPrefs::SetInt("facade_int", 12);
  PlayerPrefs::SetFloat("facade_float", 2.5f);
  PlayerPrefs::SetString("facade_string", "hi");
  EXPECT_EQ(PlayerPrefs::GetInt("facade_int"), 12);
  EXPECT_EQ(PlayerPrefs::GetFloat("facade_float"), 2.5f);
  EXPECT_EQ(PlayerPrefs::GetString("facade_string"), "hi");
  EXPECT_EQ(PlayerPrefs::GetInt("facade_float", 8), 8);
  EXPECT_TRUE(PlayerPrefs::HasKey("facade_int"));
  EXPECT_FALSE(PlayerPrefs::HasKey("Facade_int"));
  PlayerPrefs::Save();
  EXPECT_EQ(PlayerPrefs::Store().PendingCount(), 0u);
  EXPECT_EQ(PlayerPrefs::GetInt("facade_int"), 12);
}

TEST_F(StoreTest, PlayerPrefsUsesTheGivenStore) {
  PlayerPrefs::Use(nullptr);
  PlayerPrefs::SetInt("Total_Coins", 1);  // lands in the built-in store
  PersistentStore file;
  ASSERT_TRUE(file.Open(path));
  PlayerPrefs::Use(&file);
  EXPECT_EQ(&PlayerPrefs::Store(), &file);
  // The key was written to the built-in store, and switching stores does not copy it over.
  EXPECT_FALSE(PlayerPrefs::HasKey("Total_Coins"));
  PlayerPrefs::SetInt("Total_Coins", 250);
  EXPECT_EQ(file.GetInt("Total_Coins"), 250);
  PlayerPrefs::Save();
  {
    Raw raw(path);
    EXPECT_EQ(raw.Text("SELECT ival FROM prefs WHERE key='Total_Coins'"), "250");
  }
  // Detached while the file store is still alive, since the facade would otherwise point at a
  // destroyed object. The built-in store has kept its own 1.
  PlayerPrefs::Use(nullptr);
  EXPECT_EQ(PlayerPrefs::GetInt("Total_Coins"), 1);
}

TEST(DefaultSaveDir, FollowsXdgThenHome) {
  // Copies the value, because the pointer from getenv may no longer hold once setenv has run. An
  // unset variable stays distinct from an empty one, which matters when restoring.
  auto saved = [](const char* name) -> std::optional<std::string> {
    const char* v = std::getenv(name);
    return v ? std::optional<std::string>(v) : std::nullopt;
  };
  const auto xdg = saved("XDG_DATA_HOME"), home = saved("HOME");
  struct Case {
    const char* xdg;  // nullptr: unset
    const char* home;
    const char* expected;
  };
  // An XDG path counts only if it is absolute; unset, empty and relative ones fall back to the
  // home folder.
  const Case cases[] = {
      {"/data/xdg", "/home/pat", "/data/xdg/busgame"},
      {nullptr, "/home/pat", "/home/pat/.local/share/busgame"},
      {"", "/home/sam", "/home/sam/.local/share/busgame"},
      {"relative/dir", "/home/sam", "/home/sam/.local/share/busgame"},
  };
  for (const auto& c : cases) {
    if (c.xdg) setenv("XDG_DATA_HOME", c.xdg, 1);
    else unsetenv("XDG_DATA_HOME");
    setenv("HOME", c.home, 1);
    // EXPECT rather than ASSERT, so that a wrong result still reaches the code that restores the
    // environment.
    EXPECT_EQ(engine::DefaultSaveDir(), c.expected) << (c.xdg ? c.xdg : "(unset)");
  }
  // Later tests in the same process see these variables too, so one that was unset has to be
  // removed again, not left empty.
  auto restore = [](const char* name, const std::optional<std::string>& v) {
    if (v) setenv(name, v->c_str(), 1);
    else unsetenv(name);
  };
  restore("XDG_DATA_HOME", xdg);
  restore("HOME", home);
  EXPECT_STREQ(engine::kSaveFileName, "save.sqlite");
}

}  // namespace

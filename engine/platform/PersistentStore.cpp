#include "engine/platform/PersistentStore.h"

#include <sqlite3.h>

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <limits>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <system_error>
#include <unistd.h>

#include "engine/core/Log.h"

namespace engine {
namespace fs = std::filesystem;

namespace {

// Type codes of the `type` column. Rows with any other code are skipped when loading.
enum TypeCode : int { kInt = 1, kFloat = 2, kString = 3 };

// "BUSG": marks our save files so that another program's database is not taken for one.
constexpr int kApplicationId = 0x42555347;

constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS prefs("
    " key TEXT PRIMARY KEY NOT NULL,"
    " type INTEGER NOT NULL,"
    " ival INTEGER,"
    " fval REAL,"
    " sval TEXT"
    ") WITHOUT ROWID";
constexpr const char* kSelectAll = "SELECT key, type, ival, fval, sval FROM prefs";
constexpr const char* kUpsert =
    "INSERT INTO prefs(key, type, ival, fval, sval) VALUES(?1, ?2, ?3, ?4, ?5)"
    " ON CONFLICT(key) DO UPDATE SET"
    " type = excluded.type, ival = excluded.ival, fval = excluded.fval, sval = excluded.sval";

bool IsBusy(int rc) {
  int primary = rc & 0xff;
  return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

std::string Timestamp() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &local);
  return buf;
}

bool Exists(const fs::path& p) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(p, ec));
}

// A FIFO, a device or a folder where the save should be would block or fail every read.
bool IsRegularOrAbsent(const fs::path& p) {
  std::error_code ec;
  fs::file_status st = fs::status(p, ec);
  return !fs::exists(st) || fs::is_regular_file(st);
}

// The journal files SQLite keeps beside a database; they travel with it when it is moved.
constexpr const char* kSidecars[] = {"-wal", "-shm", "-journal"};

bool AllRegularOrAbsent(const std::string& path) {
  if (!IsRegularOrAbsent(path)) return false;
  for (const char* suffix : kSidecars)
    if (!IsRegularOrAbsent(path + suffix)) return false;
  return true;
}

// Renames the save file (and its journals) out of the way. Returns the new name, or "" with
// `error` filled in.
std::string MoveAside(const std::string& path, std::string& error) {
  const std::string base = path + ".broken-" + Timestamp();
  std::string target = base;
  for (int n = 2; Exists(target) || Exists(target + "-wal"); ++n) target = base + "-" + std::to_string(n);
  std::error_code ec;
  fs::rename(path, target, ec);
  if (ec) {
    error = ec.message();
    return "";
  }
  for (const char* suffix : kSidecars) {
    if (Exists(path + suffix)) fs::rename(path + suffix, target + suffix, ec);
  }
  return target;
}

// A non-empty file must start with SQLite's magic. Checked before SQLite sees the file, which
// would otherwise throw away a journal lying beside something that is not a database at all.
bool LooksLikeSqlite(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  char head[16] = {};
  in.read(head, sizeof head);
  if (in.gcount() == 0) return true;  // empty: SQLite makes a new database of it
  return in.gcount() == sizeof head && std::memcmp(head, "SQLite format 3", 16) == 0;
}

void AppendJsonString(std::string& out, const std::string& s) {
  static const char* hex = "0123456789abcdef";
  out += '"';
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const std::size_t n = s.size();
  for (std::size_t i = 0; i < n;) {
    unsigned char c = p[i];
    if (c < 0x80) {
      switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
          if (c < 0x20) {
            out += "\\u00";
            out += hex[c >> 4];
            out += hex[c & 0xf];
          } else {
            out += static_cast<char>(c);
          }
      }
      ++i;
      continue;
    }
    // Multi-byte UTF-8 passes through when well formed; any other byte becomes U+FFFD so
    // the document stays valid UTF-8.
    std::size_t len = 0;
    unsigned char lo = 0x80, hi = 0xbf;  // allowed range of the second byte
    if (c >= 0xc2 && c <= 0xdf) {
      len = 2;
    } else if (c >= 0xe0 && c <= 0xef) {
      len = 3;
      if (c == 0xe0) lo = 0xa0;
      if (c == 0xed) hi = 0x9f;  // no surrogates
    } else if (c >= 0xf0 && c <= 0xf4) {
      len = 4;
      if (c == 0xf0) lo = 0x90;
      if (c == 0xf4) hi = 0x8f;
    }
    bool ok = len > 0 && i + len <= n && p[i + 1] >= lo && p[i + 1] <= hi;
    for (std::size_t k = 2; ok && k < len; ++k) ok = (p[i + k] & 0xc0) == 0x80;
    if (ok) {
      out.append(s, i, len);
      i += len;
    } else {
      out += "\\ufffd";
      ++i;
    }
  }
  out += '"';
}

void AppendJsonFloat(std::string& out, float f) {
  if (!std::isfinite(f)) {
    out += "null";
    return;
  }
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, f);  // shortest text that reads back exactly
  std::string text(buf, res.ptr);
  if (text.find_first_of(".eE") == std::string::npos) text += ".0";
  out += text;
}

}  // namespace

std::string DefaultSaveDir() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  // Relative values are invalid by the XDG rules and are ignored.
  if (xdg && xdg[0] == '/') return std::string(xdg) + "/busgame";
  const char* home = std::getenv("HOME");
  std::string h = home && home[0] ? home : "";
  if (h.empty()) {
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) h = pw->pw_dir;
  }
  if (h.empty()) return "busgame";
  return h + "/.local/share/busgame";
}

// The SQLite side: one connection and the statements Commit reuses every frame.
struct PersistentStore::Db {
  sqlite3* handle = nullptr;
  sqlite3_stmt* begin = nullptr;
  sqlite3_stmt* commit = nullptr;
  sqlite3_stmt* rollback = nullptr;
  sqlite3_stmt* upsert = nullptr;

  ~Db() {
    for (sqlite3_stmt* s : {begin, commit, rollback, upsert}) sqlite3_finalize(s);
    if (handle) sqlite3_close(handle);
  }
  std::string Error() const { return handle ? sqlite3_errmsg(handle) : "out of memory"; }
  int Code() const { return handle ? sqlite3_extended_errcode(handle) : SQLITE_NOMEM; }
  bool Prepare(const char* sql, sqlite3_stmt** out) {
    return sqlite3_prepare_v3(handle, sql, -1, SQLITE_PREPARE_PERSISTENT, out, nullptr) == SQLITE_OK;
  }
  bool Exec(const char* sql) { return sqlite3_exec(handle, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }
  // Runs a statement that returns one text row (a pragma); "" with ok=false on failure.
  std::string QueryText(const char* sql, bool& ok) {
    sqlite3_stmt* s = nullptr;
    ok = false;
    std::string out;
    if (sqlite3_prepare_v2(handle, sql, -1, &s, nullptr) == SQLITE_OK) {
      int rc = sqlite3_step(s);
      if (rc == SQLITE_ROW) {
        const unsigned char* t = sqlite3_column_text(s, 0);
        out = t ? reinterpret_cast<const char*>(t) : "";
        ok = true;
      } else if (rc == SQLITE_DONE) {
        ok = true;
      }
    }
    sqlite3_finalize(s);
    return out;
  }
  // Steps a statement that returns no rows and makes it ready for the next use.
  bool Run(sqlite3_stmt* s, std::string* error = nullptr) {
    int rc = sqlite3_step(s);
    if (rc != SQLITE_DONE && error) *error = Error();
    sqlite3_reset(s);
    return rc == SQLITE_DONE;
  }
};

PersistentStore::PersistentStore() = default;
PersistentStore::~PersistentStore() { Close(); }

void PersistentStore::ResetMemory() {
  values_.clear();
  saved_.clear();
  dirty_.clear();
  failedCommits_ = 0;
  lastCommitError_.clear();
}

bool PersistentStore::Lock(const std::string& path) {
  const std::string lockPath = path + ".lock";
  int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
  if (fd < 0) fd = ::open(lockPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) {
    // A folder we may read but not write: nothing can be saved there anyway, and SQLite says so.
    Log::Write("store: could not make the lock file " + lockPath + " (" + std::strerror(errno) + ")");
    return true;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int err = errno;
    ::close(fd);
    if (err == EWOULDBLOCK) {
      lockedElsewhere_ = true;
      Log::Write("store: save file " + path + " is in use by another running game (" + lockPath +
                 " is locked); this one keeps its changes in memory only");
      return false;
    }
    Log::Write("store: could not lock " + lockPath + " (" + std::strerror(err) + ")");
    return true;
  }
  lockFd_ = fd;
  return true;
}

void PersistentStore::Unlock() {
  if (lockFd_ >= 0) ::close(lockFd_);  // closing releases the lock; the file stays for the next run
  lockFd_ = -1;
}

void PersistentStore::Detach() { db_.reset(); }

// Opens the file and loads it. Nothing is written to a file that turns out not to be ours, so
// that a file moved aside keeps the bytes it had.
bool PersistentStore::Attach(const std::string& path, std::string& reason, bool& busy) {
  busy = false;
  auto db = std::make_unique<Db>();
  auto fail = [&](const std::string& what) {
    reason = what;
    busy = IsBusy(db->Code());
    return false;
  };
  int rc = sqlite3_open_v2(path.c_str(), &db->handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc != SQLITE_OK) return fail(db->Error());
  sqlite3_extended_result_codes(db->handle, 1);
  sqlite3_busy_timeout(db->handle, busyTimeoutMs_);

  bool ok = false;
  std::string check = db->QueryText("PRAGMA quick_check", ok);
  if (!ok) return fail(db->Error());
  if (check != "ok") return fail("integrity check failed: " + check);

  // What is in the file: nothing at all (a new save), our table, or something else.
  int objects = 0;
  bool hasPrefs = false;
  {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db->handle, "SELECT type, name FROM sqlite_schema", -1, &s, nullptr) != SQLITE_OK)
      return fail(db->Error());
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
      ++objects;
      const char* type = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
      const char* name = reinterpret_cast<const char*>(sqlite3_column_text(s, 1));
      if (type && name && std::string(type) == "table" && std::string(name) == "prefs") hasPrefs = true;
    }
    sqlite3_finalize(s);
    if (rc != SQLITE_DONE) return fail(db->Error());
  }
  std::string appId = db->QueryText("PRAGMA application_id", ok);
  if (!ok) return fail(db->Error());
  const bool fresh = objects == 0;
  if (!fresh && !hasPrefs) return fail("not a save file: it holds other tables");
  if (appId != "0" && appId != std::to_string(kApplicationId))
    return fail("not a save file: application id " + appId);

  if (fresh) {
    std::string mode = db->QueryText("PRAGMA journal_mode=WAL", ok);
    if (!ok) return fail(db->Error());
    if (mode != "wal") Log::Write("store: WAL journal not available for " + path + " (journal mode " + mode + ")");
    if (!db->Exec(kCreateTable)) return fail(db->Error());
    const std::string setId = "PRAGMA application_id=" + std::to_string(kApplicationId);
    if (!db->Exec(setId.c_str())) return fail(db->Error());
  }

  // The statements double as the schema check: a table we cannot read or update is unusable.
  sqlite3_stmt* select = nullptr;
  if (sqlite3_prepare_v2(db->handle, kSelectAll, -1, &select, nullptr) != SQLITE_OK)
    return fail("unusable table: " + db->Error());
  if (!db->Prepare(kUpsert, &db->upsert)) {
    sqlite3_finalize(select);
    return fail("unusable table: " + db->Error());
  }

  std::map<std::string, Value> loaded;
  int skipped = 0;
  while ((rc = sqlite3_step(select)) == SQLITE_ROW) {
    if (sqlite3_column_type(select, 0) == SQLITE_NULL) {
      ++skipped;
      continue;
    }
    const char* k = reinterpret_cast<const char*>(sqlite3_column_text(select, 0));
    std::string key(k, static_cast<std::size_t>(sqlite3_column_bytes(select, 0)));
    const int type = sqlite3_column_int(select, 1);
    if (type == kInt && sqlite3_column_type(select, 2) == SQLITE_INTEGER) {
      sqlite3_int64 v = sqlite3_column_int64(select, 2);
      if (v < INT_MIN || v > INT_MAX) {
        ++skipped;
        continue;
      }
      loaded[key] = static_cast<int>(v);
    } else if (type == kFloat) {
      // SQLite stores NaN as NULL.
      loaded[key] = sqlite3_column_type(select, 3) == SQLITE_NULL
                        ? std::numeric_limits<float>::quiet_NaN()
                        : static_cast<float>(sqlite3_column_double(select, 3));
    } else if (type == kString && sqlite3_column_type(select, 4) != SQLITE_NULL) {
      const char* t = reinterpret_cast<const char*>(sqlite3_column_text(select, 4));
      loaded[key] = std::string(t, static_cast<std::size_t>(sqlite3_column_bytes(select, 4)));
    } else {
      ++skipped;
    }
  }
  sqlite3_finalize(select);
  if (rc != SQLITE_DONE) return fail(db->Error());

  if (!fresh) {
    // Our own file; WAL is what it was created with, this only repairs an older one.
    std::string mode = db->QueryText("PRAGMA journal_mode=WAL", ok);
    if (!ok) return fail(db->Error());
    if (mode != "wal") Log::Write("store: WAL journal not available for " + path + " (journal mode " + mode + ")");
  }
  // In WAL mode NORMAL keeps every commit across a crash of the game; only a power cut can
  // roll back the last few, and the file stays whole either way.
  db->Exec("PRAGMA synchronous=NORMAL");
  if (!db->Prepare("BEGIN IMMEDIATE", &db->begin) || !db->Prepare("COMMIT", &db->commit) ||
      !db->Prepare("ROLLBACK", &db->rollback))
    return fail(db->Error());

  if (skipped > 0)
    Log::Write("store: skipped " + std::to_string(skipped) + " unreadable rows in " + path);
  values_ = std::move(loaded);
  saved_ = values_;
  dirty_.clear();
  failedCommits_ = 0;
  db_ = std::move(db);
  return true;
}

bool PersistentStore::Open(const std::string& path) {
  Close();
  lockedElsewhere_ = false;
  path_ = path;
  if (OpenFile(path)) return true;
  Unlock();  // no file in use: nothing to keep others from
  return false;
}

bool PersistentStore::OpenFile(const std::string& path) {
  const fs::path parent = fs::path(path).parent_path();
  if (!parent.empty()) {
    std::error_code ec;
    fs::create_directories(parent, ec);
    if (ec) {
      Log::Write("store: could not create the folder " + parent.string() + " (" + ec.message() +
                 "); keeping changes in memory only");
      return false;
    }
  }
  if (!Lock(path)) return false;
  const bool existed = Exists(path);
  std::string reason;
  bool busy = false;
  if (existed && !AllRegularOrAbsent(path)) {
    reason = "not a regular file";
  } else if (existed && !LooksLikeSqlite(path)) {
    reason = "not a SQLite database";
  } else if (Attach(path, reason, busy)) {
    open_ = true;
    return true;
  }
  if (busy) {
    Log::Write("store: save file " + path + " is in use (" + reason + "); keeping changes in memory only");
    return false;
  }
  if (!existed) {
    Log::Write("store: could not create save file " + path + " (" + reason + "); keeping changes in memory only");
    return false;
  }
  std::string moveError;
  const std::string aside = MoveAside(path, moveError);
  if (aside.empty()) {
    Log::Write("store: save file " + path + " could not be read (" + reason + ") and could not be moved aside (" +
               moveError + "); keeping changes in memory only");
    return false;
  }
  Log::Write("store: save file " + path + " could not be read (" + reason + "); moved aside to " + aside +
             ", starting fresh");
  if (!Attach(path, reason, busy)) {
    Log::Write("store: could not start a fresh save file " + path + " (" + reason + "); keeping changes in memory only");
    return false;
  }
  open_ = true;
  return true;
}

void PersistentStore::OpenInMemory() {
  Close();
  open_ = true;
}

void PersistentStore::Close() {
  Commit();
  Detach();
  Unlock();
  ResetMemory();
  open_ = false;
  path_.clear();
}

void PersistentStore::SetBusyTimeout(int ms) {
  busyTimeoutMs_ = ms;
  if (db_) sqlite3_busy_timeout(db_->handle, ms);
}

int PersistentStore::GetInt(const std::string& key, int def) const {
  auto it = values_.find(key);
  if (it == values_.end()) return def;
  const int* v = std::get_if<int>(&it->second);
  return v ? *v : def;
}

float PersistentStore::GetFloat(const std::string& key, float def) const {
  auto it = values_.find(key);
  if (it == values_.end()) return def;
  const float* v = std::get_if<float>(&it->second);
  return v ? *v : def;
}

std::string PersistentStore::GetString(const std::string& key, std::string def) const {
  auto it = values_.find(key);
  if (it == values_.end()) return def;
  const std::string* v = std::get_if<std::string>(&it->second);
  return v ? *v : def;
}

void PersistentStore::Set(const std::string& key, Value value) {
  auto it = values_.find(key);
  if (it != values_.end()) {
    // Same type and same bits: nothing to write. (Compared by bits so that NaN settles too.)
    bool same = it->second.index() == value.index();
    if (same) {
      if (auto* f = std::get_if<float>(&value)) {
        same = std::memcmp(f, &std::get<float>(it->second), sizeof(float)) == 0;
      } else {
        same = it->second == value;
      }
    }
    if (same) return;
    it->second = std::move(value);
  } else {
    values_.emplace(key, std::move(value));
  }
  dirty_.insert(key);
}

void PersistentStore::SetInt(const std::string& key, int value) { Set(key, value); }
void PersistentStore::SetFloat(const std::string& key, float value) { Set(key, value); }
void PersistentStore::SetString(const std::string& key, const std::string& value) { Set(key, value); }

bool PersistentStore::HasKey(const std::string& key) const { return values_.count(key) != 0; }

bool PersistentStore::HasPendingExcept(const std::set<std::string>& keys) const {
  for (const std::string& key : dirty_)
    if (!keys.count(key)) return true;
  return false;
}

void PersistentStore::Commit() {
  if (dirty_.empty()) return;
  if (!db_) {  // nothing behind us to write to
    dirty_.clear();
    return;
  }
  std::string error;
  bool ok = db_->Run(db_->begin, &error);
  for (auto it = dirty_.begin(); ok && it != dirty_.end(); ++it) {
    const std::string& key = *it;
    const Value& value = values_.at(key);
    sqlite3_stmt* s = db_->upsert;
    sqlite3_bind_text64(s, 1, key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8);
    sqlite3_bind_int(s, 2, value.index() == 0 ? kInt : value.index() == 1 ? kFloat : kString);
    sqlite3_bind_null(s, 3);
    sqlite3_bind_null(s, 4);
    sqlite3_bind_null(s, 5);
    if (auto* i = std::get_if<int>(&value)) sqlite3_bind_int(s, 3, *i);
    if (auto* f = std::get_if<float>(&value)) sqlite3_bind_double(s, 4, *f);
    if (auto* str = std::get_if<std::string>(&value))
      sqlite3_bind_text64(s, 5, str->data(), str->size(), SQLITE_STATIC, SQLITE_UTF8);
    ok = db_->Run(s, &error);
  }
  sqlite3_clear_bindings(db_->upsert);
  if (ok) ok = db_->Run(db_->commit, &error);
  if (!ok && !sqlite3_get_autocommit(db_->handle)) db_->Run(db_->rollback);

  if (ok) {
    if (failedCommits_ > 0)
      Log::Write("store: saving to " + path_ + " works again after " + std::to_string(failedCommits_) +
                 " failed commits");
    failedCommits_ = 0;
    lastCommitError_.clear();
    for (const std::string& key : dirty_) saved_[key] = values_.at(key);
    dirty_.clear();
    return;
  }
  ++failedCommits_;
  lastCommitError_ = error;
  Log::Write("store: could not save " + std::to_string(dirty_.size()) + " changed keys to " + path_ + " (" + error +
             "); keeping them for the next commit" +
             (failedCommits_ > 1 ? " (" + std::to_string(failedCommits_) + " failed commits in a row)" : ""));
}

std::vector<PersistentStore::Entry> PersistentStore::All() const {
  std::vector<Entry> out;
  out.reserve(values_.size());
  for (const auto& [key, value] : values_) out.push_back({key, value});
  return out;
}

std::string PersistentStore::DumpJson() const { return DumpValues(values_); }
std::string PersistentStore::DumpSavedJson() const { return DumpValues(db_ ? saved_ : values_); }

std::string PersistentStore::DumpValues(const std::map<std::string, Value>& values) {
  if (values.empty()) return "{}";
  std::string out = "{";
  bool first = true;
  for (const auto& [key, value] : values) {
    out += first ? "\n  " : ",\n  ";
    first = false;
    AppendJsonString(out, key);
    out += ": ";
    if (auto* i = std::get_if<int>(&value)) out += std::to_string(*i);
    else if (auto* f = std::get_if<float>(&value)) AppendJsonFloat(out, *f);
    else AppendJsonString(out, std::get<std::string>(value));
  }
  out += "\n}";
  return out;
}

}  // namespace engine

#pragma once
// The save file: one flat space of case-sensitive keys, each holding an int, a float or a string.
//
// Reads and writes act on memory at once. The file is touched only by Open and Commit, which
// writes every key changed since the last commit in one SQLite transaction (WAL journal), so a
// kill at any moment loses at most the writes since the last commit and never leaves a
// half-written commit behind. When the frame loop commits is StoreSystem's choice: on frames
// that change a key that matters, at scene changes, and at least every second otherwise.
//
// Only one game at a time uses a save: Open takes an exclusive lock on "<path>.lock" (kept for as
// long as the store is open, released by the system when the process ends however it ends), and a
// second store finds it taken and stays in memory.
//
// A save file that cannot be used (not a database, not ours, not a regular file) is renamed to "<path>.broken-<YYYYmmdd-HHMMSS>[-N]" (never
// deleted), the store starts empty at the original path and one line says so in the log.
//
// Main thread only.
#include <cstddef>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <variant>
#include <vector>

namespace engine {

inline constexpr char kSaveFileName[] = "save.sqlite";

// Folder of the save file: $XDG_DATA_HOME/busgame, else $HOME/.local/share/busgame.
std::string DefaultSaveDir();

class PersistentStore {
 public:
  using Value = std::variant<int, float, std::string>;
  struct Entry {
    std::string key;
    Value value;
  };

  PersistentStore();
  ~PersistentStore();  // commits and closes
  PersistentStore(const PersistentStore&) = delete;
  PersistentStore& operator=(const PersistentStore&) = delete;

  // Opens (or creates) the save file at `path`, creating its parent folders, and loads every
  // key into memory. A file that cannot be used is moved aside and a fresh one started; false
  // only when no file can be had at all (folder not creatable, file locked by another process,
  // lock held by another game), in which case the store still works, in memory only.
  bool Open(const std::string& path);
  // After a failed Open: the save's lock is held by another running game.
  bool LockedElsewhere() const { return lockedElsewhere_; }
  // A store with no file behind it; Commit only forgets the changed set.
  void OpenInMemory();
  // Commits, then lets go of the file. The store is empty afterwards.
  void Close();
  bool IsOpen() const { return open_; }
  bool IsInMemory() const { return open_ && !db_; }
  const std::string& Path() const { return path_; }

  // A key holding another type than the getter's reads as the default: no conversions.
  int GetInt(const std::string& key, int def = 0) const;
  float GetFloat(const std::string& key, float def = 0.f) const;
  std::string GetString(const std::string& key, std::string def = "") const;
  // Setting a key with another type replaces its type.
  void SetInt(const std::string& key, int value);
  void SetFloat(const std::string& key, float value);
  void SetString(const std::string& key, const std::string& value);
  bool HasKey(const std::string& key) const;

  // Writes the changed keys in one transaction; nothing to do when nothing changed. On failure
  // the changes stay pending for the next call and the log says so, on every failed commit.
  void Commit();
  std::size_t PendingCount() const { return dirty_.size(); }
  // Failed commits since the last one that worked, and why the last one failed.
  int FailedCommits() const { return failedCommits_; }
  const std::string& LastCommitError() const { return lastCommitError_; }
  // Whether a key outside `keys` is waiting for the next commit.
  bool HasPendingExcept(const std::set<std::string>& keys) const;

  // Waiting time for a save file locked by another connection (default 2000 ms).
  void SetBusyTimeout(int ms);

  std::vector<Entry> All() const;  // sorted by key (byte order)
  // Every key in one JSON object. Floats always carry a decimal point or an exponent so that
  // they read back as floats; NaN and infinities, which JSON cannot hold, are written as null.
  std::string DumpJson() const;
  // The same for what the save file holds: the values as loaded or last committed, without the
  // changes still waiting for a commit. For a store without a file, the values in memory.
  std::string DumpSavedJson() const;

 private:
  struct Db;
  void Set(const std::string& key, Value value);
  bool Attach(const std::string& path, std::string& reason, bool& busy);
  void Detach();
  void ResetMemory();

  std::unique_ptr<Db> db_;
  bool OpenFile(const std::string& path);
  static std::string DumpValues(const std::map<std::string, Value>& values);
  bool Lock(const std::string& path);
  void Unlock();

  std::map<std::string, Value> values_;
  std::map<std::string, Value> saved_;  // what the file holds
  std::set<std::string> dirty_;
  std::string path_;
  bool open_ = false;
  int busyTimeoutMs_ = 2000;
  int failedCommits_ = 0;
  std::string lastCommitError_;
  int lockFd_ = -1;
  bool lockedElsewhere_ = false;
};

}  // namespace engine

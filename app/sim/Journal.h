// The journal of a run in progress: each finished play appended as one JSON line the moment its
// worker ends, and flushed to the disk, so that a run killed outright (SIGKILL, a lost node, the
// power) keeps its plays and --resume finds them. It lives in the report's folder, beside the
// report written when the run began, until a report holding all of its plays has been written.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/sim/Play.h"

namespace app::sim {

inline constexpr const char* kJournalFile = "journal.jsonl";

class PlayJournal {
 public:
  // A new, empty journal in `dir`, any old one removed first: the report written before this is
  // called must hold its plays, or they belong to a run this one replaces. Nothing, with one line
  // in `error`, when it cannot be made.
  static std::unique_ptr<PlayJournal> Start(const std::filesystem::path& dir, std::string& error);
  ~PlayJournal();
  PlayJournal(const PlayJournal&) = delete;
  PlayJournal& operator=(const PlayJournal&) = delete;

  // The play's line, on the disk when this returns true.
  bool Append(const PlayRecord& record, std::string& error);
  // Once a report with every play of the journal has been written, the journal goes.
  void Remove();

 private:
  PlayJournal(std::filesystem::path file, int fd) : file_(std::move(file)), fd_(fd) {}
  std::filesystem::path file_;
  int fd_ = -1;
};

// Removes the journal of `dir`, if there is one; false, with one line in `error`, when it is
// there and cannot be removed.
bool RemoveJournal(const std::filesystem::path& dir, std::string& error);

// The plays of a journal's text, each checked with `check` (empty: fine; otherwise what is
// wrong). A last line without its end is a line the run was killed while writing, and is left
// out. Nothing, with "line N: ..." in `error`, for a damaged or refused line before it.
std::optional<std::vector<PlayRecord>> ParseJournal(const std::string& text, std::string& error,
                                                    const RecordCheck& check = {});

}  // namespace app::sim

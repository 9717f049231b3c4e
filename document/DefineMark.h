#pragma once
// What a database definition keeps in its work folder while its tables and side files go down
// as one step (kDefineMarkName): written once the new side files lie beside the old ones and
// before the tables commit, removed once the new side files are in place. A folder that still
// has it was left part way. SettleDefineMark, before the folder is read again, finishes the step
// when its tables committed (the new side files are put in place) or undoes it when they did
// not (the new side files go, and a table that committed before the one that did not gets its
// bytes from before the step back), so that definitions, layouts, title and rows always match.
#include "platform/Table.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// A table's bytes from before the step, beside it while the step is under way.
inline constexpr const char* kTableCopySuffix = ".OLD";

struct TDefineMark {
  struct TMarkedTable {
    std::string File;           // its name in the work folder
    std::uint32_t Counter = 0;  // its header's change counter before the step
    bool Copy = false;          // its bytes from before the step lie beside it
  };
  // The tables the step writes, in commit order: the last one's commit is the step's.
  std::vector<TMarkedTable> Tables;
  // The side files whose new content lies beside them, by name in the work folder.
  std::vector<std::string> Files;
};

// The tables of the group's step: each file its transaction has written, and beside each one
// committed before the last, its bytes from before the step. False with the reason when a file
// is not directly in the folder, is a savepoint of an outer transaction or its copy cannot be
// written (copies written go again).
[[nodiscard]] bool MarkTables(const vela::TTableCommitGroup& group, const std::filesystem::path& folder,
                              TDefineMark& mark, std::string* errorText = nullptr);
// Written through the atomic replace (synced).
[[nodiscard]] bool WriteDefineMark(const std::filesystem::path& folder, const TDefineMark& mark,
                                   std::string* errorText = nullptr);
bool HasDefineMark(const std::filesystem::path& folder);
// The step is over: the table copies and then the mark go; the folder is synced.
void RemoveDefineMark(const std::filesystem::path& folder, const TDefineMark& mark);

enum class TMarkSettled {
  None,      // no mark
  Finished,  // the tables had committed: the new side files are in place
  Undone,    // they had not: the folder is as before the step
  Failed,    // the mark is damaged, a file could not be read or moved, or a table to be put back
             // is open (tablesOpen): the mark stays
};
// tablesOpen: the folder's tables are open in this program, so none may be replaced.
TMarkSettled SettleDefineMark(const std::filesystem::path& folder, bool tablesOpen, std::string* errorText = nullptr);

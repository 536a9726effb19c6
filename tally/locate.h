// Where the session log is found: in the directory that the MOSDAK variable names, in the
// current directory, or beside the program, tried in that order.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "tally/log_file.h"

inline constexpr std::string_view kLogName = "MOSDAK.TEL";
inline constexpr const char* kLogVariable = "MOSDAK";

// Looks an environment variable up; nothing when it is not set.
using Environment = std::function<std::optional<std::string>(const char* name)>;

// The variable's value with a separator added unless it ends in one, then the file name; nothing
// when the variable is not set. An empty value names the root directory.
std::optional<std::string> path_from_env(const Environment& environment, const char* variable,
                                         std::string_view file_name);

// The directory part of the program's path (up to its last separator), then the file name.
std::string path_beside_program(std::string_view program_path, std::string_view file_name);

enum class LocateStatus { found, missing };

struct LocatedLog {
  LocateStatus status;
  TextFile log;
};

// Opens the first candidate that is a readable file; a candidate that does not open, or is no
// regular file, is passed over. An empty `program_path` (not known) gives no place beside it.
LocatedLog find_session_log(const Environment& environment, std::string_view program_path);

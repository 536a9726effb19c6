/*
 * Builds the candidate paths for the session log, then opens them in turn until one succeeds. A
 * place that is unknown stays in the list as nullopt and is skipped, which keeps the order fixed.
 * The opened file passes to text_file, whose result closes it when destroyed.
 */
#include "tally/locate.h"

std::optional<std::string> path_from_env(const Environment& environment, const char* variable,
                                         std::string_view file_name) {
  std::optional<std::string> value = environment(variable);
  if (!value) return std::nullopt;
  std::string path = *value;
  // The empty test comes first because back() on an empty string is undefined.
  if (path.empty() || !host::is_separator(path.back())) path += host::kSeparator;
  path += file_name;
  return path;
}

std::string path_beside_program(std::string_view program_path, std::string_view file_name) {
  std::size_t keep = 0;
  for (std::size_t i = 0; i < program_path.size(); ++i) {
    // Ends one past the last separator: 1 for "/plovik", 0 for "plovik", which leaves the bare
    // file name.
    if (host::is_separator(program_path[i])) keep = i + 1;
  }
  std::string path(program_path.substr(0, keep));
  path += file_name;
  return path;
}

LocatedLog find_session_log(const Environment& environment, std::string_view program_path) {
  std::optional<std::string> candidates[] = {
      path_from_env(environment, kLogVariable, kLogName),
      std::string(kLogName),
      // No folder of its own when the program's path is not known.
      program_path.empty() ? std::nullopt
                           : std::optional<std::string>(path_beside_program(program_path, kLogName)),
  };
  for (const std::optional<std::string>& candidate : candidates) {
    if (!candidate) continue;
    host::File file;
    if (host::open_for_reading(*candidate, file) == host::OpenStatus::ok) {
      return {LocateStatus::found, text_file(file)};
    }
  }
  return {LocateStatus::missing, {}};
}

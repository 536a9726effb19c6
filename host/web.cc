// The host interface for the page (web/): the page's folder, its files, the process and what a
// run prints. The program runs in a worker of the page; the calls into the page's script are
// read_page_file and fetch_page_file, console_printed and file_written below, which web/worker.js
// answers.
#include <emscripten.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "host/dos_text.h"
#include "host/host.h"
#include "host/outside_text.h"
#include "host/web.h"

namespace {

// Reads up to `size` bytes at `offset` of the page's file `page_file` into `buffer`, from what the
// worker holds of it: the number of bytes read, fewer only at the end of the file; -2 when the
// worker does not hold them, and -1 when the browser cannot read the file (changed or removed since
// it was chosen, say). Offsets are doubles, exact to 2^53.
EM_JS(double, read_page_file, (int page_file, double offset, int size, char* buffer), {
  const bytes = Module.readPageFile(page_file, offset, size);
  if (bytes === null) return -2;
  if (bytes === false) return -1;
  HEAPU8.set(bytes, buffer);
  return bytes.length;
});

// Waits until the worker holds the bytes of the page's file from `offset` on (a window of them, or
// up to the end of the file), or knows that it cannot read them. The browser's reads of a file
// wait, and the run waits with them: emscripten's Asyncify unwinds the program's stack here and
// winds it back once the bytes are there.
EM_ASYNC_JS(void, fetch_page_file, (int page_file, double offset), {
  await Module.fetchPageFile(page_file, offset);
});

// Hands the page what the run printed.
EM_JS(void, console_printed, (const char* bytes, int size), {
  Module.consolePrinted(HEAPU8.slice(bytes, bytes + size));
});

// Hands the page a file that the run wrote, its name and its bytes.
EM_JS(void, file_written, (const char* name, int name_size, const char* bytes, int size), {
  Module.fileWritten(HEAPU8.slice(name, name + name_size), HEAPU8.slice(bytes, bytes + size));
});

// Hands the page the log's history: its CSV and the notes. Counts are doubles, exact to 2^53.
EM_JS(void, history_made, (const char* csv, int size, int unreadable, double no_month,
                           double other_years, int years_kept), {
  Module.historyMade(HEAPU8.slice(csv, csv + size), {
    unreadable: unreadable !== 0, noMonth: no_month, otherYears: other_years,
    yearsKept: years_kept,
  });
});

// A file of the page's folder: the page's own, read through read_page_file, or bytes held here.
struct FolderFile {
  std::string name;
  int page_file = -1;  // the page's number for it; -1 for bytes held here
  std::string bytes;
};

std::vector<FolderFile>& folder() {
  static std::vector<FolderFile> files;
  return files;
}

// The folder's file that `path` names: the exact name, otherwise the first in byte order that
// matches without regard to ASCII case; -1 when there is none, or when `path` names another folder.
int find(std::string_view path) {
  if (path.find(host::kSeparator) != std::string_view::npos) return -1;
  const std::vector<FolderFile>& files = folder();
  int found = -1;
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (files[i].name == path) return static_cast<int>(i);
    if (host::same_ignoring_ascii_case(files[i].name, path) &&
        (found < 0 || files[i].name < files[static_cast<std::size_t>(found)].name)) {
      found = static_cast<int>(i);
    }
  }
  return found;
}

}  // namespace

namespace host {

void clear_folder() { folder().clear(); }

void add_page_file(std::string_view name, int page_file) {
  folder().push_back({std::string(name), page_file, {}});
}

void add_held_file(std::string_view name, std::string_view bytes) {
  folder().push_back({std::string(name), -1, std::string(bytes)});
}

bool is_separator(char c) { return c == kSeparator; }

OpenStatus open_for_reading(const std::string& path, File& out) {
  const int i = find(path);
  if (i < 0) return OpenStatus::missing;
  out.entry = i;
  return OpenStatus::ok;
}

long long read_at(const File& file, std::uint64_t offset, char* buffer, std::size_t size) {
  if (file.entry < 0 || static_cast<std::size_t>(file.entry) >= folder().size()) return -1;
  const FolderFile& source = folder()[static_cast<std::size_t>(file.entry)];
  if (source.page_file < 0) {
    if (offset >= source.bytes.size()) return 0;
    const std::size_t n = std::min(size, source.bytes.size() - static_cast<std::size_t>(offset));
    std::memcpy(buffer, source.bytes.data() + offset, n);
    return static_cast<long long>(n);
  }
  // The reader's buffer is far below 2 GiB: the size is an int to the page.
  const double at = static_cast<double>(offset);
  const int wanted = static_cast<int>(size);
  double n = read_page_file(source.page_file, at, wanted, buffer);
  if (n == -2) {
    fetch_page_file(source.page_file, at);
    n = read_page_file(source.page_file, at, wanted, buffer);
  }
  return n < 0 ? -1 : static_cast<long long>(n);
}

void close(File& file) { file.entry = -1; }

bool replace_file(const std::string& path, std::string_view contents) {
  const int i = find(path);
  if (i < 0) {
    if (path.empty() || path.find(kSeparator) != std::string::npos) return false;
    add_held_file(path, contents);
  } else {
    // A file of the page's under that name becomes the bytes written, under its own name.
    FolderFile& target = folder()[static_cast<std::size_t>(i)];
    target.page_file = -1;
    target.bytes = contents;
  }
  const FolderFile& written = folder()[static_cast<std::size_t>(i < 0 ? folder().size() - 1 : i)];
  file_written(written.name.data(), static_cast<int>(written.name.size()), written.bytes.data(),
               static_cast<int>(written.bytes.size()));
  return true;
}

std::optional<std::string> environment(const char*) { return std::nullopt; }

std::string program_path(const char*) { return ""; }

int show(const Output& output, int status, std::string_view) {
  // The page shows the text: outside text drives neither its colours nor anything else.
  std::string shown;
  for (const Piece& piece : pieces(output)) {
    shown += piece.outside ? controls_shown(piece.bytes) : std::string(piece.bytes);
  }
  console_printed(shown.data(), static_cast<int>(shown.size()));
  return status;
}

void show_history(std::string_view csv, const HistoryNotes& notes) {
  history_made(csv.data(), static_cast<int>(csv.size()), notes.unreadable ? 1 : 0,
               static_cast<double>(notes.records_of_no_month),
               static_cast<double>(notes.records_of_other_years),
               static_cast<int>(notes.years_kept));
}

}  // namespace host

// The web host's own: the page's folder, which the page's entry point (app/web_main.cc) fills.
// The program runs in a worker of the page (web/), on the files that the page hands it.
//
// The page's folder is the program's current folder, and its only one. The page fills it before
// each run (app/web_main.cc): the log that the user chose, as MOSDAK.TEL, and the settings file
// when the user asks for the summary. Names match without regard to ASCII case, as on Windows: the
// folder finds "mosdak.tel" as "MOSDAK.TEL". A path with a '/' names a file in another folder,
// which does not exist. A file of the page's is read in slices as the reader asks for them
// (web/worker.js, read_page_file), never whole; what replace_file writes is kept in the folder and
// handed to the page (web/worker.js, file_written), which offers it for download. What a run
// prints is handed to the page whole at its end (host::show; web/worker.js, console_printed), and
// the log's history that the page's entry point makes, its CSV and what it left out, at the end of
// the walk that made it (host::show_history; web/worker.js, history_made).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace host {

// Empties the folder: a run starts with only the files the page puts there.
void clear_folder();
// A file that the page holds (a File that the user chose), which the page's reader names
// `page_file`.
void add_page_file(std::string_view name, int page_file);
// A file whose bytes are held here.
void add_held_file(std::string_view name, std::string_view bytes);

// What the page says of the log's history beside its CSV: whether the log could be read to the
// history's end, how many records went into no month (their month outside 1 to 12) and into no
// year (past the years kept), and how many years are kept at most.
struct HistoryNotes {
  bool unreadable = false;
  std::uint64_t records_of_no_month = 0;
  std::uint64_t records_of_other_years = 0;
  std::size_t years_kept = 0;
};
// Hands the page the log's history: its CSV's bytes (none when the log could not be read), and
// the notes.
void show_history(std::string_view csv, const HistoryNotes& notes);

}  // namespace host

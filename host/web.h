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
// prints is handed to the page whole at its end (host::show; web/worker.js, console_printed).
#pragma once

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

}  // namespace host

// plovik: one month's telephone charges, call minutes, service charge and logins from the
// dial-up program's session log.
#include "app/run.h"
#include "host/host.h"
#include "report/texts.h"

int main(int argc, char** argv) {
  RunInputs inputs;
  inputs.arguments = host::arguments(argc, argv);
  inputs.environment = [](const char* name) { return host::environment(name); };
  inputs.date = host::local_date();
  inputs.program_path = host::program_path(argc > 0 ? argv[0] : nullptr);

  host::Console console = host::open_console();
  Output out;
  out.write = [&console](std::string_view bytes) { return host::console_write(console, bytes); };
  out.write_data = [&console](std::string_view bytes) {
    return host::console_write_data(console, bytes);
  };
  out.finish = [&console] { return host::console_finish(console); };
  const int status = run(inputs, out);
  // A console that closes with the program keeps the report, or the message, until a key.
  host::console_pause(console, texts::kPressAnyKey.view());
  return status;
}

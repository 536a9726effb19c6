// plovik: one month's telephone charges, call minutes, service charge and logins from the
// dial-up program's session log.
#include "app/run.h"

int main(int argc, char** argv) { return run_from_host(argc, argv); }

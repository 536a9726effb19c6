// Holds a file open with no sharing, as sync clients, indexers and virus scanners do to a file
// just written, for the Windows tests: plovik_hold FILE MILLISECONDS. Says "held" on standard
// output once the file is held, then lets it go after that long.
#include <windows.h>

#include <shellapi.h>

#include <cstdio>
#include <cstdlib>

int main() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (argv == nullptr || argc != 3) return 2;
  HANDLE file = CreateFileW(argv[1], GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 1;
  std::fputs("held\n", stdout);
  std::fflush(stdout);
  Sleep(static_cast<DWORD>(_wtol(argv[2])));
  CloseHandle(file);
  return 0;
}

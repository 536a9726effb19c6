# Hardening, included by the top CMakeLists.txt before any target is made.
#
# Every POSIX build with optimisation (Release, RelWithDebInfo, the default, and MinSizeRel) gets
# the hardening that dpkg-buildflags gives Debian's packages, each flag only where the compiler or
# the linker takes it: the stack protector, fortified C library calls, format strings checked,
# control-flow protection where the target has it, relocations read-only and bound at start, and
# a position-independent program. The sanitizer and fuzzing builds check more than these and are
# left as they are, and so is the page (EMSCRIPTEN), which runs in the browser's sandbox.
if(NOT WIN32 AND NOT EMSCRIPTEN AND NOT PLOVIK_SANITIZE AND NOT PLOVIK_FUZZ)
  include(CheckCXXCompilerFlag)
  include(CheckLinkerFlag)
  include(CheckPIESupported)
  set(plovik_optimised "$<CONFIG:Release,RelWithDebInfo,MinSizeRel>")
  # Flags that go together are joined by "@".
  set(plovik_hardening_flags
    -fstack-protector-strong
    -U_FORTIFY_SOURCE@-D_FORTIFY_SOURCE=3  # with the optimisation these builds have
    -Wformat@-Werror=format-security
    -fcf-protection)
  foreach(flags IN LISTS plovik_hardening_flags)
    string(MAKE_C_IDENTIFIER "PLOVIK_CXX_TAKES_${flags}" taken)
    string(REPLACE "@" " " flags_text "${flags}")
    check_cxx_compiler_flag("${flags_text}" ${taken})
    if(${taken})
      string(REPLACE "@" ";" flags "${flags}")
      foreach(flag IN LISTS flags)
        add_compile_options("$<${plovik_optimised}:${flag}>")
      endforeach()
    endif()
  endforeach()
  check_linker_flag(CXX "LINKER:-z,relro,-z,now" PLOVIK_LINKER_TAKES_RELRO_NOW)
  if(PLOVIK_LINKER_TAKES_RELRO_NOW)
    add_link_options("$<${plovik_optimised}:LINKER:-z,relro,-z,now>")
  endif()
  check_pie_supported(LANGUAGES CXX)
  if(CMAKE_CXX_LINK_PIE_SUPPORTED)
    set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  endif()
endif()

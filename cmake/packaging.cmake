# What cmake --install and cpack put where, and the texts they take, made from the sources;
# included by the top CMakeLists.txt once the program is made.

# Makes the texts of the build and of the packages from the sources (tools/doc_texts.h): run
# where the build runs, so that a cross build compiles it for this machine, with its compiler
# (PLOVIK_BUILD_CXX), as one command.
set(PLOVIK_DOC_TEXTS_SOURCES tools/doc_texts.cc tools/doc_texts_main.cc)
set(PLOVIK_DOC_TEXTS_DEPENDS plovik_doc_texts tools/doc_texts.h ${PLOVIK_DOC_TEXTS_SOURCES})
if(CMAKE_CROSSCOMPILING)
  # (in a folder of its own: a file of the target's name beside the target would be its own
  # dependency)
  set(PLOVIK_DOC_TEXTS ${CMAKE_CURRENT_BINARY_DIR}/build-machine/plovik_doc_texts)
  find_program(PLOVIK_BUILD_CXX NAMES c++ g++ clang++ REQUIRED)
  add_custom_command(OUTPUT ${PLOVIK_DOC_TEXTS}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/build-machine
    COMMAND ${PLOVIK_BUILD_CXX} -std=c++20 -O2 -I. -o ${PLOVIK_DOC_TEXTS} ${PLOVIK_DOC_TEXTS_SOURCES}
    WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
    DEPENDS tools/doc_texts.h ${PLOVIK_DOC_TEXTS_SOURCES} VERBATIM)
  add_custom_target(plovik_doc_texts DEPENDS ${PLOVIK_DOC_TEXTS})
else()
  set(PLOVIK_DOC_TEXTS ${CMAKE_CURRENT_BINARY_DIR}/plovik_doc_texts)
  add_executable(plovik_doc_texts ${PLOVIK_DOC_TEXTS_SOURCES})
  target_include_directories(plovik_doc_texts PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
endif()

# cmake --install puts the program, its manuals (English, and Japanese in UTF-8) and its documents
# under the prefix; cpack makes packages from the same rules: DEB and TGZ, or, from a Windows
# build, a ZIP whose folder plovik-VERSION-win64 holds plovik.exe, the guide in Japanese and
# English and the licence as texts for Notepad, and the sample log in sample\, where it can never
# stand in for a user's own MOSDAK.TEL when the files are copied beside one. Every file installed
# is in the sources or made with the program, so that an install after any build that made the
# program (cmake --build build --target plovik, say) finds them all.
if(WIN32)
  # The zip's texts for Notepad: the guide, written for the zip's users (zip/README.ja.txt.in and
  # zip/README.txt.in, with the version and the copyright notice of LICENSE filled in), and the
  # licence.
  set(PLOVIK_ZIP_TEXTS zip/README.ja.txt zip/README.txt zip/LICENSE.txt)
  file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/zip)
  foreach(guide README.ja.txt README.txt)
    add_custom_command(OUTPUT zip/${guide}
      COMMAND ${PLOVIK_DOC_TEXTS} guide ${CMAKE_CURRENT_SOURCE_DIR}/zip/${guide}.in zip/${guide}
              ${PROJECT_VERSION} ${PLOVIK_COPYRIGHT}
      DEPENDS zip/${guide}.in ${PLOVIK_DOC_TEXTS_DEPENDS} VERBATIM)
  endforeach()
  add_custom_command(OUTPUT zip/LICENSE.txt
    COMMAND ${PLOVIK_DOC_TEXTS} notepad ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE zip/LICENSE.txt
    DEPENDS LICENSE ${PLOVIK_DOC_TEXTS_DEPENDS} VERBATIM)
  add_custom_target(plovik_zip_texts DEPENDS ${PLOVIK_ZIP_TEXTS})
  add_dependencies(plovik plovik_zip_texts)
  install(TARGETS plovik RUNTIME DESTINATION .)
  list(TRANSFORM PLOVIK_ZIP_TEXTS PREPEND ${CMAKE_CURRENT_BINARY_DIR}/)
  install(FILES ${PLOVIK_ZIP_TEXTS} DESTINATION .)
  install(FILES examples/MOSDAK.TEL DESTINATION sample)
else()
  # The Japanese manual is installed with the points where a line may break between Japanese
  # characters (tools/doc_texts.cc), made with the program.
  add_custom_command(OUTPUT man/ja/plovik.1
    COMMAND ${CMAKE_COMMAND} -E make_directory man/ja
    COMMAND ${PLOVIK_DOC_TEXTS} japanese-manual ${CMAKE_CURRENT_SOURCE_DIR}/man/ja/plovik.1
            man/ja/plovik.1
    DEPENDS man/ja/plovik.1 ${PLOVIK_DOC_TEXTS_DEPENDS} VERBATIM)
  add_custom_target(plovik_ja_manual DEPENDS man/ja/plovik.1)
  add_dependencies(plovik plovik_ja_manual)
  install(TARGETS plovik RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES man/plovik.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/man/ja/plovik.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/ja/man1)
  install(FILES README.md README.ja.md LICENSE CHANGELOG.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
  install(FILES examples/MOSDAK.TEL DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
endif()
# The page (web/), built beforehand by an emscripten build (tools/build-web): named here, it is
# installed beside plovik.exe in the zip, or in /usr/share/plovik/; without it, nothing of the web
# is installed.
set(PLOVIK_WEB_PAGE "" CACHE FILEPATH "An already-built plovik.html to install (tools/build-web)")
if(PLOVIK_WEB_PAGE)
  if(NOT EXISTS ${PLOVIK_WEB_PAGE})
    message(FATAL_ERROR "PLOVIK_WEB_PAGE: no ${PLOVIK_WEB_PAGE} (tools/build-web builds the page)")
  endif()
  if(WIN32)
    install(FILES ${PLOVIK_WEB_PAGE} DESTINATION . RENAME plovik.html)
  else()
    install(FILES ${PLOVIK_WEB_PAGE} DESTINATION ${CMAKE_INSTALL_DATADIR}/plovik RENAME plovik.html)
  endif()
endif()

set(CPACK_PACKAGE_NAME plovik)
set(CPACK_PACKAGE_VENDOR "The plovik authors")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "monthly telephone charges and logins from a dial-up session log")
set(CPACK_PACKAGE_DESCRIPTION
  "plovik reads the session log MOSDAK.TEL that a dial-up communications
program keeps, one record per online session, and reports one month in
Japanese with ANSI colours: the telephone charges, the call minutes, the
online service's usage charge and the logins, each with its daily average,
a comparison with the month before and a judgement of the month's pace,
and the early-morning logins. With a settings file it also writes a
tab-separated summary of both months.")
set(CPACK_STRIP_FILES ON)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(CPACK_SYSTEM_NAME win64)
  else()
    set(CPACK_SYSTEM_NAME win32)
  endif()
else()
  set(CPACK_GENERATOR "DEB;TGZ")
endif()

# Debian: the file name and fields Debian's tools expect; Depends from the program's libraries.
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The Maintainer: DEBFULLNAME and DEBEMAIL as cpack finds them, else this (plovik_doc_texts
# debian-maintainer, run by cpack from cmake/cpack_options.cmake).
set(PLOVIK_DEB_MAINTAINER "The plovik authors <authors@plovik.invalid>" CACHE STRING
  "The Debian package's Maintainer, \"Name <address>\", where DEBFULLNAME and DEBEMAIL are not set")
set(CPACK_PLOVIK_DEB_MAINTAINER "${PLOVIK_DEB_MAINTAINER}")
set(CPACK_PLOVIK_SOURCE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
set(CPACK_PLOVIK_DOC_TEXTS ${PLOVIK_DOC_TEXTS})
set(CPACK_PLOVIK_STRIP "${CMAKE_STRIP}")
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_SOURCE_DIR}/cmake/cpack_options.cmake)
# Once the files are staged: the Debian package's documents (its copyright, changelog, and the
# manuals and documents compressed), the program without the sections that Debian strips, and a
# cross build's Depends; all but the second in the Debian package only.
if(NOT WIN32)
  set(CPACK_PRE_BUILD_SCRIPTS
    ${CMAKE_CURRENT_SOURCE_DIR}/cmake/debian_docs.cmake
    ${CMAKE_CURRENT_SOURCE_DIR}/cmake/strip_program.cmake
    ${CMAKE_CURRENT_SOURCE_DIR}/cmake/cross_depends.cmake)
endif()

# The source package (cpack --config CPackSourceConfig.cmake): plovik-VERSION-Source.tar.gz, the
# tree as git keeps it, without the builds inside it (build*/, and out/ of an IDE), git's own files
# and what editors and the fuzzer leave behind. Patterns are anchored at the top of the tree, so
# that a tree inside a folder named build-something is still packaged.
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_VERBATIM_VARIABLES ON)  # the patterns reach cpack as written here
string(REGEX REPLACE "([][+.*()^$?|\\\\])" "\\\\\\1" plovik_top "${CMAKE_CURRENT_SOURCE_DIR}")
set(CPACK_SOURCE_IGNORE_FILES
  "^${plovik_top}/build[^/]*/"
  "^${plovik_top}/out/"
  "^${plovik_top}/\\.git(/|$)"
  "\\.swp$"
  "~$"
  "/node_modules/"
  "/(crash|leak|timeout|oom|slow-unit)-[0-9a-f]+$")

# ---- Debian packages of the cross builds (cmake/linux-*.cmake) ----
# The toolchain file names the package's architecture. Its Depends are worked out by
# cmake/cross_depends.cmake from the target's libraries in the cross toolchain's sysroot,
# /usr/TRIPLET/lib. CPack's own run of dpkg-shlibdeps does not look there: it finds no C library
# for arm64, armhf and s390x, and for i386 this machine's 32-bit one, whose package (libc6-i386)
# is of this machine's architecture.
if(CMAKE_CROSSCOMPILING AND NOT WIN32 AND PLOVIK_CROSS_TRIPLET)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
  set(CPACK_PLOVIK_CROSS_LIBRARIES /usr/${PLOVIK_CROSS_TRIPLET}/lib)
  set(CPACK_PLOVIK_CROSS_COMPILER g++-${PLOVIK_CROSS_TRIPLET})
endif()

include(CPack)

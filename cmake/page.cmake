# The page (web/), the one thing an emscripten build makes; included by the top CMakeLists.txt.
#
# Built with emscripten (emcmake cmake, tools/test-web): the program's core with the web host, in
# a worker of one self-contained plovik.html that holds the page, its script, the worker's script
# and the WebAssembly, and needs nothing else, from file:// or any static web server. The wasm's
# memory is fixed: the log is read in slices, never whole. Nothing else is built for the web, and
# nothing is installed from this build; a native build installs a page built here
# (PLOVIK_WEB_PAGE, cmake/packaging.cmake).
add_executable(plovik_page app/web_main.cc)
target_link_libraries(plovik_page PRIVATE plovik_core)
# One module made by createPlovik() (its globals none of the page's), for a worker only, with no
# file system of emscripten's own, no eval, and memory of a fixed size, whose entry points are the
# page's run and the log's history (app/web_main.cc); the page hands it the wasm's bytes itself
# (web/worker.js), so that it never fetches them. Each waits for the log's bytes, which the
# browser reads asynchronously (host/web.cc, fetch_page_file), through Asyncify: only the
# functions that can reach that wait through direct calls are rewritten for it
# (ASYNCIFY_IGNORE_INDIRECT: the reads are reached by no call through a pointer), which keeps the
# wasm an eighth larger, not half as large again.
target_link_options(plovik_page PRIVATE
  -sMODULARIZE=1 -sEXPORT_NAME=createPlovik -sENVIRONMENT=worker -sFILESYSTEM=0
  -sDYNAMIC_EXECUTION=0 -sMALLOC=emmalloc
  -sINITIAL_MEMORY=1048576 -sTOTAL_STACK=131072 -sALLOW_MEMORY_GROWTH=0
  -sEXPORTED_FUNCTIONS=_plovik_page_run,_plovik_page_history -sEXPORTED_RUNTIME_METHODS=ccall
  -sASYNCIFY -sASYNCIFY_IGNORE_INDIRECT)
# emscripten's linker runs its JavaScript tools on node, which must find their modules (acorn)
# where Debian puts them: Debian's own node looks there, other builds of node need NODE_PATH.
if(IS_DIRECTORY /usr/share/nodejs)
  set_target_properties(plovik_page PROPERTIES
    CXX_LINKER_LAUNCHER "${CMAKE_COMMAND};-E;env;NODE_PATH=/usr/share/nodejs")
endif()
# The page is made by web/make_page.js, run by the node that emscripten runs on.
list(GET CMAKE_CROSSCOMPILING_EMULATOR 0 PLOVIK_NODE)
set(PLOVIK_PAGE_PARTS
  web/plovik.html web/page.css web/start.js web/page.js web/worker.js web/make_page.js)
add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/plovik.html
  COMMAND ${PLOVIK_NODE} ${CMAKE_CURRENT_SOURCE_DIR}/web/make_page.js ${CMAKE_CURRENT_SOURCE_DIR}
          $<TARGET_FILE:plovik_page> $<TARGET_FILE_DIR:plovik_page>/plovik_page.wasm
          ${PROJECT_VERSION} ${CMAKE_CURRENT_BINARY_DIR}/plovik.html
  DEPENDS plovik_page ${PLOVIK_PAGE_PARTS}
  COMMENT "Making plovik.html, the page with its script and its WebAssembly inside")
add_custom_target(plovik_html ALL DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/plovik.html)

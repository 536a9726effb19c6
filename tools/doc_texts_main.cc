// Makes the texts of the build and of the packages (tools/doc_texts.h), run by the build and by
// cpack (cmake/debian_docs.cmake, cmake/cpack_options.cmake):
//
//   plovik_doc_texts japanese-manual man/ja/plovik.1 OUT
//   plovik_doc_texts notepad LICENSE OUT
//   plovik_doc_texts guide zip/README.txt.in OUT VERSION COPYRIGHT
//   plovik_doc_texts debian-copyright LICENSE OUT
//   plovik_doc_texts debian-changelog CHANGELOG.md OUT VERSION MAINTAINER
//   plovik_doc_texts debian-maintainer FALLBACK
//
// The last prints the Maintainer that DEBFULLNAME and DEBEMAIL give, or FALLBACK. Each stops with
// status 1 and one sentence when the text cannot be made, and writes no OUT then.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "tools/doc_texts.h"

namespace {

int fail(const std::string& why) {
  std::fprintf(stderr, "plovik_doc_texts: %s\n", why.c_str());
  return 1;
}

bool read_file(const char* path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  text = bytes.str();
  return static_cast<bool>(in);
}

int write_file(const char* path, const doc_texts::Made& made) {
  if (!made.error.empty()) return fail(made.error);
  std::ofstream out(path, std::ios::binary);
  out << made.text;
  out.close();
  return out ? 0 : fail(std::string("cannot write ") + path);
}

const char* env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "debian-maintainer" && argc == 3) {
    const doc_texts::Made made = doc_texts::debian_maintainer(env("DEBFULLNAME"), env("DEBEMAIL"), argv[2]);
    if (!made.error.empty()) return fail(made.error);
    std::printf("%s\n", made.text.c_str());
    return 0;
  }
  const int arguments = command == "guide" || command == "debian-changelog" ? 6 : 4;
  std::string in;
  if (argc != arguments) {
    return fail("usage: plovik_doc_texts japanese-manual|notepad|debian-copyright IN OUT, "
                "guide IN OUT VERSION COPYRIGHT, debian-changelog IN OUT VERSION MAINTAINER, "
                "debian-maintainer FALLBACK");
  }
  if (!read_file(argv[2], in)) return fail(std::string("cannot read ") + argv[2]);
  if (command == "japanese-manual") return write_file(argv[3], {doc_texts::japanese_manual(in), ""});
  if (command == "notepad") return write_file(argv[3], doc_texts::notepad_text(in, std::nullopt));
  if (command == "guide") {
    return write_file(argv[3], doc_texts::notepad_text(in, doc_texts::Guide{argv[4], argv[5]}));
  }
  if (command == "debian-copyright") return write_file(argv[3], doc_texts::debian_copyright(in));
  if (command == "debian-changelog") {
    return write_file(argv[3], doc_texts::debian_changelog(in, argv[4], argv[5]));
  }
  return fail("no command " + command);
}

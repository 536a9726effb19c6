// The texts that the build and the packages make from the sources, each from one file's bytes
// (tools/doc_texts_main.cc runs them for the build and for cpack):
//
// - the Japanese manual as it is installed: man/ja/plovik.1 with its paragraphs broken into lines
//   where a Japanese reader pauses, the same under groff and mandoc (japanese_manual);
// - a text of the Windows zip for Notepad: CR LF, and for a guide the version and the copyright
//   notice filled in and a UTF-8 byte-order mark (notepad_text);
// - the Debian package's copyright, LICENSE in Debian's machine-readable format, its changelog,
//   CHANGELOG.md as a Debian changelog, and its Maintainer from DEBFULLNAME and DEBEMAIL.
#ifndef PLOVIK_TOOLS_DOC_TEXTS_H_
#define PLOVIK_TOOLS_DOC_TEXTS_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace doc_texts {

// A text made, or why it cannot be (one sentence, naming the file at fault).
struct Made {
  std::string text;
  std::string error;  // empty when the text was made
};

std::string japanese_manual(std::string_view source);
// A paragraph of the manual (its source's lines joined) as lines of at most WIDTH columns.
std::vector<std::string> japanese_lines(std::string_view text, int width);

// A guide's placeholders: @PROJECT_VERSION@ and @PLOVIK_COPYRIGHT@.
struct Guide {
  std::string version;
  std::string copyright;
};
// Every line end CR LF; with a guide, its placeholders filled in (any other is an error) and a
// byte-order mark at the start.
Made notepad_text(std::string_view text, const std::optional<Guide>& guide);

Made debian_copyright(std::string_view license);
// Each "## VERSION (YYYY-MM-DD)" of CHANGELOG.md an entry, its "- " items "  * ", signed by
// MAINTAINER on that day; the newest entry must be VERSION.
Made debian_changelog(std::string_view changelog, std::string_view version,
                      std::string_view maintainer);
// "Name <address>" as Debian's own tools (dch, dh_make) take it: the name from DEBFULLNAME, or
// from DEBEMAIL when that is "Name <address>", the address from DEBEMAIL; where neither is set,
// FALLBACK ("Name <address>"). One of them without the other is an error, never half a fallback.
Made debian_maintainer(std::string_view debfullname, std::string_view debemail,
                       std::string_view fallback);

}  // namespace doc_texts

#endif  // PLOVIK_TOOLS_DOC_TEXTS_H_

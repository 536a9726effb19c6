# The Japanese manual as it is installed: man/ja/plovik.1 with a zero-width break point (\:)
# between Japanese characters. Japanese puts no spaces between words, and groff breaks lines only
# at spaces and break points (but with the rules for Japanese that -mja loads, which man-db gives
# only to a page it finds under a man/ja directory), so without them a paragraph runs on far past
# the screen. Where Japanese keeps two characters together, no break point goes between them:
# none before closing brackets, the comma and full stop, the prolonged sound mark and small kana,
# none after opening brackets. They go into the text and the arguments of the font macros (.B,
# .BR, ...), and nowhere else: not into headings and the NAME section, which man-db's index reads
# (it would keep the colons), nor into tables, requests or comments. The source stays free of
# them, for whoever edits it.
#   cmake -DIN=man/ja/plovik.1 -DOUT=build/man/ja/plovik.1 -P cmake/man_break_points.cmake

# Any character but ASCII, as bytes of UTF-8: a lead byte and its continuation bytes.
string(ASCII 128 continuation_first)
string(ASCII 191 continuation_last)
string(ASCII 192 lead_first)
string(ASCII 247 lead_last)
set(lead "[${lead_first}-${lead_last}]")
set(wide "${lead}[${continuation_first}-${continuation_last}]+")

set(no_break_before 、 。 ， ． ・ ： ； ？ ！ ） 」 』 】 〕 ］ ｝ 〉 》 ー ～ 々
                    ぁ ぃ ぅ ぇ ぉ っ ゃ ゅ ょ ゎ ァ ィ ゥ ェ ォ ッ ャ ュ ョ ヮ ヵ ヶ)
set(no_break_after （ 「 『 【 〔 ［ ｛ 〈 《)

function(plovik_add_break_points line out)
  # Each match takes the lead byte of the character after it, so that every other pair of
  # neighbours is left for the second round.
  foreach(round 1 2)
    string(REGEX REPLACE "(${wide})(${lead})" "\\1\\\\:\\2" line "${line}")
  endforeach()
  foreach(closing IN LISTS no_break_before)
    string(REPLACE "\\:${closing}" "${closing}" line "${line}")
  endforeach()
  # After an opening bracket, also a zero-width \& for man-db's groff -mja, whose rules for
  # Japanese (ja.tmac) would otherwise break a line after the bracket at some widths.
  foreach(opening IN LISTS no_break_after)
    string(REPLACE "${opening}\\:" "${opening}" line "${line}")
    string(REPLACE "${opening}" "${opening}\\&" line "${line}")
  endforeach()
  set(${out} "${line}" PARENT_SCOPE)
endfunction()

include(${CMAKE_CURRENT_LIST_DIR}/next_line.cmake)
file(READ "${IN}" text)
set(manual "")
set(section 0)
set(in_table OFF)
while(NOT text STREQUAL "")
  plovik_next_line(text line)

  if(line MATCHES "^\\.SH")
    math(EXPR section "${section} + 1")
  elseif(line MATCHES "^\\.TS")
    set(in_table ON)
  elseif(line MATCHES "^\\.TE")
    set(in_table OFF)
  elseif(section GREATER 1 AND NOT in_table AND  # the first section is NAME
         (NOT line MATCHES "^[.']" OR line MATCHES "^\\.(B|I|BR|BI|IB|IR|RB|RI)( |$)"))
    plovik_add_break_points("${line}" line)
  endif()
  string(APPEND manual "${line}\n")
endwhile()
file(WRITE "${OUT}" "${manual}")

# A text of the Windows zip, made from its source for Notepad:
#   cmake -DIN=LICENSE -DOUT=LICENSE.txt -P cmake/notepad_text.cmake
#   cmake -DIN=zip/README.ja.txt.in -DOUT=README.ja.txt -DGUIDE=ON -DVERSION=2.51
#         "-DCOPYRIGHT=Copyright (c) 2026 The plovik authors" -P cmake/notepad_text.cmake
# Every line end becomes CR LF. With GUIDE, the text is one of the zip's guides (zip/*.txt.in):
# @PROJECT_VERSION@ in it becomes VERSION and @PLOVIK_COPYRIGHT@ COPYRIGHT, and it starts with a
# UTF-8 byte-order mark, so that every Notepad since Windows 7 takes it as UTF-8.
if(NOT IN OR NOT OUT)
  message(FATAL_ERROR
    "usage: cmake -DIN=FILE -DOUT=FILE [-DGUIDE=ON -DVERSION=V -DCOPYRIGHT=C] -P notepad_text.cmake")
endif()
file(READ "${IN}" text)
string(REPLACE "\r\n" "\n" text "${text}")
set(out "")
if(GUIDE)
  if(NOT VERSION OR NOT COPYRIGHT)
    message(FATAL_ERROR "notepad_text.cmake: a guide needs -DVERSION and -DCOPYRIGHT")
  endif()
  set(PROJECT_VERSION "${VERSION}")
  set(PLOVIK_COPYRIGHT "${COPYRIGHT}")
  string(CONFIGURE "${text}" text @ONLY)
  string(ASCII 239 187 191 out)  # the byte-order mark, EF BB BF
endif()
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE "${OUT}" "${out}${text}")

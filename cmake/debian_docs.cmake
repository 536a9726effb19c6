# Run by cpack once the files are staged: the documents of the Debian package as Debian's own tools
# make them. usr/share/doc/plovik gets
#   copyright      LICENSE in Debian's machine-readable format (for CHANGELOG.md's 'LICENSE' too);
#   changelog.gz   CHANGELOG.md as a Debian changelog, its newest entry the package's version,
#                  signed by the package's Maintainer;
# and every document there over 4 KB is compressed with gzip -9n (no name or time stamp, so the
# bytes do not change from build to build), but for the sample log in examples/, which the program
# reads as it is. The tarball keeps LICENSE and CHANGELOG.md as they are.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()
set(source ${CPACK_PLOVIK_SOURCE_DIR})
file(GLOB docs LIST_DIRECTORIES true "${CPACK_TEMPORARY_DIRECTORY}/*/share/doc/plovik")
list(LENGTH docs count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "no single share/doc/plovik staged in ${CPACK_TEMPORARY_DIRECTORY}")
endif()
file(REMOVE "${docs}/LICENSE" "${docs}/CHANGELOG.md")

# Lines of a text file as a list; ';' and brackets, which lists would take for their own, are held
# as placeholders until the text is written.
function(plovik_read_lines path out)
  file(READ "${path}" text)
  string(REPLACE ";" "@SEMICOLON@" text "${text}")
  string(REPLACE "[" "@OPEN@" text "${text}")
  string(REPLACE "]" "@CLOSE@" text "${text}")
  string(REGEX REPLACE "\n$" "" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  set(${out} "${lines}" PARENT_SCOPE)
endfunction()
function(plovik_write_lines path)
  string(REPLACE ";" "\n" text "${ARGN}")
  string(REPLACE "@SEMICOLON@" ";" text "${text}")
  string(REPLACE "@OPEN@" "[" text "${text}")
  string(REPLACE "@CLOSE@" "]" text "${text}")
  file(WRITE "${path}" "${text}\n")
endfunction()

# copyright: the notice of LICENSE in Copyright, and its terms from "Permission" on as the licence
# text, one space in, an empty line as " .".
plovik_read_lines("${source}/LICENSE" license)
set(holders "")
set(terms "")
set(in_terms OFF)
foreach(line IN LISTS license)
  if(line MATCHES "^Copyright \\(c\\) (.+)$")
    set(holders "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^Permission ")
    set(in_terms ON)
  endif()
  if(in_terms)
    if(line STREQUAL "")
      list(APPEND terms " .")
    else()
      list(APPEND terms " ${line}")
    endif()
  endif()
endforeach()
if(holders STREQUAL "" OR terms STREQUAL "")
  message(FATAL_ERROR "LICENSE has no \"Copyright (c)\" line or no terms from \"Permission\" on")
endif()
plovik_write_lines("${docs}/copyright"
  "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"
  "Upstream-Name: plovik"
  "Comment: The MIT licence, in the form Debian's format names Expat."
  ""
  "Files: *"
  "Copyright: ${holders}"
  "License: Expat"
  ${terms})

# changelog.gz: each "## VERSION (YYYY-MM-DD)" of CHANGELOG.md becomes an entry, its "- " items
# "  * " and their continued lines four spaces in.
set(month_names Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
set(day_names Thu Fri Sat Sun Mon Tue Wed)  # 1970-01-01 was a Thursday
function(plovik_debian_date year month day out)
  # Days since 1970-01-01 of a date of the Gregorian calendar.
  set(y ${year})
  if(month LESS_EQUAL 2)
    math(EXPR y "${year} - 1")
  endif()
  math(EXPR era "${y} / 400")  # years from 1 on
  math(EXPR yoe "${y} - ${era} * 400")
  math(EXPR mp "(${month} + 9) % 12")
  math(EXPR doy "(153 * ${mp} + 2) / 5 + ${day} - 1")
  math(EXPR doe "${yoe} * 365 + ${yoe} / 4 - ${yoe} / 100 + ${doy}")
  math(EXPR days "${era} * 146097 + ${doe} - 719468")
  math(EXPR weekday "${days} % 7")
  math(EXPR month_index "${month} - 1")
  list(GET day_names ${weekday} day_name)
  list(GET month_names ${month_index} month_name)
  if(day LESS 10)
    set(day "0${day}")  # as date -R writes it
  endif()
  set(${out} "${day_name}, ${day} ${month_name} ${year} 00:00:00 +0000" PARENT_SCOPE)
endfunction()

plovik_read_lines("${source}/CHANGELOG.md" changes)
set(entries "")
set(trailer "")
set(first_version "")
foreach(line IN LISTS changes)
  if(line MATCHES "^## ([^ ]+) \\(([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])\\)$")
    if(NOT trailer STREQUAL "")
      list(APPEND entries "" "${trailer}" "")
    endif()
    if(first_version STREQUAL "")
      set(first_version "${CMAKE_MATCH_1}")
    endif()
    math(EXPR month "${CMAKE_MATCH_3}")
    math(EXPR day "${CMAKE_MATCH_4}")
    plovik_debian_date(${CMAKE_MATCH_2} ${month} ${day} date)
    list(APPEND entries "plovik (${CMAKE_MATCH_1}) unstable@SEMICOLON@ urgency=medium" "")
    set(trailer " -- ${CPACK_DEBIAN_PACKAGE_MAINTAINER}  ${date}")
  elseif(line MATCHES "^## ")
    message(FATAL_ERROR "CHANGELOG.md: a heading that is not \"## VERSION (YYYY-MM-DD)\": ${line}")
  elseif(trailer STREQUAL "" OR line STREQUAL "")
    # before the first entry, or between items
  elseif(line MATCHES "^- (.*)$")
    list(APPEND entries "  * ${CMAKE_MATCH_1}")
  elseif(line MATCHES "^  (.*)$")
    list(APPEND entries "    ${CMAKE_MATCH_1}")
  else()
    list(APPEND entries "  ${line}")
  endif()
endforeach()
if(NOT first_version STREQUAL CPACK_PACKAGE_VERSION)
  message(FATAL_ERROR "CHANGELOG.md's newest entry is \"${first_version}\", the package's version "
                      "${CPACK_PACKAGE_VERSION}: add its entry at the top")
endif()
list(APPEND entries "" "${trailer}")
plovik_write_lines("${docs}/changelog" "${entries}")

file(GLOB_RECURSE documents "${docs}/*")
foreach(document IN LISTS documents)
  file(SIZE "${document}" size)
  get_filename_component(name "${document}" NAME)
  if(name STREQUAL "changelog" OR (size GREATER 4096 AND NOT name MATCHES "\\.gz$" AND
     NOT name STREQUAL "copyright" AND NOT document MATCHES "/examples/"))
    execute_process(COMMAND gzip -9nf "${document}" COMMAND_ERROR_IS_FATAL ANY)
  endif()
endforeach()

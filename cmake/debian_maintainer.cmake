# The Debian package's Maintainer, taken as Debian's own tools (dch, dh_make) take it: the name
# from DEBFULLNAME, or from DEBEMAIL when that is "Name <address>", and the address from DEBEMAIL.
# When neither is set it is the fallback, "Name <address>" (the cache variable
# PLOVIK_DEB_MAINTAINER); one of them set without the other is an error, never half a fallback.
# cpack reads the environment when it makes the package.
#
# `cmake -DPLOVIK_DEB_MAINTAINER="Name <address>" -P cmake/debian_maintainer.cmake` prints what a
# package made now would name.

function(plovik_split_contact contact name_out address_out)
  set(name "")
  set(address "")
  string(STRIP "${contact}" contact)
  if(contact MATCHES "^([^<>]*[^<> ])[ ]*<([^<> ]+@[^<> ]+)>$")
    set(name "${CMAKE_MATCH_1}")
    set(address "${CMAKE_MATCH_2}")
  elseif(contact MATCHES "^<?([^<> ]+@[^<> ]+)>?$")
    set(address "${CMAKE_MATCH_1}")
  elseif(NOT contact STREQUAL "")
    message(FATAL_ERROR "not a mail address, nor \"Name <address>\": ${contact}")
  endif()
  set(${name_out} "${name}" PARENT_SCOPE)
  set(${address_out} "${address}" PARENT_SCOPE)
endfunction()

function(plovik_debian_maintainer fallback out)
  plovik_split_contact("$ENV{DEBEMAIL}" name address)
  string(STRIP "$ENV{DEBFULLNAME}" full_name)
  if(NOT full_name STREQUAL "")
    set(name "${full_name}")
  endif()
  if(address STREQUAL "" AND name STREQUAL "")
    plovik_split_contact("${fallback}" name address)
    if(name STREQUAL "" OR address STREQUAL "")
      message(FATAL_ERROR "The Debian package needs a maintainer: set DEBFULLNAME and DEBEMAIL, "
                          "or PLOVIK_DEB_MAINTAINER to \"Name <address>\" (now \"${fallback}\")")
    endif()
  elseif(address STREQUAL "")
    message(FATAL_ERROR "DEBFULLNAME is set but DEBEMAIL is not: set both for the Maintainer")
  elseif(name STREQUAL "")
    message(FATAL_ERROR "DEBEMAIL gives no name: set DEBFULLNAME too, or DEBEMAIL to \"Name <address>\"")
  endif()
  set(${out} "${name} <${address}>" PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  plovik_debian_maintainer("${PLOVIK_DEB_MAINTAINER}" maintainer)
  message("${maintainer}")
endif()

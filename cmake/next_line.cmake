# For the scripts that rewrite a text line by line: plovik_next_line(TEXT LINE) moves the first
# line of the variable TEXT, without its line end, into LINE (a last line may lack its line end).
# Lines are taken by position: a CMake list would take the text's ';', '\' and brackets for its
# own.
macro(plovik_next_line text_variable line_variable)
  string(FIND "${${text_variable}}" "\n" plovik_end)
  if(plovik_end EQUAL -1)
    set(${line_variable} "${${text_variable}}")
    set(${text_variable} "")
  else()
    string(SUBSTRING "${${text_variable}}" 0 ${plovik_end} ${line_variable})
    math(EXPR plovik_end "${plovik_end} + 1")
    string(SUBSTRING "${${text_variable}}" ${plovik_end} -1 ${text_variable})
  endif()
endmacro()

# Installs the script sources and their compiled libraries into an installation tree, run
# by every build:
#   cmake -DPROGRAM=<gs_library_build> -DSOURCE=<library sources> -DDIST=<installation>
#         -DRECORD=<record file> -P install_script_libraries.cmake
# For every "<name>.gs" of SOURCE the installation's scripts/ holds the same bytes and its
# libraries/ holds "<name>.gsl", which PROGRAM compiles from the installed copy (a library
# names the file it was compiled from, so it cannot be compiled elsewhere and copied).
# RECORD lists each library the last compile wrote with the SHA-256 of its bytes. Every
# library is compiled again when an installed source is missing or differs from its
# source, a library is missing or differs from what the record says was written, a source
# was added or removed, or PROGRAM was built after the record was written; otherwise
# nothing is written. The installed source and library of a source that is gone are
# removed; other files of the installation's scripts/ and libraries/ are never touched.
foreach(argument PROGRAM SOURCE DIST RECORD)
  if(NOT DEFINED ${argument})
    message(FATAL_ERROR "install_script_libraries.cmake needs -D${argument}=...")
  endif()
endforeach()

include(${CMAKE_CURRENT_LIST_DIR}/glob_literal.cmake)
kodrin_glob_literal(${SOURCE} literal_source)
file(GLOB sources LIST_DIRECTORIES false RELATIVE ${SOURCE} ${literal_source}/*.gs)
list(SORT sources)
list(TRANSFORM sources REPLACE "\\.gs$" "" OUTPUT_VARIABLE names)

# A record line is the library's hash (64 hex digits), a space and its name.
set(recorded_names)
if(EXISTS ${RECORD})
  file(STRINGS ${RECORD} lines)
  foreach(line IN LISTS lines)
    string(SUBSTRING "${line}" 65 -1 name)
    string(SUBSTRING "${line}" 0 64 recorded_${name})
    list(APPEND recorded_names ${name})
  endforeach()
endif()

function(installation_is_current result)
  set(${result} FALSE PARENT_SCOPE)
  if(NOT EXISTS ${RECORD} OR ${PROGRAM} IS_NEWER_THAN ${RECORD} OR NOT recorded_names STREQUAL names)
    return()
  endif()
  foreach(name IN LISTS names)
    set(installed_source ${DIST}/scripts/${name}.gs)
    set(library ${DIST}/libraries/${name}.gsl)
    foreach(file ${installed_source} ${library})
      if(NOT EXISTS ${file} OR IS_DIRECTORY ${file})
        return()
      endif()
    endforeach()
    file(SHA256 ${SOURCE}/${name}.gs wanted)
    file(SHA256 ${installed_source} found)
    file(SHA256 ${library} written)
    if(NOT found STREQUAL wanted OR NOT written STREQUAL recorded_${name})
      return()
    endif()
  endforeach()
  set(${result} TRUE PARENT_SCOPE)
endfunction()

installation_is_current(current)
if(current)
  return()
endif()

file(REMOVE ${RECORD})
foreach(name IN LISTS recorded_names names)
  file(REMOVE_RECURSE ${DIST}/scripts/${name}.gs ${DIST}/libraries/${name}.gsl)
endforeach()
execute_process(COMMAND ${PROGRAM} ${SOURCE} ${DIST} RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "the script libraries did not compile")
endif()
set(record "")
foreach(name IN LISTS names)
  file(SHA256 ${DIST}/libraries/${name}.gsl written)
  string(APPEND record "${written} ${name}\n")
endforeach()
file(WRITE ${RECORD} "${record}")

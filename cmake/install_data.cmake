# Copies the source's data folder into an installation tree, run by every build:
#   cmake -DSOURCE=<data folder> -DDIST=<installation> -DMANIFEST=<list file> -P install_data.cmake
# The files of data/ go to the installation's data/, the validation templates of
# data/VAVIrov/ to its own VAVIrov/, and any other folder below data/ stays below data/.
# An installed file is written only when it is missing or its bytes differ from its
# source's. A file that an earlier run installed and whose source is gone is removed, and
# so is each of its folders that this leaves empty; files the installation got otherwise
# (the user's own) are never touched. MANIFEST lists
# the installed files, one path relative to the installation a line, and is written only
# when that list changes.
# Every name a file may have installs: a CMake list splits at ";", groups what stands
# between "[" and "]" and escapes with "\", so the names are kept in lists in a coded form
# that holds none of these, and decoded only where a file is read or written. Links are
# followed, so a linked folder installs as if the folder were there. A name holding a line
# break (it cannot be one line of MANIFEST), a FIFO, socket or device, a link to nothing and
# a link loop stop the build with the path named, before anything is written.
cmake_minimum_required(VERSION 3.25)
foreach(argument SOURCE DIST MANIFEST)
  if(NOT DEFINED ${argument})
    message(FATAL_ERROR "install_data.cmake needs -D${argument}=...")
  endif()
endforeach()

# The lines of text as a list of coded names, without empty lines.
function(coded_lines text result)
  string(REPLACE "%" "%p" text "${text}")
  string(REPLACE ";" "%s" text "${text}")
  string(REPLACE "[" "%o" text "${text}")
  string(REPLACE "]" "%c" text "${text}")
  string(REPLACE "\\" "%b" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  list(REMOVE_ITEM lines "")
  set(${result} ${lines} PARENT_SCOPE)
endfunction()

function(decoded coded result)
  string(REPLACE "%s" ";" coded "${coded}")
  string(REPLACE "%o" "[" coded "${coded}")
  string(REPLACE "%c" "]" coded "${coded}")
  string(REPLACE "%b" "\\" coded "${coded}")
  string(REPLACE "%p" "%" coded "${coded}")
  set(${result} "${coded}" PARENT_SCOPE)
endfunction()

# Every file below SOURCE, one path relative to it a line. Links are followed: a link to a
# folder installs the files of the folder it names below its own name, a link to a file the
# file it names. The first entry that cannot be installed ends the listing: "//", which no
# relative path holds, a letter saying why and its name, which runs to the end (it may hold
# a line break). A FIFO, socket or device holds no file's bytes (reading a FIFO would wait
# for a writer for ever). A link that leads back into a folder holding it is reported by
# find, which then fails.
execute_process(COMMAND find -L "${SOURCE}" -mindepth 1 ( -name "*\n*" -printf "//n%P" -quit )
  -o -type d -o -type f -printf "%P\n" -o -printf "//%y%P" -quit
  RESULT_VARIABLE failed OUTPUT_VARIABLE listing ERROR_VARIABLE why)
string(FIND "${listing}" "//" refused)
if(NOT refused EQUAL -1)
  math(EXPR refused "${refused} + 2")
  string(SUBSTRING "${listing}" ${refused} 1 kind)
  math(EXPR refused "${refused} + 1")
  string(SUBSTRING "${listing}" ${refused} -1 name)
  # Why, by find's letter: a line break in the name, a FIFO, a socket, a device, a link to nothing.
  set(reason "it is not a file")
  set(reason_n "a name holding a line break cannot be a line of the list of installed files; rename it")
  set(reason_p "it is a FIFO (a named pipe), not a file")
  set(reason_s "it is a socket, not a file")
  set(reason_b "it is a device, not a file")
  set(reason_c "${reason_b}")
  set(reason_l "it is a link to nothing: what it names does not exist")
  if(DEFINED reason_${kind})
    set(reason "${reason_${kind}}")
  endif()
  message(FATAL_ERROR "cannot install \"${SOURCE}/${name}\": ${reason}")
endif()
if(failed)
  message(FATAL_ERROR "the data files cannot be listed: ${why}")
endif()
coded_lines("${listing}" sources)
list(SORT sources)

# A folder by the system's own mkdir: CMake's reads "\" in a name as a separator.
function(make_folder folder)
  if(NOT IS_DIRECTORY "${folder}")
    execute_process(COMMAND mkdir -p -- "${folder}" RESULT_VARIABLE failed ERROR_VARIABLE why)
    if(failed)
      message(FATAL_ERROR "cannot make the folder \"${folder}\": ${why}")
    endif()
  endif()
endfunction()

set(installed)
set(listing "")
foreach(coded IN LISTS sources)
  if(coded MATCHES "^VAVIrov/")
    set(coded_target ${coded})
  else()
    set(coded_target data/${coded})
  endif()
  decoded("${coded}" source)
  decoded("${coded_target}" target)
  string(REGEX REPLACE "/[^/]*$" "" folder "${DIST}/${target}")
  make_folder("${folder}")
  file(COPY_FILE "${SOURCE}/${source}" "${DIST}/${target}" ONLY_IF_DIFFERENT)
  list(APPEND installed ${coded_target})
  string(APPEND listing "${target}\n")
endforeach()

# The folders of a removed file (a path relative to DIST), deepest first, as long as each is
# left empty: a folder removed from data/ (a linked one among them) leaves none behind. The
# system's rmdir removes only an empty folder, so a folder that holds anything (another
# installed file, a file of the user's own) ends the walk and stays.
function(remove_emptied_folders dropped)
  string(REGEX REPLACE "/[^/]*$" "" folder "${dropped}")
  while(NOT folder STREQUAL "")
    execute_process(COMMAND rmdir -- "${DIST}/${folder}" RESULT_VARIABLE kept
      OUTPUT_QUIET ERROR_QUIET)
    if(kept)
      break()
    endif()
    if(folder MATCHES "/")
      string(REGEX REPLACE "/[^/]*$" "" folder "${folder}")
    else()
      set(folder "")
    endif()
  endwhile()
endfunction()

set(earlier_listing "")
if(EXISTS ${MANIFEST})
  file(READ ${MANIFEST} earlier_listing)
  coded_lines("${earlier_listing}" earlier)
  if(installed)
    list(REMOVE_ITEM earlier ${installed})
  endif()
  foreach(coded IN LISTS earlier)
    decoded("${coded}" dropped)
    file(REMOVE "${DIST}/${dropped}")
    remove_emptied_folders("${dropped}")
  endforeach()
endif()
if(NOT EXISTS ${MANIFEST} OR NOT earlier_listing STREQUAL listing)
  file(WRITE ${MANIFEST} "${listing}")
endif()

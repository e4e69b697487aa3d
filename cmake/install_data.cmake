# Copies the source's data folder into an installation tree, run by every build:
#   cmake -DSOURCE=<data folder> -DDIST=<installation> -DMANIFEST=<list file> -P install_data.cmake
# The files of data/ go to the installation's data/, the validation templates of
# data/VAVIrov/ to its own VAVIrov/, and any other folder below data/ stays below data/.
# An installed file is written only when it is missing or its bytes differ from its
# source's. A file that an earlier run installed and whose source is gone is removed;
# files the installation got otherwise (the user's own) are never touched. MANIFEST lists
# the installed files, one path relative to the installation a line, and is written only
# when that list changes.
foreach(argument SOURCE DIST MANIFEST)
  if(NOT DEFINED ${argument})
    message(FATAL_ERROR "install_data.cmake needs -D${argument}=...")
  endif()
endforeach()

file(GLOB_RECURSE sources LIST_DIRECTORIES false RELATIVE ${SOURCE} ${SOURCE}/*)
list(SORT sources)
set(installed)
foreach(source IN LISTS sources)
  if(source MATCHES "^VAVIrov/")
    set(target ${source})
  else()
    set(target data/${source})
  endif()
  get_filename_component(folder ${DIST}/${target} DIRECTORY)
  file(MAKE_DIRECTORY ${folder})
  file(COPY_FILE ${SOURCE}/${source} ${DIST}/${target} ONLY_IF_DIFFERENT)
  list(APPEND installed ${target})
endforeach()

list(JOIN installed "\n" listing)
set(earlier_listing "")
if(EXISTS ${MANIFEST})
  file(READ ${MANIFEST} earlier_listing)
  file(STRINGS ${MANIFEST} earlier)
  if(installed)
    list(REMOVE_ITEM earlier ${installed})
  endif()
  foreach(dropped IN LISTS earlier)
    file(REMOVE ${DIST}/${dropped})
  endforeach()
endif()
if(NOT earlier_listing STREQUAL "${listing}\n")
  file(WRITE ${MANIFEST} "${listing}\n")
endif()

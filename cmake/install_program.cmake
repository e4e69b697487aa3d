# Puts a program the build linked into an installation tree, run by every build:
#   cmake -DPROGRAM=<linked file> -DINSTALLED=<installed file> -P install_program.cmake
# The installed copy is written only when it is missing or its bytes differ from the
# program's, whatever times the two carry. It is written beside itself under a temporary
# name and renamed into place, so a process running the old copy (the daemon) keeps it and
# nothing ever starts a half-written program.
cmake_minimum_required(VERSION 3.25)
foreach(argument PROGRAM INSTALLED)
  if(NOT DEFINED ${argument})
    message(FATAL_ERROR "install_program.cmake needs -D${argument}=...")
  endif()
endforeach()

execute_process(COMMAND cmp -s ${PROGRAM} ${INSTALLED} RESULT_VARIABLE differs)
if(differs EQUAL 0)
  return()
endif()
get_filename_component(folder ${INSTALLED} DIRECTORY)
file(MAKE_DIRECTORY ${folder})
file(COPY_FILE ${PROGRAM} ${INSTALLED}.installing)
file(RENAME ${INSTALLED}.installing ${INSTALLED})

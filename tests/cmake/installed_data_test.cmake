# The installation follows its source: a scratch copy of data/, of the script library
# sources and of the rules that install them, built as a project of its own with a copy of
# the build's library compiler and a stand-in for a linked program (no C++ compiler, a few
# seconds). Between builds the source is edited (also under an older time, as cp -p, rsync
# -a and tar x leave it), added to and pruned, and the installation loses files, has files
# changed and is removed whole; after each build the installation must hold what the source
# holds, files the user put into it stay, a library compiler built anew compiles the
# libraries again, and a build with no change writes nothing. Data files whose names CMake's
# lists cannot carry install as any other, and one whose name no list of lines can carry
# stops the build with its name. The scratch folder's own name holds brackets and a space,
# as a clone's may.
#   cmake -DKODRIN_SOURCE=<source tree> -DLIBRARY_BUILD=<gs_library_build> -DWORK=<scratch folder>
#         -P installed_data_test.cmake
set(source ${WORK}/source)
set(build ${WORK}/build)
set(dist ${build}/dist)
set(library_sources ${source}/script_natives/library_sources)
set(program ${WORK}/gs_library_build)
set(linked_program ${WORK}/linked_program)
include(${KODRIN_SOURCE}/cmake/glob_literal.cmake)

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE failed OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(failed)
    message(FATAL_ERROR "failed: ${ARGN}\n${output}")
  endif()
endfunction()

function(build_installation)
  run(${CMAKE_COMMAND} --build ${build} --target installed_data script_libraries installed_program)
endfunction()

function(expect_installed source_file installed_file)
  file(READ ${source}/${source_file} wanted)
  if(NOT EXISTS ${dist}/${installed_file})
    message(FATAL_ERROR "${installed_file} is not installed")
  endif()
  file(READ ${dist}/${installed_file} found)
  if(NOT found STREQUAL wanted)
    message(FATAL_ERROR "${installed_file} is stale: it does not hold what ${source_file} holds")
  endif()
endfunction()

function(expect_missing installed_file)
  if(EXISTS ${dist}/${installed_file})
    message(FATAL_ERROR "${installed_file} is still installed after its source was removed")
  endif()
endfunction()

# A folder and all it holds, by the system's rm: CMake's leaves a folder whose name holds "\".
function(remove_tree folder)
  run(rm -rf -- ${folder})
endfunction()

# Every data file, template, script source and library the source has, and the program.
function(expect_whole_installation)
  file(READ ${linked_program} wanted)
  file(READ ${dist}/bin/program found)
  if(NOT found STREQUAL wanted)
    message(FATAL_ERROR "bin/program does not hold what the linked program holds")
  endif()
  kodrin_glob_literal(${source}/data data_folder)
  file(GLOB_RECURSE data_files LIST_DIRECTORIES false RELATIVE ${source}/data ${data_folder}/*)
  foreach(data_file IN LISTS data_files)
    if(data_file MATCHES "^VAVIrov/")
      expect_installed(data/${data_file} ${data_file})
    else()
      expect_installed(data/${data_file} data/${data_file})
    endif()
  endforeach()
  kodrin_glob_literal(${library_sources} sources_folder)
  file(GLOB scripts RELATIVE ${library_sources} ${sources_folder}/*.gs)
  foreach(script IN LISTS scripts)
    expect_installed(script_natives/library_sources/${script} scripts/${script})
    string(REGEX REPLACE "\\.gs$" ".gsl" library ${script})
    if(NOT EXISTS ${dist}/libraries/${library})
      message(FATAL_ERROR "libraries/${library} is not installed")
    endif()
  endforeach()
endfunction()

# The SHA-256 of an installed file.
function(installed_hash installed_file result)
  file(SHA256 ${dist}/${installed_file} hash)
  set(${result} ${hash} PARENT_SCOPE)
endfunction()

# Every file below the installation with its modification time, to the microsecond.
function(installation_times result)
  kodrin_glob_literal(${dist} dist_folder)
  file(GLOB_RECURSE files LIST_DIRECTORIES false ${dist_folder}/*)
  set(times)
  foreach(installed_file IN LISTS files)
    file(TIMESTAMP ${installed_file} time "%s.%f" UTC)
    list(APPEND times "${installed_file}=${time}")
  endforeach()
  set(${result} "${times}" PARENT_SCOPE)
endfunction()

remove_tree(${WORK})
file(MAKE_DIRECTORY ${source}/script_natives)
file(COPY ${KODRIN_SOURCE}/data ${KODRIN_SOURCE}/cmake DESTINATION ${source})
file(COPY ${KODRIN_SOURCE}/script_natives/library_sources DESTINATION ${source}/script_natives)
file(COPY_FILE ${LIBRARY_BUILD} ${program})
file(WRITE ${linked_program} "a linked program\n")
file(WRITE ${source}/CMakeLists.txt "
cmake_minimum_required(VERSION 3.25)
project(installed_data_scratch NONE)
set(KODRIN_DIST \${CMAKE_BINARY_DIR}/dist)
include(cmake/installed_data.cmake)
set(KODRIN_SCRIPT_LIBRARY_BUILD \"${program}\")
include(cmake/installed_script_libraries.cmake)
add_executable(linked_program IMPORTED)
set_target_properties(linked_program PROPERTIES IMPORTED_LOCATION \"${linked_program}\")
include(cmake/installed_programs.cmake)
kodrin_installed_program(installed_program linked_program bin/program)
")
run(${CMAKE_COMMAND} -S ${source} -B ${build} -G Ninja)
build_installation()
expect_whole_installation()

# The installation's data/ and VAVIrov/ hold what the source's data/ holds, file for file,
# whatever the names (the user has no files of their own there yet).
function(expect_installation_is_data)
  run(diff -r -x VAVIrov ${source}/data ${dist}/data)
  run(diff -r ${source}/data/VAVIrov ${dist}/VAVIrov)
endfunction()

# Names a CMake list splits at (";"), groups between ("[" to "]") or escapes with ("\"),
# also as the name of a folder, spelled here with stand-ins so that no list holds them.
set(odd_names "a{semicolon}b.txt" "x{open}y.txt" "z{close}w.txt" "odd{open}1{close}.txt"
  "back{backslash}slash.txt" "ends in{backslash}" "VAVIrov/kind{semicolon}old.txt"
  "a{semicolon}{open}folder{backslash}/in{semicolon}side{close}.txt")
function(odd_name spelled result)
  string(REPLACE "{semicolon}" ";" name "${spelled}")
  string(REPLACE "{open}" "[" name "${name}")
  string(REPLACE "{close}" "]" name "${name}")
  string(REPLACE "{backslash}" "\\" name "${name}")
  set(${result} "${name}" PARENT_SCOPE)
endfunction()
# file(WRITE) would make a folder "a/b" of a folder "a\b", and run() would split the name at
# its ";": the system's mkdir makes it.
execute_process(COMMAND mkdir "${source}/data/a;[folder\\" COMMAND_ERROR_IS_FATAL ANY)
file(WRITE ${WORK}/odd_text "An odd name\n")
foreach(spelled IN LISTS odd_names)
  odd_name("${spelled}" name)
  file(COPY_FILE ${WORK}/odd_text "${source}/data/${name}")
endforeach()
build_installation()
expect_installation_is_data()
file(READ ${build}/installed_data.txt listed)
odd_name("data/a{semicolon}{open}folder{backslash}/in{semicolon}side{close}.txt" folder_file)
string(FIND "\n${listed}" "\n${folder_file}\n" at)
if(at EQUAL -1)
  message(FATAL_ERROR "the list of installed files does not name ${folder_file}:\n${listed}")
endif()
foreach(spelled IN LISTS odd_names)
  odd_name("${spelled}" name)
  file(REMOVE "${source}/data/${name}")
endforeach()
execute_process(COMMAND rmdir "${source}/data/a;[folder\\" COMMAND_ERROR_IS_FATAL ANY)
build_installation()
# The folder its removed file leaves empty goes with it, whatever its name.
if(EXISTS "${dist}/data/a;[folder\\")
  message(FATAL_ERROR "the build left the emptied folder \"data/a;[folder\\\" in the installation")
endif()
expect_installation_is_data()

# A name holding a line break: the build stops and names the file.
file(WRITE "${source}/data/line\nbreak.txt" "two lines\n")
execute_process(COMMAND ${CMAKE_COMMAND} --build ${build} --target installed_data
  RESULT_VARIABLE failed OUTPUT_VARIABLE output ERROR_VARIABLE output)
string(REGEX REPLACE "[ \n]+" " " output "${output}")
if(NOT failed OR NOT output MATCHES "data/line break\\.txt\": a name holding a line break")
  message(FATAL_ERROR "a data file named with a line break was not refused by name: ${output}")
endif()
file(REMOVE "${source}/data/line\nbreak.txt")

# A line added to the interface text, to a template and to a script source.
file(APPEND ${source}/data/interfacetext.txt "$scratch_test_line                       \"Added\"\n")
file(APPEND ${source}/data/VAVIrov/eras.txt "2030s The 2030s\n")
file(APPEND ${library_sources}/kuid.gs "// An added line.\n")
build_installation()
expect_whole_installation()

# A data file and a library added with a time older than the last build, a template
# removed, and files of the user's own in the installation's data/ and scripts/.
file(WRITE ${source}/data/interfaceGerman.txt "$main_language \"Deutsch\"\n")
file(WRITE ${library_sources}/scratch.gs "include \"gs.gs\"\n\nclass Scratch isclass GSObject {\n};\n")
run(touch -d 2001-01-01 ${source}/data/interfaceGerman.txt ${library_sources}/scratch.gs)
file(REMOVE ${source}/data/VAVIrov/regions.txt)
file(WRITE ${dist}/data/interfaceFrench.txt "$main_language \"Francais\"\n")
file(WRITE ${dist}/scripts/mine.gs "include \"gs.gs\"\n")
build_installation()
expect_whole_installation()
expect_missing(VAVIrov/regions.txt)
foreach(own data/interfaceFrench.txt scripts/mine.gs)
  if(NOT EXISTS ${dist}/${own})
    message(FATAL_ERROR "the build removed ${own}, a file of the user's own, from the installation")
  endif()
endforeach()

# Edits that carry a time older than the last build.
installed_hash(libraries/kuid.gsl library_before)
file(WRITE ${source}/data/interfacetext.txt "$main_language \"English (edited)\"\n")
file(APPEND ${library_sources}/kuid.gs "// An edit under an old time.\n")
run(touch -d 2001-01-01 ${source}/data/interfacetext.txt ${library_sources}/kuid.gs)
build_installation()
expect_whole_installation()
installed_hash(libraries/kuid.gsl library_after)
if(library_after STREQUAL library_before)
  message(FATAL_ERROR "libraries/kuid.gsl was not compiled again from its edited source")
endif()

# A script source removed: its installed source and library go.
file(REMOVE ${library_sources}/scratch.gs)
build_installation()
expect_whole_installation()
expect_missing(scripts/scratch.gs)
expect_missing(libraries/scratch.gsl)

# The installation damaged, one file at a time, then removed whole: each build restores it.
set(damages REMOVE:data/interfacetext.txt WRITE:VAVIrov/eras.txt REMOVE:scripts/gs.gs
  WRITE:scripts/kuid.gs REMOVE:libraries/kodrin.gsl WRITE:libraries/soup.gsl WRITE:bin/program)
foreach(damage IN LISTS damages)
  string(REPLACE ":" ";" damage "${damage}")
  list(GET damage 0 action)
  list(GET damage 1 installed_file)
  installed_hash(libraries/soup.gsl soup_before)
  if(action STREQUAL "REMOVE")
    file(REMOVE ${dist}/${installed_file})
  else()
    file(WRITE ${dist}/${installed_file} "damaged\n")
  endif()
  build_installation()
  expect_whole_installation()
  installed_hash(libraries/soup.gsl soup_after)
  if(NOT soup_after STREQUAL soup_before)
    message(FATAL_ERROR "after ${action} of ${installed_file}, libraries/soup.gsl is not what was compiled")
  endif()
endforeach()
remove_tree(${dist})
build_installation()
expect_whole_installation()

# The library compiler built anew: the libraries are compiled again. The program linked
# anew: the installation gets its bytes.
file(TIMESTAMP ${dist}/libraries/kuid.gsl compiled_before "%s.%f" UTC)
file(TOUCH ${program})
file(WRITE ${linked_program} "a program linked anew\n")
build_installation()
expect_whole_installation()
file(TIMESTAMP ${dist}/libraries/kuid.gsl compiled_after "%s.%f" UTC)
if(compiled_after STREQUAL compiled_before)
  message(FATAL_ERROR "the libraries were not compiled again by a library compiler built anew")
endif()

# Nothing changed: nothing is written.
installation_times(before)
build_installation()
installation_times(after)
if(NOT after STREQUAL before)
  message(FATAL_ERROR "a build with no change wrote into the installation:\n${before}\n${after}")
endif()
remove_tree(${WORK})

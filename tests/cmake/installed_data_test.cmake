# The installation's data follows its source: a scratch copy of data/ and of the rule that
# installs it, built as a project of its own (no compiler, a few seconds), is edited, added
# to and pruned between builds, and the installation must hold each change after the next
# build; files the user put into the installation stay.
#   cmake -DKODRIN_SOURCE=<source tree> -DWORK=<scratch folder> -P installed_data_test.cmake
set(source ${WORK}/source)
set(build ${WORK}/build)
set(dist ${build}/dist)

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE failed OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(failed)
    message(FATAL_ERROR "failed: ${ARGN}\n${output}")
  endif()
  set(output "${output}" PARENT_SCOPE)
endfunction()

function(build_installation)
  run(${CMAKE_COMMAND} --build ${build} --target installed_data)
  set(output "${output}" PARENT_SCOPE)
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

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${source})
file(COPY ${KODRIN_SOURCE}/data ${KODRIN_SOURCE}/cmake DESTINATION ${source})
file(WRITE ${source}/CMakeLists.txt [[
cmake_minimum_required(VERSION 3.25)
project(installed_data_scratch NONE)
set(KODRIN_DIST ${CMAKE_BINARY_DIR}/dist)
include(cmake/installed_data.cmake)
]])
run(${CMAKE_COMMAND} -S ${source} -B ${build} -G Ninja)
build_installation()
expect_installed(data/interfacetext.txt data/interfacetext.txt)
expect_installed(data/VAVIrov/eras.txt VAVIrov/eras.txt)

# A line added to the interface text and to a template.
file(APPEND ${source}/data/interfacetext.txt "$scratch_test_line                       \"Added\"\n")
file(APPEND ${source}/data/VAVIrov/eras.txt "2030s The 2030s\n")
build_installation()
expect_installed(data/interfacetext.txt data/interfacetext.txt)
expect_installed(data/VAVIrov/eras.txt VAVIrov/eras.txt)

# A file added with a time older than the last build, a template removed, and a file of the
# user's own in the installation's data/.
file(WRITE ${source}/data/interfaceGerman.txt "$main_language \"Deutsch\"\n")
run(touch -d 2001-01-01 ${source}/data/interfaceGerman.txt)
file(REMOVE ${source}/data/VAVIrov/regions.txt)
file(WRITE ${dist}/data/interfaceFrench.txt "$main_language \"Francais\"\n")
build_installation()
expect_installed(data/interfaceGerman.txt data/interfaceGerman.txt)
expect_missing(VAVIrov/regions.txt)
if(NOT EXISTS ${dist}/data/interfaceFrench.txt)
  message(FATAL_ERROR "the build removed a file of the user's own from the installation")
endif()

# Nothing changed: nothing to do.
build_installation()
if(NOT output MATCHES "no work to do")
  message(FATAL_ERROR "a build with no change copied again:\n${output}")
endif()
file(REMOVE_RECURSE ${WORK})

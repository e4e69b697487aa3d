# Links and special files below data/, through the rule that installs data/
# (cmake/install_data.cmake) run by itself on a small fixture in a scratch folder. A folder
# and a file linked below data/ from outside it install copies of what they name, under the
# links' names. A link that leads back to a folder holding it, a FIFO (reading it would wait
# for a writer for ever) and a link to nothing each stop the rule at once with the path named
# and why, before it writes anything. Once the links are gone, so are the files they
# installed and the folders those leave empty; a file of the user's own keeps its folder.
#   cmake -DKODRIN_SOURCE=<source tree> -DWORK=<scratch folder> -P data_links_test.cmake
set(data ${WORK}/data)
set(dist ${WORK}/dist)
set(manifest ${WORK}/installed_data.txt)

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE failed OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(failed)
    message(FATAL_ERROR "failed: ${ARGN}\n${output}")
  endif()
endfunction()

# Runs the rule, in the C locale (find names a loop in its words); a run that hangs fails.
function(install_data failed_result output_result)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C ${CMAKE_COMMAND} -DSOURCE=${data}
    -DDIST=${dist} -DMANIFEST=${manifest} -P ${KODRIN_SOURCE}/cmake/install_data.cmake TIMEOUT 60
    RESULT_VARIABLE failed OUTPUT_VARIABLE output ERROR_VARIABLE output)
  string(REGEX REPLACE "[ \n]+" " " output "${output}")
  set(${failed_result} "${failed}" PARENT_SCOPE)
  set(${output_result} "${output}" PARENT_SCOPE)
endfunction()

function(expect_manifest wanted)
  file(READ ${manifest} listed)
  if(NOT listed STREQUAL wanted)
    message(FATAL_ERROR "the installed files are listed as\n${listed}\nnot\n${wanted}")
  endif()
endfunction()

run(rm -rf -- ${WORK})
file(WRITE ${data}/interfacetext.txt "$main_language \"English\"\n")
file(WRITE ${WORK}/linked/brick.texture.txt "Primary=brick.tga\n")
file(WRITE ${WORK}/linked/deeper/notes.txt "Notes\n")
file(CREATE_LINK ${WORK}/linked ${data}/textures SYMBOLIC)
file(CREATE_LINK ${WORK}/linked/deeper/notes.txt ${data}/notes.txt SYMBOLIC)
install_data(failed output)
if(failed)
  message(FATAL_ERROR "the linked folder and file did not install: ${output}")
endif()
set(all_installed "data/interfacetext.txt\ndata/notes.txt\ndata/textures/brick.texture.txt\n")
string(APPEND all_installed "data/textures/deeper/notes.txt\n")
expect_manifest("${all_installed}")
run(diff -r ${data} ${dist}/data)
foreach(copy data/textures data/textures/deeper/notes.txt data/notes.txt)
  if(IS_SYMLINK ${dist}/${copy})
    message(FATAL_ERROR "${copy} was installed as a link, not a copy")
  endif()
endforeach()

# Each entry that cannot be installed, made, refused and removed in turn: its name below
# data/, what it is (a link to a path, or a FIFO) and the words that say why.
set(refused "textures/up|${WORK}/linked|File system loop"
  "pipe|FIFO|\": it is a FIFO (a named pipe), not a file"
  "gone|${WORK}/nothing|\": it is a link to nothing: what it names does not exist")
foreach(case IN LISTS refused)
  string(REPLACE "|" ";" case "${case}")
  list(GET case 0 name)
  list(GET case 1 made)
  list(GET case 2 why)
  if(made STREQUAL "FIFO")
    run(mkfifo ${data}/${name})
  else()
    file(CREATE_LINK ${made} ${data}/${name} SYMBOLIC)
  endif()
  # An installed file gone missing: a rule that stops at once does not put it back.
  file(REMOVE ${dist}/data/interfacetext.txt)
  install_data(failed output)
  string(FIND "${output}" "${data}/${name}" named)
  string(FIND "${output}" "${why}" said)
  if(NOT failed OR named EQUAL -1 OR said EQUAL -1)
    message(FATAL_ERROR "data/${name} was not refused by name (${why}): ${failed}\n${output}")
  endif()
  expect_manifest("${all_installed}")
  if(EXISTS ${dist}/data/interfacetext.txt OR NOT EXISTS ${dist}/data/textures/deeper/notes.txt)
    message(FATAL_ERROR "the rule changed the installation before it refused data/${name}")
  endif()
  run(rm -- ${data}/${name})
endforeach()

# A file of the user's own in a folder that the linked folder installed keeps that folder.
file(WRITE ${dist}/data/textures/deeper/mine.txt "mine\n")
run(rm -- ${data}/textures ${data}/notes.txt)
install_data(failed output)
if(failed)
  message(FATAL_ERROR "the data did not install once the links were gone: ${output}")
endif()
expect_manifest("data/interfacetext.txt\n")
foreach(gone data/notes.txt data/textures/brick.texture.txt data/textures/deeper/notes.txt)
  if(EXISTS ${dist}/${gone})
    message(FATAL_ERROR "${gone} is still installed after its link was removed")
  endif()
endforeach()
if(NOT EXISTS ${dist}/data/textures/deeper/mine.txt)
  message(FATAL_ERROR "the user's own file went with the linked folder")
endif()

# Linked and removed again with nothing of the user's in it, the folder leaves no empty
# folder behind.
file(REMOVE ${dist}/data/textures/deeper/mine.txt)
file(CREATE_LINK ${WORK}/linked ${data}/textures SYMBOLIC)
install_data(failed output)
if(failed OR NOT EXISTS ${dist}/data/textures/deeper/notes.txt)
  message(FATAL_ERROR "the linked folder did not install again: ${output}")
endif()
run(rm -- ${data}/textures)
install_data(failed output)
if(failed)
  message(FATAL_ERROR "the data did not install once the link was gone: ${output}")
endif()
if(EXISTS ${dist}/data/textures)
  message(FATAL_ERROR "the removed linked folder left its folders in the installation")
endif()
run(rm -rf -- ${WORK})

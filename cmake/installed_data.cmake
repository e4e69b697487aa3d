# The rule that installs data/ into the installation tree KODRIN_DIST (install_data.cmake
# beside this file says where each file goes): the target installed_data, which the
# installation's target dist depends on. The copy depends on every file below data/, and on
# the list of their names, which is rewritten only when a file is added or removed, so
# either change reaches the installation at the next build whatever the file's own time.
# The build's own folder keeps the list of what was installed (installed_data.txt), which
# the tests read to copy an installation as the build made it.
set(KODRIN_DATA_SOURCE ${CMAKE_SOURCE_DIR}/data)
set(KODRIN_INSTALLED_DATA ${CMAKE_BINARY_DIR}/installed_data.txt)

file(GLOB_RECURSE data_sources LIST_DIRECTORIES false CONFIGURE_DEPENDS ${KODRIN_DATA_SOURCE}/*)
list(SORT data_sources)
list(JOIN data_sources "\n" data_listing)
set(data_names ${CMAKE_BINARY_DIR}/data_sources.txt)
set(earlier_listing "")
if(EXISTS ${data_names})
  file(READ ${data_names} earlier_listing)
endif()
if(NOT earlier_listing STREQUAL "${data_listing}\n")
  file(WRITE ${data_names} "${data_listing}\n")
endif()

add_custom_command(OUTPUT ${KODRIN_INSTALLED_DATA}
  COMMAND ${CMAKE_COMMAND} -DSOURCE=${KODRIN_DATA_SOURCE} -DDIST=${KODRIN_DIST}
    -DMANIFEST=${KODRIN_INSTALLED_DATA} -P ${CMAKE_CURRENT_LIST_DIR}/install_data.cmake
  DEPENDS ${data_sources} ${data_names} ${CMAKE_CURRENT_LIST_DIR}/install_data.cmake
  COMMENT "Installing the data files")
add_custom_target(installed_data DEPENDS ${KODRIN_INSTALLED_DATA})

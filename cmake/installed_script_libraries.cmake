# The rule that installs the script libraries into the installation tree KODRIN_DIST: the
# target script_libraries, which the installation's target dist depends on. Every ".gs"
# of script_natives/library_sources is copied into the installation's scripts/ and
# compiled from that copy into its libraries/ by the program KODRIN_SCRIPT_LIBRARY_BUILD
# (install_script_libraries.cmake beside this file says when). It runs at every build and
# compares by content, as the data's rule does, so the installation's scripts and
# libraries come back whatever happened to it and whatever time an edited source carries;
# when all is right, nothing is compiled or written. The build's own folder keeps a record
# of the libraries the last compile wrote (installed_script_libraries.txt).
set(KODRIN_SCRIPT_LIBRARIES_RECORD ${CMAKE_BINARY_DIR}/installed_script_libraries.txt)

add_custom_target(script_libraries
  COMMAND ${CMAKE_COMMAND} -DPROGRAM=${KODRIN_SCRIPT_LIBRARY_BUILD}
    -DSOURCE=${CMAKE_SOURCE_DIR}/script_natives/library_sources -DDIST=${KODRIN_DIST}
    -DRECORD=${KODRIN_SCRIPT_LIBRARIES_RECORD} -P ${CMAKE_CURRENT_LIST_DIR}/install_script_libraries.cmake
  BYPRODUCTS ${KODRIN_SCRIPT_LIBRARIES_RECORD} VERBATIM
  COMMENT "Checking the installed script libraries")

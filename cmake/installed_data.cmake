# The rule that installs data/ into the installation tree KODRIN_DIST (install_data.cmake
# beside this file says where each file goes): the target installed_data, which the
# installation's target dist depends on. It runs at every build and compares each file by
# content, so after any build the installation holds what data/ holds, whatever happened
# to the installation (removed whole or in part, a file changed) and whatever time an
# edited file carries (cp -p, rsync -a and tar x keep an older one). A file that is
# already right is not written again. The build's own folder keeps the list of what was
# installed (installed_data.txt), which the tests read to copy an installation as the
# build made it.
set(KODRIN_INSTALLED_DATA ${CMAKE_BINARY_DIR}/installed_data.txt)

add_custom_target(installed_data
  COMMAND ${CMAKE_COMMAND} -DSOURCE=${CMAKE_SOURCE_DIR}/data -DDIST=${KODRIN_DIST}
    -DMANIFEST=${KODRIN_INSTALLED_DATA} -P ${CMAKE_CURRENT_LIST_DIR}/install_data.cmake
  BYPRODUCTS ${KODRIN_INSTALLED_DATA} VERBATIM
  COMMENT "Checking the installed data files")

# The rule that puts the programs the build links into the installation tree KODRIN_DIST:
#   kodrin_installed_program(<target> <program target> <path in the installation>)
# makes the target that copies the program's file there (install_program.cmake beside this
# file). It runs at every build and compares by content, as the data's rule does, so an
# installed program that went missing or was changed comes back whatever its time says,
# and one that is already right is not written again.
set(KODRIN_INSTALL_PROGRAM ${CMAKE_CURRENT_LIST_DIR}/install_program.cmake)

function(kodrin_installed_program name program installed)
  add_custom_target(${name}
    COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${program}> -DINSTALLED=${KODRIN_DIST}/${installed}
      -P ${KODRIN_INSTALL_PROGRAM} VERBATIM
    COMMENT "Checking the installed program ${installed}")
  add_dependencies(${name} ${program})
endfunction()

# kodrin_unity_build(<target>): with KODRIN_UNITY (what CI builds), the target's sources are
# compiled a few at a time, each batch one translation unit that includes its files: the
# headers they share (the standard library's above all) are read, and their inline functions
# compiled, once a batch instead of once a file, which takes about half off the compile time
# of a cold build.
# A file goes to the batch its path's MD5 names, modulo the number of batches: a power of two
# that keeps a batch at 8 files or fewer on average. A new file so joins one batch and leaves
# the others as they were, and a target that grows past a power of two splits each of its
# batches in two: files that were apart stay apart, and only a new file can meet a name it
# clashes with.
# The batches include their files by paths relative to the build folder, so they and their
# objects are the same in every clone and the compiler cache serves them to a fresh clone
# (CMake's own unity builds include absolute paths).
# The files of a batch share one scope, in an order that follows from their names. So a name
# that a file declares at file scope (in an anonymous namespace, static) is its own within its
# library or test program: the same name in another file, or brought in by another file's
# `using namespace`, clashes with it at best and is called in its place at worst. A macro a
# file defines is undefined at its end, and a class whose base or member lies in an anonymous
# namespace is declared in that namespace too (g++ takes an included file for a header, where
# such a class would be a fault). A file that must be compiled alone has the source property
# SKIP_UNITY_BUILD_INCLUSION; files with options or definitions of their own and generated
# files are compiled alone too.
set(KODRIN_UNITY_FILES_PER_BATCH 8)

function(kodrin_unity_build target)
  get_target_property(sources ${target} SOURCES)
  set(folder ${CMAKE_CURRENT_BINARY_DIR}/unity/${target})
  set(apart)
  set(batched)
  set(object_depends)
  foreach(source IN LISTS sources)
    set(alone FALSE)
    foreach(property GENERATED SKIP_UNITY_BUILD_INCLUSION COMPILE_OPTIONS COMPILE_DEFINITIONS
        COMPILE_FLAGS INCLUDE_DIRECTORIES)
      get_source_file_property(value ${source} ${property})
      if(value)
        set(alone TRUE)
      endif()
    endforeach()
    if(alone OR NOT source MATCHES "\\.cpp$")
      list(APPEND apart ${source})
    else()
      list(APPEND batched ${source})
      get_source_file_property(depends ${source} OBJECT_DEPENDS)
      if(depends)
        list(APPEND object_depends ${depends})
      endif()
    endif()
  endforeach()
  list(LENGTH batched count)
  set(batches 1)
  set(room ${KODRIN_UNITY_FILES_PER_BATCH})
  while(room LESS count)
    math(EXPR batches "${batches} * 2")
    math(EXPR room "${batches} * ${KODRIN_UNITY_FILES_PER_BATCH}")
  endwhile()
  foreach(source IN LISTS batched)
    file(RELATIVE_PATH path_in_tree ${CMAKE_SOURCE_DIR} ${source})
    string(MD5 hash "${path_in_tree}")
    string(SUBSTRING "${hash}" 24 8 low_bits)
    math(EXPR batch "0x${low_bits} % ${batches}")
    file(RELATIVE_PATH include ${folder} ${source})
    string(APPEND batch_${batch} "#include \"${include}\"\n")
  endforeach()
  # Only a batch whose files changed is written, so the others keep their objects.
  set(unity_sources)
  math(EXPR last "${batches} - 1")
  foreach(batch RANGE ${last})
    if(NOT DEFINED batch_${batch})
      continue()
    endif()
    set(unity_source ${folder}/batch_${batch}.cpp)
    set(written "")
    if(EXISTS ${unity_source})
      file(READ ${unity_source} written)
    endif()
    if(NOT written STREQUAL batch_${batch})
      file(WRITE ${unity_source} "${batch_${batch}}")
    endif()
    list(APPEND unity_sources ${unity_source})
  endforeach()
  kodrin_glob_literal(${folder} literal_folder)
  file(GLOB written_sources ${literal_folder}/*.cpp)
  foreach(written_source IN LISTS written_sources)
    if(NOT written_source IN_LIST unity_sources)
      file(REMOVE ${written_source})
    endif()
  endforeach()
  if(object_depends)
    list(REMOVE_DUPLICATES object_depends)
    set_source_files_properties(${unity_sources} PROPERTIES OBJECT_DEPENDS "${object_depends}")
  endif()
  set_property(TARGET ${target} PROPERTY SOURCES ${apart} ${unity_sources})
endfunction()

# kodrin_unity_build_later(<target>): kodrin_unity_build(<target>) once the folder's
# CMakeLists.txt has added all the target's sources.
function(kodrin_unity_build_later target)
  if(KODRIN_UNITY)
    cmake_language(EVAL CODE "cmake_language(DEFER CALL kodrin_unity_build [[${target}]])")
  endif()
endfunction()

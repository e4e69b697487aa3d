# kodrin_glob_literal(<path> <result>): the path as a file(GLOB) pattern that matches that
# path only. A glob reads "[", "]", "*" and "?" anywhere in its expression, the folder it
# starts from included, so a clone at "/home/k[1] x" would find nothing; each of these
# stands in a bracket of its own ("[[]" is a literal "["), which the glob takes literally.
# Every glob of the build and of its install rules starts from such a path.
function(kodrin_glob_literal path result)
  string(REGEX REPLACE "([][*?])" "[\\1]" literal "${path}")
  set(${result} "${literal}" PARENT_SCOPE)
endfunction()

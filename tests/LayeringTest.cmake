# Fails when a format includes the opener, which would let it open files by path again,
# or when anything in containers/ but the table of kinds includes a format.
#   cmake -DSOURCE_DIR=<source tree> -P LayeringTest.cmake

set(problems "")

file(GLOB formatFiles "${SOURCE_DIR}/formats/*.h" "${SOURCE_DIR}/formats/*.cpp")
foreach(file IN LISTS formatFiles)
  file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]containers/Opener\\.h[>\"]")
  if(lines)
    list(APPEND problems "${file} includes containers/Opener.h")
  endif()
endforeach()

file(GLOB containerFiles "${SOURCE_DIR}/containers/*.h" "${SOURCE_DIR}/containers/*.cpp")
foreach(file IN LISTS containerFiles)
  get_filename_component(name "${file}" NAME)
  if(name STREQUAL "ContainerKinds.cpp")
    continue()
  endif()
  file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]formats/")
  if(lines)
    list(APPEND problems "${file} includes a format")
  endif()
endforeach()

if(NOT formatFiles OR NOT containerFiles)
  message(FATAL_ERROR "no sources found under ${SOURCE_DIR}")
endif()
if(problems)
  list(JOIN problems "\n" text)
  message(FATAL_ERROR "${text}")
endif()

# Fails when a source file under DIR includes a header from a folder named in
# FORBIDDEN (a ;-list of prefixes such as "core/"): a lower layer must not
# reach up into the layers built on it.
#   cmake -DDIR=<folder> -DFORBIDDEN=<prefixes> -P CheckNoIncludes.cmake
file(GLOB_RECURSE sources "${DIR}/*.h" "${DIR}/*.cpp")
set(found "")
foreach(source IN LISTS sources)
  file(STRINGS "${source}" lines REGEX "^[ \t]*#[ \t]*include")
  foreach(line IN LISTS lines)
    foreach(prefix IN LISTS FORBIDDEN)
      string(FIND "${line}" "\"${prefix}" at)
      if(NOT at EQUAL -1)
        file(RELATIVE_PATH name "${DIR}" "${source}")
        list(APPEND found "${name}: ${line}")
      endif()
    endforeach()
  endforeach()
endforeach()
if(found)
  list(JOIN found "\n  " text)
  message(FATAL_ERROR "Includes that reach up a layer:\n  ${text}")
endif()
message(STATUS "${DIR}: no includes from ${FORBIDDEN}")

# cmake -DOUTPUT=file -DINPUTS="a;b;c" -P ConcatFiles.cmake
file(WRITE "${OUTPUT}.tmp" "")
foreach(part IN LISTS INPUTS)
  file(READ "${part}" text)
  file(APPEND "${OUTPUT}.tmp" "${text}\n")
endforeach()
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")

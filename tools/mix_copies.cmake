# Writes the mixer's frame step as 1024 straight-line copies, the cases of
# the switch in sound/mix_run.cpp: a run enters at the copy that leaves it
# exactly its frames, so no frame tests for the end.
#   cmake -DOUTPUT=mix_copies.inc -P mix_copies.cmake
if(NOT OUTPUT)
  message(FATAL_ERROR "usage: cmake -DOUTPUT=mix_copies.inc -P mix_copies.cmake")
endif()
set(_copies "// Written by tools/mix_copies.cmake: the mixer's 1024 frame copies.\n")
foreach(copy RANGE 0 1022)
  string(APPEND _copies "case ${copy}: mixFrame<Stride>(r, ${copy}); [[fallthrough]];\n")
endforeach()
string(APPEND _copies "case 1023: mixFrame<Stride>(r, 1023);\n")
file(WRITE ${OUTPUT} "${_copies}")

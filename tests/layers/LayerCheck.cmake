# Run by the test layer_check: one preprocessor run per library, over its include path,
# with a probe that stops with an #error naming each header found or missing against the
# layers (the probe stands in a folder of its own, so only the include path answers).
include("${CHECKS}")
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
set(failures "")
foreach(library IN LISTS libraries)
  set(probe "")
  foreach(header IN LISTS ${library}_found)
    string(APPEND probe "#if !__has_include(\"${header}\")\n"
      "#error \"${library} cannot include ${header}, of a layer it may use\"\n#endif\n")
  endforeach()
  foreach(header IN LISTS ${library}_missing)
    string(APPEND probe "#if __has_include(\"${header}\")\n"
      "#error \"${library} can include ${header}, of a layer above or beside it\"\n#endif\n")
  endforeach()
  file(WRITE "${WORK}/${library}.cpp" "${probe}")
  set(flags "")
  foreach(dir IN LISTS ${library}_dirs)
    list(APPEND flags "-I${dir}")
  endforeach()
  execute_process(COMMAND "${COMPILER}" -E -x c++ ${flags} "${WORK}/${library}.cpp" -o /dev/null
    RESULT_VARIABLE result ERROR_VARIABLE errors)
  if(NOT result EQUAL 0)
    string(APPEND failures "${errors}")
  endif()
endforeach()
if(failures)
  message(FATAL_ERROR "${failures}")
endif()

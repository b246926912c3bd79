# Regenerates the names of the string ids and compares them with the ones in the tree.
#   cmake -DRCGEN=... -DSCRIPT=tolvane.rc -DHEADER=string_ids.h -DFRESH=<scratch file> -P check_string_ids.cmake
execute_process(COMMAND ${RCGEN} --string-ids ${SCRIPT} ${FRESH} RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "rcgen could not read ${SCRIPT}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${FRESH} ${HEADER} RESULT_VARIABLE differs)
if(differs)
  message(FATAL_ERROR "${HEADER} no longer matches ${SCRIPT}; bring it up to date with\n"
                      "  ${RCGEN} --string-ids ${SCRIPT} ${HEADER}")
endif()

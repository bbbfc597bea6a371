# Runs chmcmd on one help project and copies the help file it produced to OUT.
# The file named CHM is taken when it exists, else the first .chm the compiler wrote.
execute_process(COMMAND ${CHMCMD} ${HHP} WORKING_DIRECTORY ${WORK}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(made ${WORK}/${CHM})
if(NOT EXISTS ${made})
  file(GLOB produced ${WORK}/*.chm)
  list(LENGTH produced n)
  if(n EQUAL 0)
    message(FATAL_ERROR "chmcmd did not produce a help file from ${HHP} (exit ${rc}):\n${out}\n${err}")
  endif()
  list(GET produced 0 made)
endif()
file(COPY_FILE ${made} ${OUT})

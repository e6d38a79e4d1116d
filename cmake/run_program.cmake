# Runs a firmware program on the simulated device and checks how it ends.
#   -DPROGRAM=path -DEXPECT_STATUS=n [-DARGS=...]
#   [-DEXPECT_OUTPUT=regex matched against standard output (the stream shown)]
#   [-DEXPECT_ERROR=regex matched against standard error (the simulator's reports)]
#   [-DREFUSE_OUTPUT=regex that standard output must not match]
#   [-DMERGE_OUTPUT=1: standard output and error go to one pipe, matched by
#    EXPECT_OUTPUT]
#   [-DINPUT=text typed on the console UART; \r and \n stand for CR and LF;
#    without it standard input is empty, whatever the tests were started from]
#   [-DWORKING_DIRECTORY=dir the program runs in (created)]
#   [-DHOST_FILES=dir -DHOST_FILES_COPY=dir: the first folder's files are
#    copied afresh into the second (emptied first) before the run;
#    -DHOST_FILES_EXTRA=dir: files laid over that copy, replacing any of the
#    same name]
set(input_args)
if(DEFINED INPUT)
  string(REPLACE "\\r" "\r" INPUT "${INPUT}")
  string(REPLACE "\\n" "\n" INPUT "${INPUT}")
  string(RANDOM LENGTH 12 tag)
  set(input_file ${CMAKE_CURRENT_BINARY_DIR}/program-input-${tag}.txt)
  file(WRITE ${input_file} "${INPUT}")
  set(input_args INPUT_FILE ${input_file})
else()
  set(input_args INPUT_FILE /dev/null)
endif()
if(DEFINED HOST_FILES)
  file(REMOVE_RECURSE ${HOST_FILES_COPY})
  file(COPY ${HOST_FILES}/ DESTINATION ${HOST_FILES_COPY})
  if(DEFINED HOST_FILES_EXTRA)
    # Copied file by file: file(COPY) skips a file whose copy has the same
    # time stamp, which files checked out together often have.
    file(GLOB_RECURSE extra RELATIVE ${HOST_FILES_EXTRA} ${HOST_FILES_EXTRA}/*)
    foreach(name IN LISTS extra)
      get_filename_component(dir ${HOST_FILES_COPY}/${name} DIRECTORY)
      file(MAKE_DIRECTORY ${dir})
      file(COPY_FILE ${HOST_FILES_EXTRA}/${name} ${HOST_FILES_COPY}/${name})
    endforeach()
  endif()
endif()
if(DEFINED WORKING_DIRECTORY)
  file(MAKE_DIRECTORY ${WORKING_DIRECTORY})
  list(APPEND input_args WORKING_DIRECTORY ${WORKING_DIRECTORY})
endif()
set(err_variable err)
if(MERGE_OUTPUT)
  set(err_variable out)  # the same variable: one pipe for both
endif()
set(err "")
execute_process(COMMAND ${PROGRAM} ${ARGS} ${input_args}
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE ${err_variable} TIMEOUT 120)
if(DEFINED input_file)
  file(REMOVE ${input_file})
endif()
message("${out}${err}")
if(NOT status EQUAL EXPECT_STATUS)
  message(FATAL_ERROR "exit status ${status}, expected ${EXPECT_STATUS}")
endif()
if(DEFINED EXPECT_OUTPUT AND NOT "${out}" MATCHES "${EXPECT_OUTPUT}")
  message(FATAL_ERROR "standard output does not match '${EXPECT_OUTPUT}'")
endif()
if(DEFINED REFUSE_OUTPUT AND "${out}" MATCHES "${REFUSE_OUTPUT}")
  message(FATAL_ERROR "standard output matches '${REFUSE_OUTPUT}'")
endif()
if(DEFINED EXPECT_ERROR AND NOT "${err}" MATCHES "${EXPECT_ERROR}")
  message(FATAL_ERROR "standard error does not match '${EXPECT_ERROR}'")
endif()

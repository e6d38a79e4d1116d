# Checks that a device image's code and initialised data (text + data, what
# the device's memory holds of the image) stay within a limit.
#   -DIMAGE=path -DLIMIT=bytes -DSIZE_TOOL=path-of-size
execute_process(COMMAND ${SIZE_TOOL} --format=berkeley ${IMAGE}
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${SIZE_TOOL} failed on ${IMAGE}: ${err}")
endif()
if(NOT out MATCHES "\n[ \t]*([0-9]+)[ \t]+([0-9]+)[ \t]+[0-9]+")
  message(FATAL_ERROR "no size line in: ${out}")
endif()
math(EXPR total "${CMAKE_MATCH_1} + ${CMAKE_MATCH_2}")
get_filename_component(name ${IMAGE} NAME)
message("${name}: ${CMAKE_MATCH_1} bytes of text + ${CMAKE_MATCH_2} of data = ${total} (limit ${LIMIT})")
if(total GREATER LIMIT)
  message(FATAL_ERROR "${name} has grown past its limit: ${total} bytes > ${LIMIT}")
endif()

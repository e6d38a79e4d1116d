# Runs a test image on the emulated core and checks how it ends (the
# harness's own tests use it; kit_pure_test runs images directly).
#   -DIMAGE=path -DEXPECT_STATUS=n [-DARGS="--gtest_filter=... ..."]
#   [-DEXPECT_OUTPUT=regex] [-DFORBID_OUTPUT=regex] [-DKIT_M4_QEMU=path]
# The image's output is shown indented, so that its summary line is not
# taken for this test's own.
include(${CMAKE_CURRENT_LIST_DIR}/qemu.cmake)
set(semihosting ${KIT_M4_SEMIHOSTING})
if(DEFINED ARGS)
  string(APPEND semihosting ",arg=${IMAGE}")
  separate_arguments(args UNIX_COMMAND "${ARGS}")
  foreach(arg IN LISTS args)
    string(APPEND semihosting ",arg=${arg}")
  endforeach()
endif()
execute_process(COMMAND ${KIT_M4_QEMU} ${KIT_M4_QEMU_ARGS} -semihosting-config ${semihosting} -kernel ${IMAGE}
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 60)
string(REGEX REPLACE "\n$" "" shown "${out}${err}")
string(REPLACE "\n" "\n| " shown "| ${shown}")
message("${shown}")
if(NOT status STREQUAL EXPECT_STATUS)
  message(FATAL_ERROR "exit status ${status}, expected ${EXPECT_STATUS}")
endif()
if(DEFINED EXPECT_OUTPUT AND NOT "${out}${err}" MATCHES "${EXPECT_OUTPUT}")
  message(FATAL_ERROR "output does not match '${EXPECT_OUTPUT}'")
endif()
if(DEFINED FORBID_OUTPUT AND "${out}${err}" MATCHES "${FORBID_OUTPUT}")
  message(FATAL_ERROR "output matches '${FORBID_OUTPUT}'")
endif()

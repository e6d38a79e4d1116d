# Runs a device image on the emulated core with its first UART on standard
# output, semihosting on or off, and checks how it ends.
#   -DIMAGE=path -DSEMIHOSTING=on|off -DEXPECT_STATUS=n [-DEXPECT_OUTPUT=regex;regex...]
#   [-DFORBID_OUTPUT=regex] [-DKIT_M4_QEMU=path]
# Each expected pattern must match (the UART's text and the console's come on
# different streams, so their order is not checked).
# A reset request ends the emulator (-no-reboot).
include(${CMAKE_CURRENT_LIST_DIR}/../../testing/m4/qemu.cmake)
execute_process(COMMAND ${KIT_M4_QEMU} -machine mps2-an386 -cpu cortex-m4 -display none -serial stdio
                        -monitor none -no-reboot -semihosting-config enable=${SEMIHOSTING},target=native
                        -kernel ${IMAGE}
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 30)
string(REGEX REPLACE "\n$" "" shown "${out}${err}")
string(REPLACE "\n" "\n| " shown "| ${shown}")
message("${shown}")
if(NOT status STREQUAL EXPECT_STATUS)
  message(FATAL_ERROR "exit status ${status}, expected ${EXPECT_STATUS}")
endif()
foreach(pattern IN LISTS EXPECT_OUTPUT)
  if(NOT "${out}${err}" MATCHES "${pattern}")
    message(FATAL_ERROR "output does not match '${pattern}'")
  endif()
endforeach()
if(DEFINED FORBID_OUTPUT AND "${out}${err}" MATCHES "${FORBID_OUTPUT}")
  message(FATAL_ERROR "output matches '${FORBID_OUTPUT}'")
endif()

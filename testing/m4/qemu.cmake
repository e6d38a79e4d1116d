# How a test image runs: QEMU's Cortex-M4F machine (mps2-an386, with FPU),
# no display, serial port or monitor; console, command line and exit status
# through semihosting. Used by kit_pure_test and by run_image.cmake.
#
#   ${KIT_M4_QEMU} ${KIT_M4_QEMU_ARGS} -semihosting-config ${KIT_M4_SEMIHOSTING} -kernel <image>
if(NOT KIT_M4_QEMU)
  find_program(KIT_M4_QEMU qemu-system-arm)
  if(NOT KIT_M4_QEMU)
    set(KIT_M4_QEMU qemu-system-arm)
  endif()
endif()
set(KIT_M4_QEMU_ARGS -machine mps2-an386 -cpu cortex-m4 -display none -serial null -monitor none)
set(KIT_M4_SEMIHOSTING enable=on,target=native)

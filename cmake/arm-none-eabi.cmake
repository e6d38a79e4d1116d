# Cross toolchain for the device's Cortex-M4F core (Debian's arm-none-eabi GCC with newlib).
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CMAKE_C_COMPILER arm-none-eabi-gcc)
set(CMAKE_CXX_COMPILER arm-none-eabi-g++)
set(CMAKE_ASM_COMPILER arm-none-eabi-gcc)
set(CMAKE_AR arm-none-eabi-ar)
set(CMAKE_RANLIB arm-none-eabi-ranlib)
set(CMAKE_SIZE arm-none-eabi-size)
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

set(KIT_CPU_FLAGS "-mcpu=cortex-m4 -mthumb -mfloat-abi=hard -mfpu=fpv4-sp-d16")
# Paths compiled into the code (__FILE__ in assertions) and its debug
# information name files relative to the kit's folder, so that two checkouts
# build the same bytes wherever they lie.
get_filename_component(KIT_SOURCE_ROOT "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
set(KIT_PATH_FLAGS "-ffile-prefix-map=${KIT_SOURCE_ROOT}/=")
set(CMAKE_C_FLAGS_INIT "${KIT_CPU_FLAGS} ${KIT_PATH_FLAGS} -ffunction-sections -fdata-sections")
set(CMAKE_CXX_FLAGS_INIT "${KIT_CPU_FLAGS} ${KIT_PATH_FLAGS} -ffunction-sections -fdata-sections")
set(CMAKE_ASM_FLAGS_INIT "${KIT_CPU_FLAGS} ${KIT_PATH_FLAGS}")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${KIT_CPU_FLAGS}")

set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

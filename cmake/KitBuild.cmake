# Build helpers shared by every folder of the kit.
#
# kit_library(<name> SOURCES ... [LINK ...] [PURE])
#   A static library of firmware code. PURE marks pure computation (built with
#   -ffp-contract=off so both builds compute alike).
# kit_sim_test(<name> SOURCES ... [LINK ...] [TEST_PREFIX p])
#   A GoogleTest program whose tests run on the simulated device; each test runs
#   in a process of its own. Simulation build only (nothing in the target build).
#   TEST_PREFIX is put before each CTest name (for a source built into two programs).
# kit_pure_test(<name> SOURCES ... [LINK ...] [STACK_SIZE n] [HEAP_SIZE n] [TIME_LIMIT_MS n] [TIMEOUT s])
#   Tests of pure computation, run in both builds: on the simulated device's
#   host and on an emulated Cortex-M4F (see below and docs/testing.md).
# kit_sim_program(<name> SOURCES ... [LINK ...])
#   A firmware program for the simulated device (its main runs on the simulated core).
#   Simulation build only.
# kit_target_image(<name> SOURCES ... [LINK ...] [LINKER_SCRIPT file])
#   A firmware image for the device, with its size report.
#
# The target build configures the test folders too, for their kit_pure_test
# programs: there kit_sim_test and kit_sim_program do nothing, and a test
# folder that calls add_test itself does so only when KIT_PLATFORM is "sim".

set(KIT_ROOT ${CMAKE_CURRENT_LIST_DIR}/..)

# Libraries that call each other (the porting layer and the drivers) are
# linked as a group; GNU ld on the target does this as on the host.
if(NOT CMAKE_LINK_GROUP_USING_RESCAN_SUPPORTED)
  set(CMAKE_LINK_GROUP_USING_RESCAN "LINKER:--start-group" "LINKER:--end-group")
  set(CMAKE_LINK_GROUP_USING_RESCAN_SUPPORTED TRUE)
endif()

# The sanitizer build: every report of either sanitizer ends the process
# (float-cast-overflow is not part of the "undefined" group, so it is named
# on its own). Kit code and the host tools are built with it alike.
set(KIT_SANITIZE_COMPILE_OPTIONS -fsanitize=address,undefined,float-cast-overflow
    -fno-sanitize-recover=undefined,float-cast-overflow -fno-omit-frame-pointer)
set(KIT_SANITIZE_LINK_OPTIONS -fsanitize=address,undefined,float-cast-overflow)

# Everything every piece of kit code needs: include roots and the platform switch.
add_library(kit_platform INTERFACE)
target_include_directories(kit_platform INTERFACE ${KIT_ROOT}/source ${KIT_ROOT}/source/drivers/hw_include)
if(KIT_PLATFORM STREQUAL "sim")
  target_compile_definitions(kit_platform INTERFACE KIT_SIM=1)
  target_include_directories(kit_platform INTERFACE ${KIT_ROOT}/simulator/include)
  # Code lies below 4 GiB: no position independence, text at a fixed base
  # outside the device's address windows.
  target_compile_options(kit_platform INTERFACE -fno-pie)
  target_link_options(kit_platform INTERFACE -no-pie -Wl,-Ttext-segment=0x10000000)
  if(KIT_SANITIZE)
    target_compile_options(kit_platform INTERFACE ${KIT_SANITIZE_COMPILE_OPTIONS})
    target_link_options(kit_platform INTERFACE ${KIT_SANITIZE_LINK_OPTIONS})
  else()
    # The simulated core sees the stores of firmware code (to recognise
    # waits, simulator/src/cpu/cpu.cpp): the C library routines that store
    # or have effects it would not see otherwise are wrapped.
    set(wrapped memcpy memmove memset putchar putc fputc fputs puts fwrite fread fgets fgetc getc
        fflush fopen fclose fseek fseeko ftell ftello printf vprintf fprintf vfprintf snprintf
        vsnprintf sprintf vsprintf __isoc99_sscanf __isoc99_vsscanf strcpy strncpy strcat sincos
        sincosf write read)
    list(TRANSFORM wrapped PREPEND "LINKER:--wrap=")
    target_link_options(kit_platform INTERFACE ${wrapped})
  endif()
endif()

set(KIT_WARNINGS -Wall -Wextra -Werror -Wdouble-promotion)

# Compile options of firmware code (kit libraries, programs and their tests).
function(kit_firmware_options tgt)
  target_compile_options(${tgt} PRIVATE ${KIT_WARNINGS}
    $<$<COMPILE_LANGUAGE:CXX>:-fno-exceptions -fno-rtti>)
  if(KIT_PLATFORM STREQUAL "sim")
    # Every basic block of firmware code advances the simulated core's clock
    # and is a point where it takes pending exceptions.
    target_compile_options(${tgt} PRIVATE -fsanitize-coverage=trace-pc)
    if(NOT KIT_SANITIZE)
      # Every store is reported to the simulated core (no sanitizer runtime
      # is linked: the simulator receives the calls).
      target_compile_options(${tgt} PRIVATE -fsanitize=thread --param=tsan-instrument-func-entry-exit=0)
    endif()
  endif()
  get_target_property(srcs ${tgt} SOURCES)
  foreach(src IN LISTS srcs)
    get_filename_component(module ${src} NAME_WE)
    set_property(SOURCE ${src} TARGET_DIRECTORY ${tgt} APPEND PROPERTY COMPILE_DEFINITIONS KIT_MODULE_NAME="${module}")
  endforeach()
endfunction()

function(kit_library name)
  cmake_parse_arguments(ARG "PURE" "" "SOURCES;LINK" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_link_libraries(${name} PUBLIC kit_platform ${ARG_LINK})
  kit_firmware_options(${name})
  if(ARG_PURE)
    target_compile_options(${name} PRIVATE -ffp-contract=off)
  endif()
endfunction()

function(kit_sim_test name)
  if(NOT KIT_PLATFORM STREQUAL "sim")
    return()
  endif()
  cmake_parse_arguments(ARG "" "TEST_PREFIX" "SOURCES;LINK" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LINK} sim_testing kit_platform)
  kit_firmware_options(${name})
  # gtest's own headers are not held to the kit's warning set.
  target_compile_options(${name} PRIVATE -Wno-double-promotion)
  # TEST_PREFIX keeps the CTest names of a source built into two programs
  # apart (each test is then registered once under each name).
  gtest_discover_tests(${name} TEST_PREFIX "${ARG_TEST_PREFIX}" DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)
endfunction()

# kit_pure_test(<name> SOURCES ... [LINK ...] [STACK_SIZE bytes] [HEAP_SIZE bytes]
#               [TIME_LIMIT_MS ms] [TIMEOUT seconds])
#   Tests of pure computation (no device access), written with the GoogleTest
#   subset that also runs on the emulated Cortex-M4F: TEST, TEST_F (SetUp,
#   TearDown), EXPECT_/ASSERT_ EQ NE LT LE GT GE TRUE FALSE NEAR FLOAT_EQ
#   DOUBLE_EQ STREQ, with messages; no death tests, parameterised tests,
#   mocks, threads or files. Built with -ffp-contract=off.
#   - Simulation build: a GoogleTest program, each test its own CTest case.
#   - Target build: a test image <name>.elf for QEMU's mps2-an386 machine
#     (testing/m4), registered as the CTest test M4.<name> (label m4) with a
#     timeout of TIMEOUT seconds (default 120). STACK_SIZE (default 16 KiB)
#     and HEAP_SIZE (default 128 KiB) size the image's test stack and heap;
#     TIME_LIMIT_MS (default 20000) stops a test that runs longer.
#   - Both: KIT_DIGEST results are checked against digests.txt beside the
#     calling CMakeLists.txt (kit_digest.h).
function(kit_pure_test name)
  cmake_parse_arguments(ARG "" "STACK_SIZE;HEAP_SIZE;TIME_LIMIT_MS;TIMEOUT" "SOURCES;LINK" ${ARGN})
  if(KIT_PLATFORM STREQUAL "sim")
    kit_golden_digests(${name} golden)
    kit_sim_test(${name} SOURCES ${ARG_SOURCES} ${golden} LINK ${ARG_LINK} kit_test_digest_gtest kit_test_digest)
    target_compile_options(${name} PRIVATE -ffp-contract=off)
    return()
  endif()

  kit_m4_test_image(${name} SOURCES ${ARG_SOURCES} LINK ${ARG_LINK} STACK_SIZE ${ARG_STACK_SIZE}
    HEAP_SIZE ${ARG_HEAP_SIZE} TIME_LIMIT_MS ${ARG_TIME_LIMIT_MS})
  if(NOT DEFINED ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  include(${KIT_ROOT}/testing/m4/qemu.cmake)
  add_test(NAME M4.${name}
    COMMAND ${KIT_M4_QEMU} ${KIT_M4_QEMU_ARGS} -semihosting-config ${KIT_M4_SEMIHOSTING} -kernel $<TARGET_FILE:${name}>)
  set_tests_properties(M4.${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT} LABELS m4)
endfunction()

# kit_m4_test_image(<name> SOURCES ... [LINK ...] [STACK_SIZE n] [HEAP_SIZE n] [TIME_LIMIT_MS n])
#   Target build: the test image <name>.elf of kit_pure_test, without its
#   CTest registration (for tests of the runner itself).
function(kit_m4_test_image name)
  cmake_parse_arguments(ARG "" "STACK_SIZE;HEAP_SIZE;TIME_LIMIT_MS" "SOURCES;LINK" ${ARGN})
  set(script ${KIT_ROOT}/testing/m4/mps2_an386.ld)
  kit_golden_digests(${name} golden)
  add_executable(${name} ${ARG_SOURCES} ${golden})
  set_target_properties(${name} PROPERTIES SUFFIX ".elf" LINK_DEPENDS ${script})
  target_link_libraries(${name} PRIVATE ${ARG_LINK} kit_m4_harness kit_test_digest kit_platform)
  kit_firmware_options(${name})
  # As in the simulation build, where GoogleTest's headers need it.
  target_compile_options(${name} PRIVATE -ffp-contract=off -Wno-double-promotion)
  # No start files: the harness has its own start-up. Newlib's small C
  # library with float formatting, and the debugger console (semihosting).
  # Its prebuilt objects carry no stack note, which is of no concern here.
  target_link_options(${name} PRIVATE -T${script} -nostartfiles --specs=nano.specs --specs=rdimon.specs
    -Wl,--undefined=_printf_float -Wl,--gc-sections -Wl,--no-warn-execstack
    -Wl,-Map=$<TARGET_FILE_DIR:${name}>/${name}.map)
  foreach(size STACK_SIZE HEAP_SIZE TIME_LIMIT_MS)
    if(ARG_${size})
      string(TOLOWER ${size} symbol)
      target_link_options(${name} PRIVATE -Wl,--defsym=__kit_test_${symbol}=${ARG_${size}})
    endif()
  endforeach()
endfunction()

# Generates <name>_digests.cpp, the golden digests of a kit_pure_test program,
# from digests.txt in the calling folder (none: an empty table). Lines are
# "Suite.Name 0x<16 hex digits>"; '#' starts a comment.
function(kit_golden_digests name out)
  set(file ${CMAKE_CURRENT_SOURCE_DIR}/digests.txt)
  file(RELATIVE_PATH shown ${KIT_ROOT} ${file})
  # Configure again when the file appears, changes or goes.
  file(GLOB present CONFIGURE_DEPENDS ${file})
  set(entries "")
  set(count 0)
  if(present)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
    file(READ ${file} content)
    string(REPLACE ";" "," content "${content}")
    string(REPLACE "\n" ";" lines "${content}")
    set(number 0)
    set(seen "")
    foreach(line IN LISTS lines)
      math(EXPR number "${number} + 1")
      string(REGEX REPLACE "#.*" "" line "${line}")
      string(STRIP "${line}" line)
      if(line STREQUAL "")
        continue()
      endif()
      if(NOT line MATCHES "^([A-Za-z_][A-Za-z0-9_]*\\.[A-Za-z_][A-Za-z0-9_]*)[ \t]+0x([0-9A-Fa-f]+)$")
        message(FATAL_ERROR "${shown}:${number}: expected 'Suite.Name 0x<16 hex digits>'")
      endif()
      set(test ${CMAKE_MATCH_1})
      set(digest ${CMAKE_MATCH_2})
      string(LENGTH "${digest}" digits)
      if(NOT digits EQUAL 16)
        message(FATAL_ERROR "${shown}:${number}: expected 'Suite.Name 0x<16 hex digits>'")
      endif()
      if(test IN_LIST seen)
        message(FATAL_ERROR "${shown}:${number}: ${test} is listed twice")
      endif()
      list(APPEND seen ${test})
      string(APPEND entries "    {\"${test}\", 0x${digest}ull, ${number}u},\n")
      math(EXPR count "${count} + 1")
    endforeach()
  endif()
  set(source ${CMAKE_CURRENT_BINARY_DIR}/${name}_digests.cpp)
  file(CONFIGURE OUTPUT ${source} @ONLY CONTENT "// Golden digests of ${name}, generated from ${shown}.
#include \"kit_digest.h\"

namespace kit_digest {
extern const Golden kGolden[] = {
${entries}    {nullptr, 0u, 0u},
};
extern const size_t kGoldenCount = ${count}u;
extern const char kGoldenFile[] = \"${shown}\";
}  // namespace kit_digest
")
  set(${out} ${source} PARENT_SCOPE)
endfunction()

function(kit_sim_program name)
  if(NOT KIT_PLATFORM STREQUAL "sim")
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LINK" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  # The program's own main runs on the simulated core; the runner has the process entry.
  set_property(SOURCE ${ARG_SOURCES} TARGET_DIRECTORY ${name} APPEND PROPERTY COMPILE_DEFINITIONS main=kit_program_main)
  target_link_libraries(${name} PRIVATE ${ARG_LINK} sim_runner kit_platform)
  # Every image holds the vector table (its reset entry and stack top).
  target_link_options(${name} PRIVATE -Wl,--undefined=gHwiP_vectorTable)
  kit_firmware_options(${name})
endfunction()

function(kit_target_image name)
  cmake_parse_arguments(ARG "" "LINKER_SCRIPT" "SOURCES;LINK" ${ARGN})
  if(NOT ARG_LINKER_SCRIPT)
    set(ARG_LINKER_SCRIPT ${KIT_ROOT}/source/kernel/nortos/dpl/m4/device.ld)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES SUFFIX ".out" LINK_DEPENDS ${ARG_LINKER_SCRIPT})
  target_link_libraries(${name} PRIVATE ${ARG_LINK} kit_platform)
  target_link_options(${name} PRIVATE -Wl,--undefined=gHwiP_vectorTable -T${ARG_LINKER_SCRIPT} -nostartfiles --specs=nano.specs --specs=rdimon.specs
    -Wl,--gc-sections -Wl,-Map=$<TARGET_FILE_DIR:${name}>/${name}.map -Wl,--print-memory-usage)
  kit_firmware_options(${name})
  add_custom_command(TARGET ${name} POST_BUILD
    COMMAND ${CMAKE_SIZE} --format=berkeley $<TARGET_FILE:${name}>
    COMMENT "Size of ${name}")
endfunction()

# A firmware program: a device image in the target build, a program on the
# simulated device in the simulation build.
#
# In the simulation build, how ./kit run starts the program is written to
# <build>/programs/<name>.run: its path, then the target property
# KIT_RUN_LINES ("key=value" lines, set by kit_program_run to run the
# program the way its test does).
function(kit_program name)
  if(KIT_PLATFORM STREQUAL "sim")
    kit_check_program_record(${name})
    kit_sim_program(${name} ${ARGN})
    set(lines "$<TARGET_PROPERTY:${name},KIT_RUN_LINES>")
    file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/programs/${name}.run
         CONTENT "program=$<TARGET_FILE:${name}>\n$<$<BOOL:${lines}>:$<JOIN:${lines},\n>\n>")
  else()
    kit_target_image(${name} ${ARGN})
  endif()
endfunction()

# Libraries of the kit are assembled from the folders that contribute to
# them: a folder's CMakeLists.txt calls
#   kit_add_sources(<library> [PURE] SOURCES a.cpp b.cpp [LINK other_libs])
# and source/CMakeLists.txt creates each library once every folder is read.
# PURE marks pure computation (built with -ffp-contract=off).
set(KIT_LIBRARIES
  kit_dpl_nortos kit_dpl_freertos kit_drivers kit_board kit_radar kit_datapath
  kit_gtrack2d kit_gtrack3d kit_classifier_target kit_classifier_gesture
  kit_featextract_spectrum kit_featextract_rangedoppler kit_capon)

function(kit_add_sources library)
  cmake_parse_arguments(ARG "PURE" "" "SOURCES;LINK" ${ARGN})
  if(NOT library IN_LIST KIT_LIBRARIES)
    message(FATAL_ERROR "kit_add_sources: unknown library ${library}")
  endif()
  set(abs)
  foreach(src IN LISTS ARG_SOURCES)
    get_filename_component(path ${src} ABSOLUTE)
    list(APPEND abs ${path})
  endforeach()
  set_property(GLOBAL APPEND PROPERTY KIT_SOURCES_${library} ${abs})
  if(ARG_PURE)
    set_property(GLOBAL APPEND PROPERTY KIT_PURE_SOURCES ${abs})
  endif()
  if(ARG_LINK)
    set_property(GLOBAL APPEND PROPERTY KIT_LINK_${library} ${ARG_LINK})
  endif()
endfunction()

# Creates every library that received sources (called once, from source/).
function(kit_create_libraries)
  get_property(pure GLOBAL PROPERTY KIT_PURE_SOURCES)
  foreach(library IN LISTS KIT_LIBRARIES)
    get_property(srcs GLOBAL PROPERTY KIT_SOURCES_${library})
    if(NOT srcs)
      continue()
    endif()
    get_property(links GLOBAL PROPERTY KIT_LINK_${library})
    list(REMOVE_DUPLICATES links)
    kit_library(${library} SOURCES ${srcs} LINK ${links})
    foreach(src IN LISTS srcs)
      if(src IN_LIST pure)
        set_property(SOURCE ${src} TARGET_DIRECTORY ${library} APPEND PROPERTY COMPILE_OPTIONS -ffp-contract=off)
      endif()
    endforeach()
  endforeach()
endfunction()

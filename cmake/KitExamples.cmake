# kit_example(<name> VARIANT DuzureD|ZurovoD [RTOS] SOURCES ... [LINK ...]
#             [VERDICT regex] [VERDICT_STREAM uart|console] [TIME_LIMIT_MS n]
#             [INPUT text] [UART_OUTPUT regex] [HOST_FILES dir] [LINKER_SCRIPT file]
#             [LINK_OPTIONS ...] [HEAP_SIZE bytes])
#
# An example program: its own sources and program_config.h (in the calling
# folder), built with the start-up and configuration sources of
# examples/common/config, for the device variant named. In the simulation
# build it also becomes the CTest case Example.<name>, which runs the program
# unattended until its verdict (a regular expression, read on the console
# UART unless VERDICT_STREAM says console) and fails on an assertion, fault
# or deadlock before the verdict or within the grace time after it (the
# runner's --grace-ms, 50 ms of virtual time: the run ends there, so a failure
# later than that goes unseen), or when the virtual-time limit (default 60 s)
# passes first. INPUT is typed on the console UART
# (\r and \n stand for CR and LF). UART_OUTPUT is a CMake regular expression
# the console UART's whole output must match as well (the run then shows the
# UART on standard output). HOST_FILES gives a program that reads and writes
# host files ("../../../testBench/<file>", relative to its working directory)
# a fresh copy of dir as its testBench folder for every run, in the build
# tree: the source tree is never written.
set(KIT_EXAMPLE_CONFIG_DIR ${CMAKE_CURRENT_LIST_DIR}/../examples/common/config)

function(kit_example name)
  cmake_parse_arguments(ARG "RTOS"
                        "VARIANT;VERDICT;VERDICT_STREAM;TIME_LIMIT_MS;INPUT;UART_OUTPUT;HOST_FILES;LINKER_SCRIPT;HEAP_SIZE"
                        "SOURCES;LINK;LINK_OPTIONS" ${ARGN})
  if(NOT ARG_VARIANT MATCHES "^(DuzureD|ZurovoD)$")
    message(FATAL_ERROR "kit_example(${name}): VARIANT must be DuzureD or ZurovoD")
  endif()
  set(config_sources
    ${KIT_EXAMPLE_CONFIG_DIR}/config_main.c
    ${KIT_EXAMPLE_CONFIG_DIR}/config_dpl.c
    ${KIT_EXAMPLE_CONFIG_DIR}/config_clock_pins.c
    ${KIT_EXAMPLE_CONFIG_DIR}/config_drivers.c)
  if(ARG_RTOS)
    set(dpl kit_dpl_freertos)
  else()
    set(dpl kit_dpl_nortos)
  endif()
  set(extra)
  if(ARG_LINKER_SCRIPT AND KIT_PLATFORM STREQUAL "target")
    set(extra LINKER_SCRIPT ${ARG_LINKER_SCRIPT})
  endif()
  kit_program(${name} SOURCES ${ARG_SOURCES} ${config_sources}
    LINK "$<LINK_GROUP:RESCAN,${dpl},kit_drivers,kit_board>" ${ARG_LINK} ${extra})
  if(NOT TARGET ${name})
    return()
  endif()
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR} ${KIT_EXAMPLE_CONFIG_DIR})
  target_compile_definitions(${name} PRIVATE KIT_DEVICE_VARIANT="${ARG_VARIANT}")
  if(ARG_LINK_OPTIONS)
    target_link_options(${name} PRIVATE ${ARG_LINK_OPTIONS})
  endif()
  if(KIT_PLATFORM STREQUAL "target" AND ARG_RTOS)
    # The C runtime's heap (8 KiB unless HEAP_SIZE says otherwise) serves the
    # RTOS heap. (The simulation build's arena holds the largest of them.)
    if(NOT ARG_HEAP_SIZE)
      set(ARG_HEAP_SIZE 0x2000)
    endif()
    target_link_options(${name} PRIVATE -Wl,--defsym=__kit_heap_size=${ARG_HEAP_SIZE})
  endif()

  if(KIT_BUILD_TESTS AND KIT_PLATFORM STREQUAL "sim" AND ARG_VERDICT)
    if(NOT ARG_VERDICT_STREAM)
      set(ARG_VERDICT_STREAM uart)
    endif()
    if(NOT ARG_TIME_LIMIT_MS)
      set(ARG_TIME_LIMIT_MS 60000)
    endif()
    # Control characters travel as \r and \n; the runner turns them back.
    string(REPLACE "\r" "\\r" verdict "${ARG_VERDICT}")
    string(REPLACE "\n" "\\n" verdict "${verdict}")
    set(args "--time-limit-ms=${ARG_TIME_LIMIT_MS}" "--verdict-stream=${ARG_VERDICT_STREAM}"
             "--verdict=${verdict}")
    set(input)
    if(DEFINED ARG_INPUT)
      string(REPLACE "\r" "\\r" text "${ARG_INPUT}")
      string(REPLACE "\n" "\\n" text "${text}")
      set(input "-DINPUT=${text}")
    endif()
    if(ARG_HOST_FILES)
      set(host_root ${CMAKE_CURRENT_BINARY_DIR}/hostfiles)
      list(APPEND input "-DHOST_FILES=${ARG_HOST_FILES}" "-DHOST_FILES_COPY=${host_root}/testBench"
                        "-DWORKING_DIRECTORY=${host_root}/build/sim/${name}")
    endif()
    set(output)
    if(DEFINED ARG_UART_OUTPUT)
      list(APPEND args "--show=uart")
      set(output "-DEXPECT_OUTPUT=${ARG_UART_OUTPUT}")
    endif()
    add_test(NAME Example.${name}
      COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${name}> -DEXPECT_STATUS=0 "-DARGS=${args}" ${input} ${output}
              -P ${KIT_ROOT}/cmake/run_program.cmake)
    set_tests_properties(Example.${name} PROPERTIES LABELS example)
  endif()
endfunction()

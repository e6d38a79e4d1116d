# kit_example(<name> VARIANT DuzureD|ZurovoD [RTOS] SOURCES ... [LINK ...]
#             [VERDICT regex] [VERDICT_STREAM uart|console] [SHOW uart|console]
#             [TIME_LIMIT_MS n] [UART_OUTPUT regex] [LINKER_SCRIPT file]
#             [LINK_OPTIONS ...] [HEAP_SIZE bytes])
#
# An example program: its own sources and program_config.h (in the calling
# folder), built with the start-up and configuration sources of
# examples/common/config, for the device variant named. In the simulation
# build it is also run as its test and by ./kit run (kit_program_run below).
#
# kit_program_run(<name> [VERDICT regex] [VERDICT_STREAM uart|console]
#                 [SHOW uart|console] [TIME_LIMIT_MS n] [UART_OUTPUT regex]
#                 [OUTPUT regex])
#
# How a program of the simulation build is run, by its test (the CTest case
# Example.<name>) and by ./kit run alike: both take the same runner options,
# and the program's record in examples/programs.txt (how it ends, the input
# its test types, its host files). The run lasts until the verdict (a regular
# expression, read on the console UART unless VERDICT_STREAM says console)
# and fails on an assertion, fault or deadlock before the verdict or within
# the grace time after it (the runner's --grace-ms, 50 ms of virtual time:
# the run ends there, so a failure later than that goes unseen), or when the
# virtual-time limit (default 60 s) passes first. A program whose record says
# it ends in its failure verdict on purpose is run with VERDICT as its failure
# verdict instead (its test expects status 74); one that ends in a failed
# assertion has no verdict (status 65); one that resets the device on
# purpose is judged by its verdict after the first device reset. The typed input of the record is
# typed on the console UART by the test (\r and \n stand for CR and LF).
# UART_OUTPUT is a CMake regular expression the console UART's whole output
# must match as well (the run then shows the UART on standard output); OUTPUT
# one that the stream shown must match. A program with host files (which it
# reads and writes relative to its working directory) gets a fresh copy of
# them for every run, in the build tree: the source tree is never written.
set(KIT_EXAMPLE_CONFIG_DIR ${CMAKE_CURRENT_LIST_DIR}/../examples/common/config)

# The records of the example programs (cmake/KitProgramRecords.cmake).
set(KIT_PROGRAM_RECORDS ${CMAKE_CURRENT_LIST_DIR}/../examples/programs.txt)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${KIT_PROGRAM_RECORDS})
include(${CMAKE_CURRENT_LIST_DIR}/KitProgramRecords.cmake)
kit_read_program_records(${KIT_PROGRAM_RECORDS})

# Every program under examples/ has its record (checked as it is defined).
function(kit_check_program_record name)
  get_filename_component(examples ${KIT_ROOT}/examples ABSOLUTE)
  string(FIND "${CMAKE_CURRENT_SOURCE_DIR}/" "${examples}/" at)
  if(at EQUAL 0 AND NOT name IN_LIST KIT_PROGRAMS)
    message(FATAL_ERROR "${name}: no record in examples/programs.txt")
  endif()
endfunction()

# ... and every record its program (checked once all are defined).
function(kit_check_program_records)
  foreach(name IN LISTS KIT_PROGRAMS)
    if(NOT TARGET ${name})
      message(FATAL_ERROR "examples/programs.txt: no program ${name}")
    endif()
  endforeach()
endfunction()

function(kit_example name)
  cmake_parse_arguments(ARG "RTOS"
                        "VARIANT;VERDICT;VERDICT_STREAM;SHOW;TIME_LIMIT_MS;UART_OUTPUT;LINKER_SCRIPT;HEAP_SIZE"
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
  set(run)
  foreach(key VERDICT VERDICT_STREAM SHOW TIME_LIMIT_MS UART_OUTPUT)
    if(DEFINED ARG_${key})
      list(APPEND run ${key} "${ARG_${key}}")
    endif()
  endforeach()
  if(DEFINED ARG_VERDICT OR KIT_PROGRAM_${name}_ENDING STREQUAL "assertion")
    kit_program_run(${name} ${run})
  endif()
endfunction()

function(kit_program_run name)
  cmake_parse_arguments(ARG "" "VERDICT;VERDICT_STREAM;SHOW;TIME_LIMIT_MS;UART_OUTPUT;OUTPUT" "" ${ARGN})
  if(NOT KIT_PLATFORM STREQUAL "sim" OR NOT TARGET ${name})
    return()
  endif()
  set(ending verdict)
  if(DEFINED KIT_PROGRAM_${name}_ENDING)
    set(ending ${KIT_PROGRAM_${name}_ENDING})
  endif()
  if(NOT ARG_VERDICT_STREAM)
    set(ARG_VERDICT_STREAM uart)
  endif()
  if(NOT ARG_TIME_LIMIT_MS)
    set(ARG_TIME_LIMIT_MS 60000)
  endif()
  # Control characters travel as \r and \n; the runner turns them back.
  string(REPLACE "\r" "\\r" verdict "${ARG_VERDICT}")
  string(REPLACE "\n" "\\n" verdict "${verdict}")
  set(args "--time-limit-ms=${ARG_TIME_LIMIT_MS}" "--verdict-stream=${ARG_VERDICT_STREAM}")
  if(ending STREQUAL "assertion")
    if(DEFINED ARG_VERDICT)
      message(FATAL_ERROR "kit_program_run(${name}): a program that ends in an assertion has no verdict")
    endif()
    set(status 65)
  elseif(NOT DEFINED ARG_VERDICT)
    message(FATAL_ERROR "kit_program_run(${name}): VERDICT is missing")
  elseif(ending STREQUAL "failure")
    # Its failure verdict on purpose: a pass is what would be wrong.
    list(APPEND args "--verdict=All tests have passed!!\\r\\n" "--fail-verdict=${verdict}")
    set(status 74)
  else()
    list(APPEND args "--verdict=${verdict}" "--fail-verdict=Some tests have failed!!\\r\\n")
    if(ending STREQUAL "reset")
      list(APPEND args "--verdict-after-resets=1")  # judged once it has started again
    endif()
    set(status 0)
  endif()
  if(ARG_SHOW)
    list(APPEND args "--show=${ARG_SHOW}")
  elseif(DEFINED ARG_UART_OUTPUT)
    list(APPEND args "--show=uart")  # the program talks on the UART
  endif()

  # ./kit run starts the program the same way (the user types its input).
  set(lines "ending=${ending}" "status=${status}")
  foreach(arg IN LISTS args)
    list(APPEND lines "arg=${arg}")
  endforeach()
  if(DEFINED KIT_PROGRAM_${name}_INPUT)
    list(APPEND lines "input=${KIT_PROGRAM_${name}_INPUT}")
  endif()
  if(DEFINED KIT_PROGRAM_${name}_HOST_FILES)
    list(APPEND lines "host_files=${KIT_PROGRAM_${name}_HOST_FILES}"
                      "host_copy=${KIT_PROGRAM_${name}_HOST_COPY}" "host_cwd=${KIT_PROGRAM_${name}_HOST_CWD}")
  endif()
  set_property(TARGET ${name} PROPERTY KIT_RUN_LINES "${lines}")

  if(KIT_BUILD_TESTS)
    set(extra)
    if(DEFINED KIT_PROGRAM_${name}_INPUT)
      list(APPEND extra "-DINPUT=${KIT_PROGRAM_${name}_INPUT}")
    endif()
    if(DEFINED KIT_PROGRAM_${name}_HOST_FILES)
      kit_host_file_options(${name} ${CMAKE_CURRENT_BINARY_DIR}/hostfiles host)
      list(APPEND extra ${host})
    endif()
    if(DEFINED ARG_UART_OUTPUT)
      list(APPEND extra "-DEXPECT_OUTPUT=${ARG_UART_OUTPUT}")
    elseif(DEFINED ARG_OUTPUT)
      list(APPEND extra "-DEXPECT_OUTPUT=${ARG_OUTPUT}")
    endif()
    add_test(NAME Example.${name}
      COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${name}> -DEXPECT_STATUS=${status} "-DARGS=${args}" ${extra}
              -P ${KIT_ROOT}/cmake/run_program.cmake)
    set_tests_properties(Example.${name} PROPERTIES LABELS example)
  endif()
endfunction()

# The run_program.cmake options that lay out a fresh copy of the program's
# host files under root, as its record says, into the variable out.
function(kit_host_file_options name root out)
  set(${out} "-DHOST_FILES=${KIT_PROGRAM_${name}_HOST_FILES}"
             "-DHOST_FILES_COPY=${root}/${KIT_PROGRAM_${name}_HOST_COPY}"
             "-DWORKING_DIRECTORY=${root}/${KIT_PROGRAM_${name}_HOST_CWD}" PARENT_SCOPE)
endfunction()

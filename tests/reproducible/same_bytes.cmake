# Builds one object in two checkouts whose paths differ in length and
# compares the two objects byte for byte.
#   cmake -DKIT_ROOT=dir -DSCRATCH=dir -DGENERATOR=name -P same_bytes.cmake
# Each checkout holds the kit's cross toolchain file (which maps the
# checkout's folder out of compiled paths) and a source that names its own
# file. The compiler runs without a launcher, as on a machine without ccache.
set(objects)
foreach(checkout short a-checkout-in-a-folder-with-a-much-longer-name)
  set(dir ${SCRATCH}/${checkout})
  file(REMOVE_RECURSE ${dir})
  file(COPY ${KIT_ROOT}/cmake/arm-none-eabi.cmake DESTINATION ${dir}/cmake)
  file(WRITE ${dir}/CMakeLists.txt
    "cmake_minimum_required(VERSION 3.25)\nproject(where C)\nadd_library(where OBJECT source/where.c)\n")
  file(WRITE ${dir}/source/where.c
    "const char *where(void) { return __FILE__; }\nint line(void) { return __LINE__; }\n")
  foreach(step
      "-S;${dir};-B;${dir}/build;-G;${GENERATOR};-DCMAKE_BUILD_TYPE=MinSizeRel;-DCMAKE_TOOLCHAIN_FILE=${dir}/cmake/arm-none-eabi.cmake"
      "--build;${dir}/build")
    execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=CMAKE_C_COMPILER_LAUNCHER --unset=CMAKE_CXX_COMPILER_LAUNCHER
                            ${CMAKE_COMMAND} ${step}
                    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "${checkout}: cmake ${step} failed:\n${out}")
    endif()
  endforeach()
  file(GLOB_RECURSE object ${dir}/build/*where.c.o*)
  if(NOT object)
    message(FATAL_ERROR "${checkout}: no object built")
  endif()
  file(STRINGS ${object} paths REGEX "where\\.c")
  message("${checkout}: the object names its source as: ${paths}")
  list(APPEND objects ${object})
endforeach()
list(GET objects 0 first)
list(GET objects 1 second)
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${first} ${second} RESULT_VARIABLE differ)
if(differ)
  message(FATAL_ERROR "the two checkouts built different objects: ${first} and ${second}")
endif()

# libFuzzer targets (clang only): every loader of outside bytes has one,
# in a fuzz/ folder beside its unit, with seeds in fuzz/corpus/<name>/.
#
#   add_fuzz_target(name SOURCES a.cpp ... [LIBS lib ...] [CORPUS dir]
#                   [DEFINITIONS NAME=value ...] [OPTIONS flag ...]
#                   [RUN_FLAGS -flag=value ...] [DEPENDS target ...])
#
# With PC_FUZZ=ON the whole build is instrumented for coverage and built
# with AddressSanitizer and UndefinedBehaviorSanitizer, so that what a
# target calls is guided and checked as much as the target itself. Without
# it the function does nothing. Each target's binary lands in fuzz/ of the
# build, and fuzz-targets.txt there lists "name binary corpus run-flags"
# for scripts/fuzz (RUN_FLAGS are libFuzzer flags the target always runs
# with, e.g. -close_fd_mask=2 for a target whose program talks on stderr).
option(PC_FUZZ "Build the libFuzzer targets, with everything instrumented (needs clang)" OFF)

if(PC_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "PC_FUZZ needs clang: configure with -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
  set_property(GLOBAL PROPERTY PC_FUZZ_TARGETS "")
endif()

function(add_fuzz_target name)
  if(NOT PC_FUZZ)
    return()
  endif()
  cmake_parse_arguments(FUZZ "" "CORPUS" "SOURCES;LIBS;DEFINITIONS;OPTIONS;RUN_FLAGS;DEPENDS" ${ARGN})
  if(NOT FUZZ_CORPUS)
    set(FUZZ_CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/${name})
  endif()
  add_executable(${name} ${FUZZ_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${FUZZ_LIBS})
  if(FUZZ_DEFINITIONS)
    target_compile_definitions(${name} PRIVATE ${FUZZ_DEFINITIONS})
  endif()
  if(FUZZ_OPTIONS)
    target_compile_options(${name} PRIVATE ${FUZZ_OPTIONS})
  endif()
  if(FUZZ_DEPENDS)
    add_dependencies(${name} ${FUZZ_DEPENDS})
  endif()
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  add_dependencies(fuzz_targets ${name})
  string(REPLACE ";" " " flags "${FUZZ_RUN_FLAGS}")
  set_property(GLOBAL APPEND PROPERTY PC_FUZZ_TARGETS "${name} ${CMAKE_BINARY_DIR}/fuzz/${name} ${FUZZ_CORPUS} ${flags}")
endfunction()

if(PC_FUZZ)
  add_custom_target(fuzz_targets)
endif()

# Called once at the end of the top CMakeLists: the list scripts/fuzz reads.
function(write_fuzz_target_list)
  if(NOT PC_FUZZ)
    return()
  endif()
  get_property(targets GLOBAL PROPERTY PC_FUZZ_TARGETS)
  string(REPLACE ";" "\n" lines "${targets}")
  file(WRITE ${CMAKE_BINARY_DIR}/fuzz-targets.txt "${lines}\n")
endfunction()

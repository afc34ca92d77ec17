# TINDRAL_ONLY: while several people work in one tree, a half-written module elsewhere can break
# the configure step. Pass -DTINDRAL_ONLY="platform/media;tools/pico_extractor" (fragments of folder
# paths) to add only the folders whose path contains one of the fragments, plus src/platform/sys and
# tests/support, which everything needs. Unset: every folder is added.
set(TINDRAL_ONLY "" CACHE STRING "Only add module folders whose path contains one of these fragments")

function(_tindral_wanted rel out)
  if(NOT TINDRAL_ONLY)
    set(${out} TRUE PARENT_SCOPE)
    return()
  endif()
  foreach(frag ${TINDRAL_ONLY} "src/platform/sys" "tests/support")
    string(FIND "${rel}" "${frag}" hit)
    if(NOT hit EQUAL -1)
      set(${out} TRUE PARENT_SCOPE)
      return()
    endif()
    # A folder on the way down to a wanted one (src/platform on the way to src/platform/media).
    string(FIND "${frag}" "${rel}/" down)
    string(FIND "src/${frag}" "${rel}/" down_src)
    string(FIND "tests/${frag}" "${rel}/" down_tests)
    if(down EQUAL 0 OR down_src EQUAL 0 OR down_tests EQUAL 0)
      set(${out} TRUE PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${out} FALSE PARENT_SCOPE)
endfunction()

# Adds every direct child folder of DIR that has a CMakeLists.txt, in name order,
# so that a new module only needs its own CMakeLists.txt. An optional second argument puts the
# children's build folders under another root (bench/ and fuzz/ programs land in build/bench and
# build/fuzz under their folder's own name).
function(tindral_add_subdirs dir)
  set(binary_root "${ARGV1}")
  file(GLOB children RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}/${dir} CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*)
  list(SORT children)
  foreach(child ${children})
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/${child}/CMakeLists.txt)
      file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/${child})
      _tindral_wanted("${rel}" wanted)
      if(wanted AND binary_root)
        add_subdirectory(${dir}/${child} ${binary_root}/${child})
      elseif(wanted)
        add_subdirectory(${dir}/${child})
      endif()
    endif()
  endforeach()
endfunction()

# A library of the app: sources given, headers found through src/.
function(tindral_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# A program we ship: lands in build/bin.
function(tindral_program name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${TINDRAL_BIN_DIR})
endfunction()

# One test program per module: lands in build/tests, each test case registered with CTest.
function(tindral_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;DEPS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE tindral_test_support ${ARG_DEPS} GTest::gtest GTest::gmock)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${TINDRAL_TEST_DIR})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
    PROPERTIES TIMEOUT ${ARG_TIMEOUT} LABELS "${ARG_LABELS}")
endfunction()

# A Google Benchmark program: lands in build/bench, built by `make test`, never run by it.
function(tindral_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark)
  target_compile_definitions(${name} PRIVATE TINDRAL_SHARED_TESTDATA="${TINDRAL_SHARED_TESTDATA}")
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${TINDRAL_BENCH_DIR})
endfunction()

# A libFuzzer target (TINDRAL_FUZZ builds only).
function(tindral_fuzzer name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  set_property(GLOBAL APPEND PROPERTY TINDRAL_FUZZERS ${name})
endfunction()

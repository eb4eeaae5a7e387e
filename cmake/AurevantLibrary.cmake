# aurevant_library(NAME [DEPS targets...] [TEST_DEPS targets...] [BENCH_DEPS targets...]
#                  [EXCLUDE files...])
#
# Builds the calling folder as one static library from every .cpp below it, except
# Tests/ and Bench/. Tests/*.cpp (recursively, except Tests/Fixtures/) become the folder's
# one GoogleTest binary NAME_Tests; Bench/*.cpp become NAME_Bench (Google Benchmark).
# Tests/Fixtures/ is left to the folder's own CMakeLists.txt (helper programs, test
# shared objects) so they do not end up inside the test binary.
# Include paths start at Libs/, Src/ or Sdk/: #include "Platform/TempHeap.h".
function(aurevant_library NAME)
  cmake_parse_arguments(ARG "" "" "DEPS;TEST_DEPS;BENCH_DEPS;EXCLUDE" ${ARGN})
  set(dir ${CMAKE_CURRENT_SOURCE_DIR})

  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c)
  list(FILTER sources EXCLUDE REGEX "^${dir}/(Tests|Bench)/")
  foreach(excluded ${ARG_EXCLUDE})
    list(REMOVE_ITEM sources ${dir}/${excluded})
  endforeach()
  if(sources)
    add_library(${NAME} STATIC ${sources})
    set(scope PUBLIC)
  else()
    add_library(${NAME} INTERFACE)
    set(scope INTERFACE)
  endif()
  target_include_directories(${NAME} ${scope}
    ${PROJECT_SOURCE_DIR}/Libs ${PROJECT_SOURCE_DIR}/Src ${PROJECT_SOURCE_DIR}/Sdk)
  target_link_libraries(${NAME} ${scope} ${ARG_DEPS} Threads::Threads ${CMAKE_DL_LIBS})

  if(AUREVANT_BUILD_TESTS)
    file(GLOB_RECURSE tests CONFIGURE_DEPENDS ${dir}/Tests/*.cpp)
    list(FILTER tests EXCLUDE REGEX "^${dir}/Tests/Fixtures/")
    # The target exists even before the folder has tests, so a folder's CMakeLists.txt can
    # always attach fixtures to it.
    if(tests)
      add_executable(${NAME}_Tests ${tests})
    else()
      add_executable(${NAME}_Tests ${PROJECT_SOURCE_DIR}/cmake/NoTests.cpp)
    endif()
    target_link_libraries(${NAME}_Tests PRIVATE ${NAME} ${ARG_TEST_DEPS}
      GTest::gtest GTest::gmock GTest::gtest_main)
    if(tests)
      gtest_discover_tests(${NAME}_Tests
        WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
        PROPERTIES LABELS ${NAME}
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 120)
    endif()
  endif()

  if(AUREVANT_BUILD_BENCH)
    file(GLOB_RECURSE benches CONFIGURE_DEPENDS ${dir}/Bench/*.cpp)
    if(benches)
      add_executable(${NAME}_Bench ${benches})
      target_link_libraries(${NAME}_Bench PRIVATE ${NAME} ${ARG_BENCH_DEPS}
        benchmark::benchmark benchmark::benchmark_main)
    endif()
  endif()
endfunction()

# aurevant_library(NAME [DEPS targets...] [TEST_DEPS targets...] [BENCH_DEPS targets...]
#                  [EXCLUDE files...] [TESTS_PER_CASE])
#
# Builds the calling folder as one static library from every .cpp below it, except those
# in Tests/ and Bench/ folders at any depth. Tests/**/*.cpp (except Tests/Fixtures/) become
# the folder's one GoogleTest binary NAME_Tests; Bench/*.cpp become NAME_Bench (Google
# Benchmark).
# Tests/Fixtures/ is left to the folder's own CMakeLists.txt (helper programs, test
# shared objects) so they do not end up inside the test binary.
# Include paths start at Libs/, Src/ or Sdk/: #include "Platform/TempHeap.h". Libs/ and Sdk/ are
# include roots of every library; a library under Src/ sees only its own folder and those of
# the libraries it links (see _aurevant_src_include_root).
#
# What keeps the test build fast, for every library without listing its files:
# - Precompiled header: every NAME_Tests reuses one precompiled cmake/TestPch.h (GoogleTest
#   and common standard headers), force-included ahead of each test file.
# - Unity build: the test files of a library are compiled AUREVANT_UNITY_BATCH at a time in
#   one translation unit. File-local names (anonymous namespace, static) of test files in one
#   batch must not clash: give helpers names of their own or put them in a namespace named
#   after the file. A file that cannot share its translation unit is kept apart in the
#   library's CMakeLists.txt, after aurevant_library():
#       set_source_files_properties(Tests/OddTests.cpp PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
#   -DAUREVANT_UNITY_BATCH=0 turns unity builds off (e.g. to check each file on its own).
# - Test runs: each NAME_Tests runs as a few ctest entries "NAME_Tests/i-of-n", each one
#   process running its share of the cases (GoogleTest sharding); a failing case shows by
#   name with `ctest --output-on-failure`. -DAUREVANT_TEST_SHARDS=0 registers every case as
#   its own ctest entry instead (slower: one sanitizer start-up per case). A library whose
#   cases each need a fresh process (they run the whole application and its process-wide
#   registries) passes TESTS_PER_CASE to keep one entry per case whatever the setting.
# The test files themselves are compiled without optimization: they are glue around the code
# under test, which keeps the build type's flags, and the sanitizers are the same. Optimizing
# the many GoogleTest expansions costs more than half of the test files' compile time.
set(AUREVANT_TEST_CODE_FLAGS -O0 CACHE STRING "Extra compile flags of the test files (not of the code under test)")
set(AUREVANT_UNITY_BATCH 4 CACHE STRING "Test files per unity translation unit (0: no unity build)")
set(AUREVANT_TEST_SHARDS 8 CACHE STRING "Processes each test binary's cases are split over (0: one per case)")
set(AUREVANT_TEST_FILES_PER_SHARD 4 CACHE STRING "Test files per extra shard, up to AUREVANT_TEST_SHARDS")

# The target that owns the test precompiled header. It is an executable like the test
# binaries, so the header is compiled with the same flags (-fPIE, GoogleTest's definitions).
function(_aurevant_test_pch_owner)
  if(TARGET AurevantTestPch)
    return()
  endif()
  add_executable(AurevantTestPch EXCLUDE_FROM_ALL ${PROJECT_SOURCE_DIR}/cmake/TestPch.cpp)
  target_link_libraries(AurevantTestPch PRIVATE GTest::gtest)
  target_precompile_headers(AurevantTestPch PRIVATE ${PROJECT_SOURCE_DIR}/cmake/TestPch.h)
  target_compile_options(AurevantTestPch PRIVATE ${AUREVANT_TEST_CODE_FLAGS})
endfunction()

function(aurevant_library NAME)
  cmake_parse_arguments(ARG "TESTS_PER_CASE" "" "DEPS;TEST_DEPS;BENCH_DEPS;EXCLUDE" ${ARGN})
  set(dir ${CMAKE_CURRENT_SOURCE_DIR})

  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c)
  # Tests/ and Bench/ at any depth belong to the folder's test and benchmark binaries.
  list(FILTER sources EXCLUDE REGEX "^${dir}/(.*/)?(Tests|Bench)/")
  # A subfolder with a CMakeLists.txt of its own is a library of its own (Src/App/Engine):
  # its sources, tests and benchmarks are not this folder's.
  set(nested_dirs)
  file(GLOB_RECURSE nested_lists CONFIGURE_DEPENDS ${dir}/*/CMakeLists.txt)
  foreach(nested_list ${nested_lists})
    get_filename_component(nested_dir ${nested_list} DIRECTORY)
    if(NOT nested_dir MATCHES "/(Tests|Bench)(/|$)")
      list(APPEND nested_dirs ${nested_dir})
      list(FILTER sources EXCLUDE REGEX "^${nested_dir}/")
    endif()
  endforeach()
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
  # Src/ is no include root: a library under it sees its own folder and those of the
  # libraries it links, through an include root of its own.
  _aurevant_src_include_root(${NAME} ${scope} "${nested_dirs}")
  target_include_directories(${NAME} ${scope} ${PROJECT_SOURCE_DIR}/Libs ${PROJECT_SOURCE_DIR}/Sdk)
  target_link_libraries(${NAME} ${scope} ${ARG_DEPS} Threads::Threads ${CMAKE_DL_LIBS})

  if(AUREVANT_BUILD_TESTS)
    file(GLOB_RECURSE tests CONFIGURE_DEPENDS ${dir}/*.cpp)
    list(FILTER tests INCLUDE REGEX "^${dir}/(.*/)?Tests/")
    list(FILTER tests EXCLUDE REGEX "^${dir}/(.*/)?Tests/Fixtures/")
    foreach(nested_dir ${nested_dirs})
      list(FILTER tests EXCLUDE REGEX "^${nested_dir}/")
    endforeach()
    # The target exists even before the folder has tests, so a folder's CMakeLists.txt can
    # always attach fixtures to it.
    if(tests)
      add_executable(${NAME}_Tests ${tests})
    else()
      add_executable(${NAME}_Tests ${PROJECT_SOURCE_DIR}/cmake/NoTests.cpp)
    endif()
    target_link_libraries(${NAME}_Tests PRIVATE ${NAME} ${ARG_TEST_DEPS}
      GTest::gtest GTest::gmock GTest::gtest_main)

    _aurevant_test_pch_owner()
    target_precompile_headers(${NAME}_Tests REUSE_FROM AurevantTestPch)
    # A header that no longer matches its test files' flags is said, not silently ignored.
    target_compile_options(${NAME}_Tests PRIVATE -Winvalid-pch ${AUREVANT_TEST_CODE_FLAGS})
    if(AUREVANT_UNITY_BATCH GREATER 0)
      set_target_properties(${NAME}_Tests PROPERTIES
        UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${AUREVANT_UNITY_BATCH})
      # Inside a unity file every test file counts as a header, and GCC then warns about each
      # fixture in an anonymous namespace; that is harmless within one translation unit.
      target_compile_options(${NAME}_Tests PRIVATE -Wno-subobject-linkage)
    endif()

    if(tests)
      _aurevant_add_tests(${NAME} "${tests}" ${ARG_TESTS_PER_CASE})
    endif()
  endif()

  if(AUREVANT_BUILD_BENCH)
    file(GLOB_RECURSE benches CONFIGURE_DEPENDS ${dir}/*.cpp)
    list(FILTER benches INCLUDE REGEX "^${dir}/(.*/)?Bench/")
    foreach(nested_dir ${nested_dirs})
      list(FILTER benches EXCLUDE REGEX "^${nested_dir}/")
    endforeach()
    if(benches)
      add_executable(${NAME}_Bench ${benches})
      target_link_libraries(${NAME}_Bench PRIVATE ${NAME} ${ARG_BENCH_DEPS}
        benchmark::benchmark benchmark::benchmark_main)
    endif()
  endif()
endfunction()

# A library under Src/ gets <build>/include/<NAME>/<path below Src>/ as its include root: one
# symbolic link per entry of its folder, except the folders of nested libraries, which are
# seen only through their own targets. So each header has one path in the build, and a
# library that includes a folder it does not link fails with "No such file or directory".
function(_aurevant_src_include_root NAME scope nested_dirs)
  set(src_root ${PROJECT_SOURCE_DIR}/Src)
  set(dir ${CMAKE_CURRENT_SOURCE_DIR})
  string(FIND "${dir}/" "${src_root}/" at)
  if(NOT at EQUAL 0)
    return()
  endif()
  file(RELATIVE_PATH below_src ${src_root} ${dir})
  set(include_root ${CMAKE_BINARY_DIR}/include/${NAME})
  _aurevant_stage_entries(${dir} ${include_root}/${below_src} "${nested_dirs}")
  target_include_directories(${NAME} ${scope} ${include_root})
  set_property(GLOBAL APPEND PROPERTY AUREVANT_SRC_LIBRARIES ${NAME})
endfunction()

# Links every entry of folder `from` into `to`; a folder that holds a nested library deeper
# down becomes a real folder staged the same way. Links of entries that are gone are removed.
function(_aurevant_stage_entries from to nested_dirs)
  file(MAKE_DIRECTORY ${to})
  file(GLOB entries LIST_DIRECTORIES true CONFIGURE_DEPENDS RELATIVE ${from} ${from}/*)
  foreach(entry ${entries})
    set(path ${from}/${entry})
    set(link ${to}/${entry})
    if(path IN_LIST nested_dirs)
      continue()
    endif()
    set(holds_nested OFF)
    foreach(nested_dir ${nested_dirs})
      string(FIND "${nested_dir}" "${path}/" at)
      if(at EQUAL 0)
        set(holds_nested ON)
      endif()
    endforeach()
    if(holds_nested)
      if(IS_SYMLINK ${link})
        file(REMOVE ${link})
      endif()
      _aurevant_stage_entries(${path} ${link} "${nested_dirs}")
      continue()
    endif()
    if(IS_SYMLINK ${link})
      file(READ_SYMLINK ${link} current)
      if(current STREQUAL path)
        continue()
      endif()
      file(REMOVE ${link})
    elseif(EXISTS ${link})
      file(REMOVE_RECURSE ${link})
    endif()
    file(CREATE_LINK ${path} ${link} SYMBOLIC)
  endforeach()
  file(GLOB staged LIST_DIRECTORIES true RELATIVE ${to} ${to}/*)
  foreach(entry ${staged})
    if(entry IN_LIST entries AND NOT ${from}/${entry} IN_LIST nested_dirs)
      continue()
    endif()
    if(IS_SYMLINK ${to}/${entry})
      file(REMOVE ${to}/${entry})
    else()
      file(REMOVE_RECURSE ${to}/${entry})
    endif()
  endforeach()
endfunction()

# At the end of the configure step: nothing of Libs/, Sdk/ or Tools/ links a library of Src/,
# and no target has Src/ itself on its include path.
function(_aurevant_check_layers)
  get_property(src_libraries GLOBAL PROPERTY AUREVANT_SRC_LIBRARIES)
  set(pending ${PROJECT_SOURCE_DIR})
  while(pending)
    list(POP_FRONT pending directory)
    get_property(children DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
    list(APPEND pending ${children})
    file(RELATIVE_PATH area ${PROJECT_SOURCE_DIR} ${directory})
    string(REGEX REPLACE "/.*" "" area "${area}")
    get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target ${targets})
      foreach(property INCLUDE_DIRECTORIES INTERFACE_INCLUDE_DIRECTORIES)
        get_target_property(includes ${target} ${property})
        if(includes AND "${PROJECT_SOURCE_DIR}/Src" IN_LIST includes)
          message(FATAL_ERROR "${target} has Src/ on its include path")
        endif()
      endforeach()
      if(NOT area MATCHES "^(Libs|Sdk|Tools)$")
        continue()
      endif()
      foreach(property LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
        get_target_property(links ${target} ${property})
        if(NOT links)
          continue()
        endif()
        foreach(link ${links})
          if(link IN_LIST src_libraries)
            message(FATAL_ERROR "${target} (${area}/) links ${link} of Src/: lower layers never use Src/")
          endif()
        endforeach()
      endforeach()
    endforeach()
  endwhile()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _aurevant_check_layers)

# Registers NAME_Tests with ctest: in shards (one process per shard), or one entry per case.
function(_aurevant_add_tests NAME tests per_case)
  if(per_case OR AUREVANT_TEST_SHARDS LESS_EQUAL 0)
    gtest_discover_tests(${NAME}_Tests
      WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
      PROPERTIES LABELS ${NAME}
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 120)
    return()
  endif()
  # More test files, more shards: a large binary spreads over the cores, a small one pays
  # for one sanitizer start-up only.
  list(LENGTH tests files)
  math(EXPR shards "(${files} + ${AUREVANT_TEST_FILES_PER_SHARD} - 1) / ${AUREVANT_TEST_FILES_PER_SHARD}")
  if(shards GREATER AUREVANT_TEST_SHARDS)
    set(shards ${AUREVANT_TEST_SHARDS})
  endif()
  math(EXPR last "${shards} - 1")
  foreach(index RANGE ${last})
    math(EXPR number "${index} + 1")
    set(test ${NAME}_Tests/${number}-of-${shards})
    add_test(NAME ${test} COMMAND ${NAME}_Tests WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    set_tests_properties(${test} PROPERTIES LABELS ${NAME}
      ENVIRONMENT "GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${index}")
  endforeach()
endfunction()

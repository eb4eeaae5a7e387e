# aurevant_library(NAME [DEPS targets...] [TEST_DEPS targets...] [BENCH_DEPS targets...]
#                  [EXCLUDE files...] [TEST_SUPPORT files... [TEST_SUPPORT_DEPS targets...]]
#                  [TESTS_PER_CASE])
#
# Builds the calling folder as one static library from every .cpp below it, except those
# in Tests/ and Bench/ folders at any depth. Tests/**/*.cpp (except Tests/Fixtures/) become
# the folder's one GoogleTest binary NAME_Tests; Bench/*.cpp become NAME_Bench (Google
# Benchmark).
# Tests/Fixtures/ is left to the folder's own CMakeLists.txt (helper programs, test
# shared objects) so they do not end up inside the test binary.
# TEST_SUPPORT names test files that the tests of other libraries share (fixture writers, art
# builders): they become NAMETestSupport, a library of test code linked by NAME_Tests and by
# the binaries above that name it in TEST_DEPS or BENCH_DEPS. It links NAME and
# TEST_SUPPORT_DEPS, and its include root holds only the folders of its files, so a test reaches
# another library's test code through that library's NAMETestSupport, by the same path
# ("Graphics/ArtDefs/Tests/ArtDefTestSupport.h").
# Include paths start at Libs/, Src/, Sdk/ or Tools/: #include "Platform/TempHeap.h". None of
# these is an include root: a library sees only its own folder and those of the libraries it
# links (see _aurevant_include_root).
#
# What keeps the test build fast, for every library without listing its files:
# - Precompiled header: every NAME_Tests reuses one precompiled cmake/TestPch.h (GoogleTest
#   and common standard headers), force-included ahead of each test file.
# - Unity build: the test files of a library are compiled AUREVANT_UNITY_BATCH at a time in
#   one translation unit (written by _aurevant_unity_batches, which includes them by their path
#   from the repository root, so the batch files are the same in every clone). File-local
#   names (anonymous namespace, static) of test files in one batch must not clash: give
#   helpers names of their own or put them in a namespace named after the file. A file that cannot share its translation unit is kept apart in the
#   library's CMakeLists.txt, after aurevant_library():
#       set_source_files_properties(Tests/OddTests.cpp PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
#   -DAUREVANT_UNITY_BATCH=0 turns unity builds off (e.g. to check each file on its own).
# - Test runs: each NAME_Tests runs as a few ctest entries "NAME_Tests/i-of-n", each one
#   process running its share of the cases (GoogleTest sharding); a failing case shows by
#   name with `ctest --output-on-failure`. -DAUREVANT_TEST_SHARDS=0 registers every case as
#   its own ctest entry instead (slower: one sanitizer start-up per case). Every binary has
#   the same main (cmake/TestMain.cpp): resets between cases, death tests in a fresh process,
#   and a child process for each case of a suite marked AUREVANT_OWN_PROCESS_SUITE (cases that
#   leave process-wide state behind), so one shard still starts the program once.
#   TESTS_PER_CASE keeps one ctest entry per case whatever the setting (for a binary whose
#   cases cannot share a process at all).
# - Compiler cache: a definition that carries a path of this clone (a fixture folder, a helper
#   program's $<TARGET_FILE>) is given only to the translation units that name it (or include a
#   header of the folder that does), so the others compile the same in every clone and come
#   from the cache (_aurevant_local_paths).
# The test files themselves are compiled without optimization: they are glue around the code
# under test, which keeps the build type's flags, and the sanitizers are the same. Optimizing
# the many GoogleTest expansions costs more than half of the test files' compile time.
set(AUREVANT_TEST_CODE_FLAGS -O0 CACHE STRING "Extra compile flags of the test files (not of the code under test)")
set(AUREVANT_UNITY_BATCH 4 CACHE STRING "Test files per unity translation unit (0: no unity build)")
set(AUREVANT_TEST_SHARDS 8 CACHE STRING "Processes each test binary's cases are split over (0: one per case)")
set(AUREVANT_TEST_FILES_PER_SHARD 4 CACHE STRING "Test files per extra shard, up to AUREVANT_TEST_SHARDS")
# The whole-program tests' time limits (the program's "-autoexit", host-script ticks, a
# scenario's limit) are multiplied by this, given to every test entry as
# AUREVANT_TEST_TIME_FACTOR: the thread sanitizer's tree runs the program many times slower.
if(CMAKE_BUILD_TYPE STREQUAL "Tsan")
  set(_aurevant_time_factor 8)
else()
  set(_aurevant_time_factor 1)
endif()
set(AUREVANT_TEST_TIME_FACTOR ${_aurevant_time_factor} CACHE STRING "Factor of the whole-program tests' time limits")
# The descriptor the test main keeps the repository root open on (see __FILE__ below).
set(AUREVANT_TEST_ROOT_FD 1000)

# The target that owns the test precompiled header. It is an executable like the test
# binaries, so the header is compiled with the same flags (-fPIE, GoogleTest's definitions).
function(_aurevant_test_pch_owner)
  if(TARGET AurevantTestPch)
    return()
  endif()
  add_executable(AurevantTestPch EXCLUDE_FROM_ALL ${PROJECT_SOURCE_DIR}/cmake/TestPch.cpp)
  target_link_libraries(AurevantTestPch PRIVATE GTest::gtest)
  # Named from the repository root (not by absolute path), so the precompiled header, and with
  # it every test file's cache key, is the same in every clone.
  target_precompile_headers(AurevantTestPch PRIVATE [["cmake/TestPch.h"]])
  target_compile_options(AurevantTestPch PRIVATE ${AUREVANT_TEST_CODE_FLAGS} "SHELL:-iquote ${PROJECT_SOURCE_DIR}")
  # ccache takes a .gch beside the header for one the compile uses and hashes it into the key:
  # with the last build's one removed first, a fresh clone's key is the developer's, and its
  # hit gives the bytes that every test file's key then shares.
  if(AUREVANT_CCACHE)
    set_target_properties(AurevantTestPch PROPERTIES
      CXX_COMPILER_LAUNCHER "${PROJECT_SOURCE_DIR}/cmake/PchLauncher;${AUREVANT_CCACHE}")
  endif()
endfunction()

# The main of every test binary (cmake/TestMain.cpp): shards, resets between cases, and a child
# process for each case of a suite that needs one.
function(_aurevant_test_main)
  if(TARGET AurevantTestMain)
    return()
  endif()
  # Objects, not an archive: it is test code, outside what scripts/check-static-init checks.
  add_library(AurevantTestMain OBJECT ${PROJECT_SOURCE_DIR}/cmake/TestMain.cpp)
  target_link_libraries(AurevantTestMain PUBLIC GTest::gtest)
  # The one file of the test support that holds this clone's path.
  target_compile_definitions(AurevantTestMain PRIVATE AUREVANT_TEST_ROOT_FD=${AUREVANT_TEST_ROOT_FD}
    AUREVANT_TEST_SOURCE_ROOT="${PROJECT_SOURCE_DIR}")
  target_compile_options(AurevantTestMain PRIVATE ${AUREVANT_TEST_CODE_FLAGS} "SHELL:-iquote ${PROJECT_SOURCE_DIR}")
endfunction()

function(aurevant_library NAME)
  cmake_parse_arguments(ARG "TESTS_PER_CASE" "" "DEPS;TEST_DEPS;BENCH_DEPS;EXCLUDE;TEST_SUPPORT;TEST_SUPPORT_DEPS"
    ${ARGN})
  set(dir ${CMAKE_CURRENT_SOURCE_DIR})

  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c)
  # Tests/ and Bench/ at any depth belong to the folder's test and benchmark binaries.
  list(FILTER sources EXCLUDE REGEX "^${dir}/(.*/)?(Tests|Bench)/")
  # A subfolder with a CMakeLists.txt of its own is a library of its own (Src/App/Engine):
  # its sources, tests and benchmarks are not this folder's.
  _aurevant_nested_dirs(${dir} nested_dirs)
  foreach(nested_dir ${nested_dirs})
    list(FILTER sources EXCLUDE REGEX "^${nested_dir}/")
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
  # No area is an include root: a library sees its own folder and those of the libraries it
  # links, through an include root of its own. Its Tests/ folders are not in it: its own tests
  # and benchmarks see them through its tests root, other libraries' through NAMETestSupport.
  _aurevant_tests_dirs(${dir} "${nested_dirs}" tests_dirs)
  _aurevant_include_root(${NAME} ${scope} "${nested_dirs};${tests_dirs}")
  set(tests_root ${CMAKE_BINARY_DIR}/include/${NAME}_Tests)
  _aurevant_tests_root(${dir} ${tests_root} "${tests_dirs}")
  # Shared test files: a library of test code for the tests, benchmarks and demos that name it.
  # Without the test binaries it is built only for what links it.
  if(ARG_TEST_SUPPORT)
    _aurevant_test_support(${NAME} "${ARG_TEST_SUPPORT}" "${ARG_TEST_SUPPORT_DEPS}" ${tests_root})
  endif()
  target_link_libraries(${NAME} ${scope} ${ARG_DEPS} Threads::Threads ${CMAKE_DL_LIBS})

  if(AUREVANT_BUILD_TESTS)
    file(GLOB_RECURSE tests CONFIGURE_DEPENDS ${dir}/*.cpp)
    list(FILTER tests INCLUDE REGEX "^${dir}/(.*/)?Tests/")
    list(FILTER tests EXCLUDE REGEX "^${dir}/(.*/)?Tests/Fixtures/")
    foreach(nested_dir ${nested_dirs})
      list(FILTER tests EXCLUDE REGEX "^${nested_dir}/")
    endforeach()
    if(ARG_TEST_SUPPORT)
      foreach(file ${ARG_TEST_SUPPORT})
        list(REMOVE_ITEM tests ${dir}/${file})
      endforeach()
      list(APPEND ARG_TEST_DEPS ${NAME}TestSupport)
    endif()
    # The target exists even before the folder has tests, so a folder's CMakeLists.txt can
    # always attach fixtures to it.
    if(tests)
      add_executable(${NAME}_Tests ${tests})
    else()
      add_executable(${NAME}_Tests ${PROJECT_SOURCE_DIR}/cmake/NoTests.cpp)
    endif()
    _aurevant_test_main()
    target_link_libraries(${NAME}_Tests PRIVATE ${NAME} ${ARG_TEST_DEPS}
      GTest::gtest GTest::gmock AurevantTestMain)
    target_include_directories(${NAME}_Tests PRIVATE ${tests_root})

    _aurevant_test_pch_owner()
    target_precompile_headers(${NAME}_Tests REUSE_FROM AurevantTestPch)
    # A header that no longer matches its test files' flags is said, not silently ignored.
    # The repository root is a quote-include folder: the batch files and the precompiled
    # header name their files from it.
    target_compile_options(${NAME}_Tests PRIVATE -Winvalid-pch ${AUREVANT_TEST_CODE_FLAGS}
      "SHELL:-iquote ${PROJECT_SOURCE_DIR}")
    # Test files find their fixtures beside __FILE__. It names them through the descriptor of the
    # repository root that the test main holds open (cmake/TestMain.cpp): a path that works from
    # any working directory, in the programs the cases start too, and is the same in every clone.
    # ccache leaves prefix maps out of its keys: the definition carries where they point to.
    set(root_link /proc/self/fd/${AUREVANT_TEST_ROOT_FD})
    target_compile_options(${NAME}_Tests PRIVATE -fmacro-prefix-map=${PROJECT_SOURCE_DIR}/=${root_link}/
      -fmacro-prefix-map=${aurevant_root_from_build}/=${root_link}/)
    target_compile_definitions(${NAME}_Tests PRIVATE AUREVANT_TEST_SOURCE_LINK="${root_link}")
    if(AUREVANT_UNITY_BATCH GREATER 0)
      # Inside a unity file every test file counts as a header, and GCC then warns about each
      # fixture in an anonymous namespace; that is harmless within one translation unit.
      target_compile_options(${NAME}_Tests PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-Wno-subobject-linkage>)
    endif()

    if(tests)
      _aurevant_add_tests(${NAME} "${tests}" ${ARG_TESTS_PER_CASE})
    endif()
  endif()

  # The folder's CMakeLists.txt adds definitions, sources and unity exclusions after this call:
  # batches and path definitions are settled once it is done.
  cmake_language(EVAL CODE "cmake_language(DEFER CALL _aurevant_finish_library [[${NAME}]])")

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
      target_include_directories(${NAME}_Bench PRIVATE ${tests_root})
    endif()
  endif()
endfunction()

# NAMETestSupport: the library's shared test files, compiled as its test files are (the tests'
# standard headers and flags, __FILE__ through the repository root's descriptor). An archive of
# test code, which scripts/check-static-init leaves out; headers alone make an interface
# library. Its include root is the library's tests root, so what links it sees the library's
# Tests/ folders. Without the test binaries it is left out of `all`: built when a benchmark or
# a demo links it.
function(_aurevant_test_support NAME files deps tests_root)
  set(support ${NAME}TestSupport)
  set(dir ${CMAKE_CURRENT_SOURCE_DIR})
  set(sources)
  set(compiled)
  foreach(file ${files})
    if(NOT EXISTS ${dir}/${file} OR NOT file MATCHES "(^|/)Tests/")
      message(FATAL_ERROR "${NAME}: TEST_SUPPORT ${file} is no file of the folder's Tests/")
    endif()
    list(APPEND sources ${dir}/${file})
    if(file MATCHES "\\.(c|cpp)$")
      list(APPEND compiled ${dir}/${file})
    endif()
  endforeach()
  set(gtest $<TARGET_NAME_IF_EXISTS:GTest::gtest> $<TARGET_NAME_IF_EXISTS:GTest::gmock>)
  if(NOT compiled)
    add_library(${support} INTERFACE ${sources})
    target_link_libraries(${support} INTERFACE ${NAME} ${deps} ${gtest})
    target_include_directories(${support} INTERFACE ${tests_root})
    return()
  endif()
  add_library(${support} STATIC ${sources})
  if(NOT AUREVANT_BUILD_TESTS)
    set_target_properties(${support} PROPERTIES EXCLUDE_FROM_ALL ON)
  endif()
  target_link_libraries(${support} PUBLIC ${NAME} ${deps} ${gtest})
  target_include_directories(${support} PUBLIC ${tests_root})
  set(root_link /proc/self/fd/${AUREVANT_TEST_ROOT_FD})
  target_compile_options(${support} PRIVATE ${AUREVANT_TEST_CODE_FLAGS}
    "SHELL:-include ${PROJECT_SOURCE_DIR}/cmake/TestPch.h"
    -fmacro-prefix-map=${PROJECT_SOURCE_DIR}/=${root_link}/
    -fmacro-prefix-map=${aurevant_root_from_build}/=${root_link}/)
endfunction()

# The Tests/ folders of the library in `dir` (the outermost at each place; none of a nested
# library's).
function(_aurevant_tests_dirs dir nested_dirs out)
  file(GLOB_RECURSE candidates LIST_DIRECTORIES true CONFIGURE_DEPENDS ${dir}/*Tests)
  set(found)
  foreach(candidate ${candidates})
    if(NOT IS_DIRECTORY ${candidate} OR NOT candidate MATCHES "/Tests$")
      continue()
    endif()
    file(RELATIVE_PATH below ${dir} ${candidate})
    if(below MATCHES "(^|/)Tests/")
      continue() # inside an outer Tests/
    endif()
    set(in_nested OFF)
    foreach(nested_dir ${nested_dirs})
      string(FIND "${candidate}/" "${nested_dir}/" at)
      if(at EQUAL 0)
        set(in_nested ON)
      endif()
    endforeach()
    if(NOT in_nested)
      list(APPEND found ${candidate})
    endif()
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# The tests root of the library in `dir`: <root>/<path below the area>/.../Tests, one link per
# Tests/ folder of the library, by the paths its include root gives the rest
# ("Graphics/Common/Tests/StartedRenderer.h").
function(_aurevant_tests_root dir root tests_dirs)
  foreach(area Src Libs Sdk Tools)
    string(FIND "${dir}/" "${PROJECT_SOURCE_DIR}/${area}/" at)
    if(at EQUAL 0)
      set(area_dir ${PROJECT_SOURCE_DIR}/${area})
    endif()
  endforeach()
  foreach(tests_dir ${tests_dirs})
    file(RELATIVE_PATH below ${area_dir} ${tests_dir})
    set(link ${root}/${below})
    get_filename_component(parent ${link} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    if(NOT IS_SYMLINK ${link})
      file(CREATE_LINK ${tests_dir} ${link} SYMBOLIC)
    endif()
  endforeach()
endfunction()

# The subfolders of `dir` with a CMakeLists.txt of their own (outside Tests/ and Bench/): each
# is a library of its own.
function(_aurevant_nested_dirs dir out)
  set(nested_dirs)
  file(GLOB_RECURSE nested_lists CONFIGURE_DEPENDS ${dir}/*/CMakeLists.txt)
  foreach(nested_list ${nested_lists})
    get_filename_component(nested_dir ${nested_list} DIRECTORY)
    if(NOT nested_dir MATCHES "/(Tests|Bench)(/|$)")
      list(APPEND nested_dirs ${nested_dir})
    endif()
  endforeach()
  set(${out} ${nested_dirs} PARENT_SCOPE)
endfunction()

# A library in <area>/<path> (area Src, Libs, Sdk or Tools) gets <build>/include/<NAME>/<path>/
# as its include root: one symbolic link per entry of its folder, except the folders of nested
# libraries, which are seen only through their own targets, and its Tests/ folders (`hidden`).
# So each header has one path in the build, and a library that includes a folder it does not
# link fails with "No such file or directory".
function(_aurevant_include_root NAME scope hidden)
  set(dir ${CMAKE_CURRENT_SOURCE_DIR})
  set(below_area)
  foreach(area Src Libs Sdk Tools)
    string(FIND "${dir}/" "${PROJECT_SOURCE_DIR}/${area}/" at)
    if(at EQUAL 0)
      file(RELATIVE_PATH below_area ${PROJECT_SOURCE_DIR}/${area} ${dir})
      if(area STREQUAL "Src")
        set_property(GLOBAL APPEND PROPERTY AUREVANT_SRC_LIBRARIES ${NAME})
      endif()
    endif()
  endforeach()
  if(NOT below_area)
    message(FATAL_ERROR "${NAME}: a library lives in a folder below Src/, Libs/, Sdk/ or Tools/")
  endif()
  set(include_root ${CMAKE_BINARY_DIR}/include/${NAME})
  _aurevant_stage_entries(${dir} ${include_root}/${below_area} "${hidden}")
  target_include_directories(${NAME} ${scope} ${include_root})
endfunction()

# aurevant_include_root(<target> PUBLIC|PRIVATE|INTERFACE): the include root of a target written
# by hand (add_library) in the calling folder, as aurevant_library gives one.
function(aurevant_include_root target scope)
  _aurevant_nested_dirs(${CMAKE_CURRENT_SOURCE_DIR} nested_dirs)
  _aurevant_tests_dirs(${CMAKE_CURRENT_SOURCE_DIR} "${nested_dirs}" tests_dirs)
  _aurevant_include_root(${target} ${scope} "${nested_dirs};${tests_dirs}")
endfunction()

# aurevant_tests_root(<target> <library>): a helper program of the library's Tests/ (a fixture
# writer, a replay tool) sees the library's Tests/ folders as its tests do.
function(aurevant_tests_root target library)
  target_include_directories(${target} PRIVATE ${CMAKE_BINARY_DIR}/include/${library}_Tests)
endfunction()

# aurevant_include_roots_of(<target> PUBLIC|PRIVATE|INTERFACE <library>...): the include roots of
# the named libraries (and of what they link) without linking them, for a module whose code is
# taken from the program that loads it.
function(aurevant_include_roots_of target scope)
  foreach(library ${ARGN})
    target_include_directories(${target} ${scope} $<TARGET_PROPERTY:${library},INTERFACE_INCLUDE_DIRECTORIES>)
  endforeach()
endfunction()

# Links every entry of folder `from` into `to` but the `hidden` folders (nested libraries, Tests/);
# a folder that holds a hidden one deeper down becomes a real folder staged the same way. Links
# of entries that are gone are removed.
function(_aurevant_stage_entries from to hidden)
  file(MAKE_DIRECTORY ${to})
  file(GLOB entries LIST_DIRECTORIES true CONFIGURE_DEPENDS RELATIVE ${from} ${from}/*)
  foreach(entry ${entries})
    set(path ${from}/${entry})
    set(link ${to}/${entry})
    if(path IN_LIST hidden)
      continue()
    endif()
    set(holds_nested OFF)
    foreach(hidden_dir ${hidden})
      string(FIND "${hidden_dir}" "${path}/" at)
      if(at EQUAL 0)
        set(holds_nested ON)
      endif()
    endforeach()
    if(holds_nested)
      if(IS_SYMLINK ${link})
        file(REMOVE ${link})
      endif()
      _aurevant_stage_entries(${path} ${link} "${hidden}")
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
    if(entry IN_LIST entries AND NOT ${from}/${entry} IN_LIST hidden)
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
# and no target has Src/, Libs/, Sdk/ or Tools/ itself on its include path.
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
        if(NOT includes)
          continue()
        endif()
        foreach(whole_area Src Libs Sdk Tools)
          foreach(spelling "${PROJECT_SOURCE_DIR}/${whole_area}" "${PROJECT_SOURCE_DIR}/${whole_area}/")
            if(spelling IN_LIST includes)
              message(FATAL_ERROR "${target} has ${whole_area}/ on its include path: give it the include "
                "roots of the libraries it uses (link them, or aurevant_include_roots_of)")
            endif()
          endforeach()
        endforeach()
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
      PROPERTIES LABELS ${NAME} ENVIRONMENT "AUREVANT_TEST_TIME_FACTOR=${AUREVANT_TEST_TIME_FACTOR}"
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
      ENVIRONMENT "GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${index};AUREVANT_TEST_TIME_FACTOR=${AUREVANT_TEST_TIME_FACTOR}")
  endforeach()
endfunction()

# aurevant_test_paths(<target> NAME value [NAME value ...]): definitions holding a path of this
# clone (a source folder, $<TARGET_FILE:...>) that many test files use. Each NAME becomes a
# call ::AurevantTest::ClonePath("NAME") answered by one generated file, so the test files
# themselves compile the same in every clone. A macro that is pasted into a string literal
# ("..." NAME) needs a plain target_compile_definitions instead.
function(aurevant_test_paths target)
  set(rows "")
  set(definitions)
  set(arguments ${ARGN})
  list(LENGTH arguments count)
  while(count GREATER 1)
    list(POP_FRONT arguments name value)
    string(APPEND rows "        {\"${name}\", \"${value}\"},\n")
    list(APPEND definitions "${name}=::AurevantTest::ClonePath(\"${name}\")")
    list(LENGTH arguments count)
  endwhile()
  set(file ${CMAKE_CURRENT_BINARY_DIR}/ClonePaths/${target}.cpp)
  file(GENERATE OUTPUT ${file} CONTENT "// Written by aurevant_test_paths (cmake/AurevantLibrary.cmake).
#include <cstring>

namespace AurevantTest
{
const char* ClonePath(const char* name)
{
    static constexpr struct
    {
        const char* name;
        const char* path;
    } kPaths[] = {
${rows}    };
    for (const auto& row : kPaths)
    {
        if (std::strcmp(row.name, name) == 0)
            return row.path;
    }
    return \"\";
}
} // namespace AurevantTest
")
  target_sources(${target} PRIVATE ${file})
  target_compile_definitions(${target} PRIVATE ${definitions})
endfunction()

function(_aurevant_finish_library NAME)
  foreach(target ${NAME} ${NAME}_Tests ${NAME}_Bench)
    if(TARGET ${target})
      _aurevant_local_paths(${target})
    endif()
  endforeach()
  if(TARGET ${NAME}_Tests AND AUREVANT_UNITY_BATCH GREATER 0)
    _aurevant_unity_batches(${NAME}_Tests)
  endif()
  foreach(target ${NAME} ${NAME}_Tests ${NAME}_Bench)
    if(TARGET ${target})
      _aurevant_place_local_paths(${target})
    endif()
  endforeach()
endfunction()

# Takes the definitions that hold a path of this clone off the target (kept in the target's
# AUREVANT_LOCAL_PATHS for _aurevant_place_local_paths).
function(_aurevant_local_paths target)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    return()
  endif()
  get_target_property(definitions ${target} COMPILE_DEFINITIONS)
  if(NOT definitions)
    return()
  endif()
  set(kept)
  set(moved)
  foreach(definition ${definitions})
    string(FIND "${definition}" "${PROJECT_SOURCE_DIR}" in_source)
    string(FIND "${definition}" "${PROJECT_BINARY_DIR}" in_build)
    string(FIND "${definition}" "$<TARGET_FILE" target_file)
    if(definition MATCHES "^[A-Za-z_][A-Za-z0-9_]*=" AND
       (in_source GREATER -1 OR in_build GREATER -1 OR target_file GREATER -1))
      list(APPEND moved "${definition}")
    else()
      list(APPEND kept "${definition}")
    endif()
  endforeach()
  set_property(TARGET ${target} PROPERTY COMPILE_DEFINITIONS "${kept}")
  set_property(TARGET ${target} PROPERTY AUREVANT_LOCAL_PATHS "${moved}")
endfunction()

# The macro names of `macros` that the file uses, itself or through a header of the folder it
# includes (one level, the way the test helpers' headers are used).
function(_aurevant_macros_used file macros out)
  set(used)
  file(READ ${file} text)
  set(texts "${text}")
  string(REGEX MATCHALL "#include \"[^\"]+\\.h\"" includes "${text}")
  get_filename_component(here ${file} DIRECTORY)
  foreach(include ${includes})
    string(REGEX REPLACE "#include \"([^\"]+)\"" "\\1" header "${include}")
    foreach(candidate ${here}/${header} ${PROJECT_SOURCE_DIR}/Libs/${header}
                      ${PROJECT_SOURCE_DIR}/Src/${header} ${PROJECT_SOURCE_DIR}/Sdk/${header})
      if(EXISTS ${candidate})
        file(READ ${candidate} header_text)
        string(APPEND texts "\n${header_text}")
        break()
      endif()
    endforeach()
  endforeach()
  foreach(macro ${macros})
    if(texts MATCHES "(^|[^A-Za-z0-9_])${macro}([^A-Za-z0-9_]|$)")
      list(APPEND used ${macro})
    endif()
  endforeach()
  set(${out} ${used} PARENT_SCOPE)
endfunction()

# Gives each translation unit of the target the clone-path definitions it uses.
function(_aurevant_place_local_paths target)
  get_target_property(moved ${target} AUREVANT_LOCAL_PATHS)
  if(NOT moved)
    return()
  endif()
  set(macros)
  foreach(definition ${moved})
    string(REGEX REPLACE "=.*" "" macro "${definition}")
    list(APPEND macros ${macro})
  endforeach()
  get_target_property(sources ${target} SOURCES)
  foreach(source ${sources})
    if(source MATCHES "^\\$<" OR NOT source MATCHES "\\.(cpp|cxx|cc|c)$")
      continue()
    endif()
    if(NOT IS_ABSOLUTE ${source})
      set(source ${CMAKE_CURRENT_SOURCE_DIR}/${source})
    endif()
    get_source_file_property(header_only ${source} TARGET_DIRECTORY ${target} HEADER_FILE_ONLY)
    if(header_only)
      continue()
    endif()
    get_source_file_property(members ${source} TARGET_DIRECTORY ${target} AUREVANT_UNITY_MEMBERS)
    if(NOT members)
      set(members ${source})
    endif()
    set(used)
    foreach(member ${members})
      if(EXISTS ${member})
        _aurevant_macros_used(${member} "${macros}" member_used)
      else()
        set(member_used ${macros}) # generated at build time: cannot be read now
      endif()
      list(APPEND used ${member_used})
    endforeach()
    set(definitions)
    foreach(definition ${moved})
      string(REGEX REPLACE "=.*" "" macro "${definition}")
      if(macro IN_LIST used)
        list(APPEND definitions "${definition}")
      endif()
    endforeach()
    if(definitions)
      list(REMOVE_DUPLICATES definitions)
      set_property(SOURCE ${source} TARGET_DIRECTORY ${target} APPEND PROPERTY
        COMPILE_DEFINITIONS "${definitions}")
    endif()
  endforeach()
endfunction()

# Compiles the target's test files AUREVANT_UNITY_BATCH at a time. Each batch file includes its
# members by their path from the repository root (a quote-include folder of the test targets),
# so the batches are the same in every clone. Files that use a clone-path definition are
# batched together, so that the other batches stay free of it. Files excluded from unity builds
# (SKIP_UNITY_BUILD_INCLUSION) or with compile settings of their own are compiled alone; files
# that are not compiled here (HEADER_FILE_ONLY) stay out.
function(_aurevant_unity_batches target)
  get_target_property(sources ${target} SOURCES)
  set(members)
  foreach(source ${sources})
    if(source MATCHES "^\\$<" OR NOT source MATCHES "\\.cpp$")
      continue()
    endif()
    if(NOT IS_ABSOLUTE ${source})
      set(source ${CMAKE_CURRENT_SOURCE_DIR}/${source})
    endif()
    string(FIND "${source}" "${PROJECT_SOURCE_DIR}/" in_tree)
    string(FIND "${source}" "${PROJECT_BINARY_DIR}/" in_build)
    if(NOT in_tree EQUAL 0 OR in_build EQUAL 0)
      continue()
    endif()
    set(own_settings FALSE)
    foreach(property HEADER_FILE_ONLY SKIP_UNITY_BUILD_INCLUSION COMPILE_OPTIONS COMPILE_DEFINITIONS
                     COMPILE_FLAGS INCLUDE_DIRECTORIES)
      get_source_file_property(value ${source} TARGET_DIRECTORY ${target} ${property})
      if(value)
        set(own_settings TRUE)
      endif()
    endforeach()
    if(own_settings)
      continue()
    endif()
    list(APPEND members ${source})
  endforeach()

  set(batch_dir ${CMAKE_CURRENT_BINARY_DIR}/Unity/${target})
  set(index 0)
  set(batches)
  set(remaining ${members})
  list(LENGTH remaining left)
  while(left GREATER 0)
    list(SUBLIST remaining 0 ${AUREVANT_UNITY_BATCH} batch_members)
    if(left GREATER AUREVANT_UNITY_BATCH)
      list(SUBLIST remaining ${AUREVANT_UNITY_BATCH} -1 remaining)
    else()
      set(remaining)
    endif()
    list(LENGTH remaining left)
    set(content "/* Test files compiled as one translation unit (cmake/AurevantLibrary.cmake). */\n")
    foreach(member ${batch_members})
      file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${member})
      string(APPEND content "#include \"${relative}\"\n")
    endforeach()
    set(batch ${batch_dir}/unity_${index}_cxx.cxx)
    file(CONFIGURE OUTPUT ${batch} CONTENT "${content}")
    set_source_files_properties(${batch_members} TARGET_DIRECTORY ${target} PROPERTIES HEADER_FILE_ONLY ON)
    set_source_files_properties(${batch} TARGET_DIRECTORY ${target} PROPERTIES
      AUREVANT_UNITY_MEMBERS "${batch_members}")
    list(APPEND batches ${batch})
    math(EXPR index "${index} + 1")
  endwhile()
  target_sources(${target} PRIVATE ${batches})
endfunction()

# Build types:
#   Release - what scripts/run builds and runs.
#   Test    - AddressSanitizer and UndefinedBehaviorSanitizer; what scripts/test and CI run.
#   Tsan    - ThreadSanitizer, for the threaded code, run by hand.
# The sanitizer builds keep line tables only (-g1): enough for the sanitizers' stack traces and
# the crash handler's symbols, and far cheaper to compile and link than full debug information.
set(AUREVANT_SANITIZE_TEST "-fsanitize=address,undefined,float-cast-overflow -fno-sanitize-recover=undefined,float-cast-overflow -fno-omit-frame-pointer")
set(AUREVANT_SANITIZE_TSAN "-fsanitize=thread -fno-omit-frame-pointer")

set(CMAKE_C_FLAGS_RELEASE "-O2 -g1 -DNDEBUG" CACHE STRING "" FORCE)
set(CMAKE_CXX_FLAGS_RELEASE "-O2 -g1 -DNDEBUG" CACHE STRING "" FORCE)

set(CMAKE_C_FLAGS_TEST "-O1 -g1 ${AUREVANT_SANITIZE_TEST}" CACHE STRING "" FORCE)
set(CMAKE_CXX_FLAGS_TEST "-O1 -g1 ${AUREVANT_SANITIZE_TEST}" CACHE STRING "" FORCE)
# The sanitizer build's programs are linked at a fixed address: as position-independent
# executables their millions of relative relocations (a pointer in every sanitizer check's
# record) were applied at each start, some 100 MB of table and a third of a test process's
# start-up, paid again by every case that runs in a process of its own.
set(CMAKE_EXE_LINKER_FLAGS_TEST "${AUREVANT_SANITIZE_TEST} -no-pie" CACHE STRING "" FORCE)
set(CMAKE_SHARED_LINKER_FLAGS_TEST "${AUREVANT_SANITIZE_TEST}" CACHE STRING "" FORCE)

set(CMAKE_C_FLAGS_TSAN "-O1 -g1 ${AUREVANT_SANITIZE_TSAN}" CACHE STRING "" FORCE)
set(CMAKE_CXX_FLAGS_TSAN "-O1 -g1 ${AUREVANT_SANITIZE_TSAN}" CACHE STRING "" FORCE)
set(CMAKE_EXE_LINKER_FLAGS_TSAN "${AUREVANT_SANITIZE_TSAN}" CACHE STRING "" FORCE)
set(CMAKE_SHARED_LINKER_FLAGS_TSAN "${AUREVANT_SANITIZE_TSAN}" CACHE STRING "" FORCE)

# The fastest linker present: mold, else lld, else the compiler's default. scripts/setup
# installs mold. -DAUREVANT_LINKER=bfd (or any -fuse-ld= name) picks one by hand.
set(AUREVANT_LINKER "" CACHE STRING "Linker for -fuse-ld= (empty: mold or lld when present)")
set(aurevant_linker "${AUREVANT_LINKER}")
if(aurevant_linker STREQUAL "")
  find_program(AUREVANT_MOLD mold)
  find_program(AUREVANT_LLD ld.lld)
  if(AUREVANT_MOLD)
    set(aurevant_linker mold)
  elseif(AUREVANT_LLD)
    set(aurevant_linker lld)
  endif()
endif()
if(NOT aurevant_linker STREQUAL "")
  add_link_options(-fuse-ld=${aurevant_linker})
endif()

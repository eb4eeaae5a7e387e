# Build types:
#   Release - what scripts/run builds and runs.
#   Test    - AddressSanitizer and UndefinedBehaviorSanitizer; what scripts/test and CI run.
#   Tsan    - ThreadSanitizer, for the threaded code, run by hand.
set(AUREVANT_SANITIZE_TEST "-fsanitize=address,undefined,float-cast-overflow -fno-sanitize-recover=undefined,float-cast-overflow -fno-omit-frame-pointer")
set(AUREVANT_SANITIZE_TSAN "-fsanitize=thread -fno-omit-frame-pointer")

set(CMAKE_C_FLAGS_RELEASE "-O2 -g1 -DNDEBUG" CACHE STRING "" FORCE)
set(CMAKE_CXX_FLAGS_RELEASE "-O2 -g1 -DNDEBUG" CACHE STRING "" FORCE)

set(CMAKE_C_FLAGS_TEST "-O1 -g ${AUREVANT_SANITIZE_TEST}" CACHE STRING "" FORCE)
set(CMAKE_CXX_FLAGS_TEST "-O1 -g ${AUREVANT_SANITIZE_TEST}" CACHE STRING "" FORCE)
set(CMAKE_EXE_LINKER_FLAGS_TEST "${AUREVANT_SANITIZE_TEST}" CACHE STRING "" FORCE)
set(CMAKE_SHARED_LINKER_FLAGS_TEST "${AUREVANT_SANITIZE_TEST}" CACHE STRING "" FORCE)

set(CMAKE_C_FLAGS_TSAN "-O1 -g ${AUREVANT_SANITIZE_TSAN}" CACHE STRING "" FORCE)
set(CMAKE_CXX_FLAGS_TSAN "-O1 -g ${AUREVANT_SANITIZE_TSAN}" CACHE STRING "" FORCE)
set(CMAKE_EXE_LINKER_FLAGS_TSAN "${AUREVANT_SANITIZE_TSAN}" CACHE STRING "" FORCE)
set(CMAKE_SHARED_LINKER_FLAGS_TSAN "${AUREVANT_SANITIZE_TSAN}" CACHE STRING "" FORCE)

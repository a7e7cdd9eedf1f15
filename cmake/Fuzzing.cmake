# The fuzzing configuration, an initial cache (cmake -C cmake/Fuzzing.cmake): clang with
# AddressSanitizer and UndefinedBehaviorSanitizer and fuzzing coverage on every object, and
# the libFuzzer programs (TOLVU_BUILD_FUZZERS). scripts/fuzz builds it; CI runs the whole
# test suite in the same build folder, so the suite runs under the sanitizers and the fuzz
# programs come from the same objects. -O1 with line tables and assertions on: quick to
# build, fast enough to fuzz, readable stack traces.
set(CMAKE_C_COMPILER clang CACHE STRING "")
set(CMAKE_CXX_COMPILER clang++ CACHE STRING "")
set(CMAKE_BUILD_TYPE RelWithDebInfo CACHE STRING "")
set(CMAKE_C_FLAGS_RELWITHDEBINFO "-O1 -gline-tables-only" CACHE STRING "")
set(CMAKE_CXX_FLAGS_RELWITHDEBINFO "-O1 -gline-tables-only" CACHE STRING "")
set(TOLVU_SANITIZE ON CACHE BOOL "")
set(TOLVU_TSAN OFF CACHE BOOL "")
set(TOLVU_BUILD_FUZZERS ON CACHE BOOL "")
set(TOLVU_BUILD_BENCHMARKS OFF CACHE BOOL "")

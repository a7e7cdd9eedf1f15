# The decoding libraries, called directly beside the kit.
find_package(PkgConfig REQUIRED)
pkg_check_modules(BENCH_AUDIO_DECODERS REQUIRED IMPORTED_TARGET vorbisfile sndfile libmpg123 libxmp)
target_link_libraries(${name} PRIVATE PkgConfig::BENCH_AUDIO_DECODERS)
target_compile_definitions(${name} PRIVATE TOLVU_FIXTURES_DIR="${CMAKE_SOURCE_DIR}/Tests/Fixtures")

# The raw side of the round trip calls ENet directly.
find_package(PkgConfig REQUIRED)
pkg_check_modules(TOLVU_BENCH_ENET REQUIRED IMPORTED_TARGET libenet)
target_link_libraries(${name} PRIVATE PkgConfig::TOLVU_BENCH_ENET)

# The raw side of the round trips calls ENet directly; the host-list query answers from the master server's own code.
find_package(PkgConfig REQUIRED)
pkg_check_modules(TOLVU_BENCH_ENET REQUIRED IMPORTED_TARGET libenet)
target_link_libraries(${name} PRIVATE PkgConfig::TOLVU_BENCH_ENET)
target_link_libraries(${name} PRIVATE tolvu_kit_servers)

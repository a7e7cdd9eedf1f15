# The raw Bullet baseline; the engine reaches Bullet only through the kit.
find_package(PkgConfig REQUIRED)
pkg_check_modules(BENCH_BULLET REQUIRED IMPORTED_TARGET bullet)
target_link_libraries(${name} PRIVATE PkgConfig::BENCH_BULLET)

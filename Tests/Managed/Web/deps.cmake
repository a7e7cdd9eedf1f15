# The web tests host the runtime on the staged Data/Managed and serve requests from the
# loopback test server of the web request tests.
find_package(OpenSSL REQUIRED)
target_sources(${name} PRIVATE ${CMAKE_SOURCE_DIR}/Tests/Runtime/Misc/TestHTTPServer.cpp)
target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/Tests/Runtime/Misc)
target_link_libraries(${name} PRIVATE OpenSSL::SSL OpenSSL::Crypto)
add_dependencies(${name} tolvu_managed)
target_compile_definitions(${name} PRIVATE TOLVU_MANAGED_DIR="${TOLVU_MANAGED_DIR}")

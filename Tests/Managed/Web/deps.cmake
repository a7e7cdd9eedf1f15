# The web tests host the runtime on the staged Data/Managed and serve requests from the
# loopback test server of the web request tests; their script behaviours come from a small
# C# assembly of their own.
find_package(OpenSSL REQUIRED)
target_sources(${name} PRIVATE ${CMAKE_SOURCE_DIR}/Tests/Runtime/Misc/TestHTTPServer.cpp)
target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/Tests/Runtime/Misc)
target_link_libraries(${name} PRIVATE OpenSSL::SSL OpenSSL::Crypto)
set(web_test_managed ${CMAKE_BINARY_DIR}/tests/ManagedWeb)
file(GLOB web_test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/Managed/Web/Managed/*.cs)
tolvu_add_managed_assembly(tolvu_web_test_assembly OUTPUT ${web_test_managed}/WebTests.dll
  SOURCES ${web_test_sources}
  REFERENCES ${TOLVU_ENGINE_DLL} DEPENDS tolvu_managed_engine)
add_dependencies(${name} tolvu_managed tolvu_web_test_assembly)
target_compile_definitions(${name} PRIVATE
  TOLVU_MANAGED_DIR="${TOLVU_MANAGED_DIR}" TOLVU_WEB_TEST_ASSEMBLY="${web_test_managed}/WebTests.dll")

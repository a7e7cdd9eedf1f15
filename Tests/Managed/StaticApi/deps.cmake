# The static scripting API tests host the runtime on the staged Data/Managed, with a small
# C# assembly of script-side helpers (log handlers, keyboard waits).
set(static_api_managed ${CMAKE_BINARY_DIR}/tests/StaticApi)
file(GLOB static_api_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/Managed/StaticApi/Managed/*.cs)
tolvu_add_managed_assembly(tolvu_static_api_test_assembly OUTPUT ${static_api_managed}/StaticApiTests.dll
  SOURCES ${static_api_sources}
  REFERENCES ${TOLVU_ENGINE_DLL} DEPENDS tolvu_managed_engine)
add_dependencies(${name} tolvu_managed tolvu_static_api_test_assembly)
target_compile_definitions(${name} PRIVATE
  TOLVU_MANAGED_DIR="${TOLVU_MANAGED_DIR}" TOLVU_STATIC_API_TEST_ASSEMBLY="${static_api_managed}/StaticApiTests.dll")

# The script call parameter tests host the runtime with a C# assembly of receiving scripts
# loaded as the script assembly.
set(rpc_test_managed ${CMAKE_BINARY_DIR}/tests/ManagedNetwork)
file(GLOB rpc_test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/Managed/Network/Managed/*.cs)
tolvu_add_managed_assembly(tolvu_rpc_test_assembly OUTPUT ${rpc_test_managed}/RPCTests.dll
  SOURCES ${rpc_test_sources}
  REFERENCES ${TOLVU_ENGINE_DLL} DEPENDS tolvu_managed_engine)
add_dependencies(${name} tolvu_managed tolvu_rpc_test_assembly)
target_compile_definitions(${name} PRIVATE
  TOLVU_MANAGED_DIR="${TOLVU_MANAGED_DIR}" TOLVU_RPC_TEST_ASSEMBLY="${rpc_test_managed}/RPCTests.dll")

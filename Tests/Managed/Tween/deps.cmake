# The tween library tests host the runtime with the game's script assembly (where the tween
# library lives) loaded as the script assembly, and run the case tables of a C# test assembly
# beside it.
set(tween_test_managed ${CMAKE_BINARY_DIR}/tests/ManagedTween)
file(GLOB tween_test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/Managed/Tween/Managed/*.cs)
tolvu_add_managed_assembly(tolvu_tween_test_assembly OUTPUT ${tween_test_managed}/TweenTests.dll
  SOURCES ${tween_test_sources}
  REFERENCES ${TOLVU_ENGINE_DLL} ${TOLVU_SCRIPTS_DLL} DEPENDS tolvu_managed_engine tolvu_managed_scripts)
add_dependencies(${name} tolvu_managed tolvu_tween_test_assembly)
target_compile_definitions(${name} PRIVATE
  TOLVU_MANAGED_DIR="${TOLVU_MANAGED_DIR}" TOLVU_SCRIPTS_DLL="${TOLVU_SCRIPTS_DLL}"
  TOLVU_TWEEN_TEST_ASSEMBLY="${tween_test_managed}/TweenTests.dll")

# The animation scripting tests run a script manager that loads their C# assembly beside the
# scripting API: its behaviours receive the clip events, its static checks drive the managed
# animation classes.
set(animation_test_managed ${CMAKE_BINARY_DIR}/tests/ManagedAnimation)
file(GLOB animation_test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/Managed/Animation/Managed/*.cs)
tolvu_add_managed_assembly(tolvu_animation_test_assembly OUTPUT ${animation_test_managed}/AnimationTests.dll
  SOURCES ${animation_test_sources}
  REFERENCES ${TOLVU_ENGINE_DLL} DEPENDS tolvu_managed_engine)
add_dependencies(${name} tolvu_managed tolvu_animation_test_assembly)
target_compile_definitions(${name} PRIVATE TOLVU_MANAGED_DIR="${TOLVU_MANAGED_DIR}"
  TOLVU_ANIMATION_TEST_ASSEMBLY="${animation_test_managed}/AnimationTests.dll")

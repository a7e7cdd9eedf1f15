# The animation event tests run a script manager that loads their C# assembly beside the
# scripting API: its behaviours receive the clip events, its static probes read what they got.
set(animation_event_test_managed ${CMAKE_BINARY_DIR}/tests/ManagedAnimationEvents)
file(GLOB animation_event_test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/Managed/AnimationEvents/Managed/*.cs)
tolvu_add_managed_assembly(tolvu_animation_event_test_assembly OUTPUT ${animation_event_test_managed}/AnimationEventTests.dll
  SOURCES ${animation_event_test_sources}
  REFERENCES ${TOLVU_ENGINE_DLL} DEPENDS tolvu_managed_engine)
add_dependencies(${name} tolvu_managed tolvu_animation_event_test_assembly)
target_compile_definitions(${name} PRIVATE TOLVU_MANAGED_DIR="${TOLVU_MANAGED_DIR}"
  TOLVU_ANIMATION_EVENT_TEST_ASSEMBLY="${animation_event_test_managed}/AnimationEventTests.dll")

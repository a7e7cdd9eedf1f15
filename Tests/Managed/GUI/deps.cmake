# The GUI tests run a script manager that loads their C# assembly beside the scripting API: its
# behaviours' OnGUI record what the GUI manager hands them, its static probes drive passes.
set(gui_test_managed ${CMAKE_BINARY_DIR}/tests/ManagedGUI)
file(GLOB gui_test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/Managed/GUI/Managed/*.cs)
tolvu_add_managed_assembly(tolvu_gui_test_assembly OUTPUT ${gui_test_managed}/GUITests.dll
  SOURCES ${gui_test_sources}
  REFERENCES ${TOLVU_ENGINE_DLL} DEPENDS tolvu_managed_engine)
add_dependencies(${name} tolvu_managed tolvu_gui_test_assembly)
target_compile_definitions(${name} PRIVATE
  TOLVU_MANAGED_DIR="${TOLVU_MANAGED_DIR}" TOLVU_GUI_TEST_ASSEMBLY="${gui_test_managed}/GUITests.dll")

# The graphics scripting tests host the runtime on the staged Data/Managed and call the probes
# of a C# test assembly.
set(graphics_test_managed ${CMAKE_BINARY_DIR}/tests/ManagedGraphics)
file(GLOB graphics_test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/Managed/Graphics/Managed/*.cs)
tolvu_add_managed_assembly(tolvu_graphics_test_assembly OUTPUT ${graphics_test_managed}/GraphicsTests.dll
  SOURCES ${graphics_test_sources}
  REFERENCES ${TOLVU_ENGINE_DLL} DEPENDS tolvu_managed_engine)
add_dependencies(${name} tolvu_managed tolvu_graphics_test_assembly)
target_compile_definitions(${name} PRIVATE
  TOLVU_MANAGED_DIR="${TOLVU_MANAGED_DIR}" TOLVU_GRAPHICS_TEST_ASSEMBLY="${graphics_test_managed}/GraphicsTests.dll"
  TOLVU_BUILTIN_SHADERS_DIR="${CMAKE_SOURCE_DIR}/Content/Shaders")
# The rendering calls draw with Mesa's OpenGL ES in the device tests' headless context.
target_sources(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/Runtime/GfxDevice/MesaContext.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/Runtime/GfxDevice/RecordingGLES.cpp)
target_link_libraries(${name} PRIVATE tolvu_host_egl)

# The texture scripting tests host the runtime on the staged Data/Managed and call the probes
# of a C# test assembly; screen reads go through Mesa's OpenGL ES in the device tests'
# headless context.
set(texture_test_managed ${CMAKE_BINARY_DIR}/tests/ManagedTextures)
file(GLOB texture_test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/Managed/Textures/Managed/*.cs)
tolvu_add_managed_assembly(tolvu_texture_test_assembly OUTPUT ${texture_test_managed}/TextureTests.dll
  SOURCES ${texture_test_sources}
  REFERENCES ${TOLVU_ENGINE_DLL} DEPENDS tolvu_managed_engine)
add_dependencies(${name} tolvu_managed tolvu_texture_test_assembly)
target_sources(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/Runtime/GfxDevice/MesaContext.cpp)
target_link_libraries(${name} PRIVATE tolvu_host_egl)
target_compile_definitions(${name} PRIVATE
  TOLVU_MANAGED_DIR="${TOLVU_MANAGED_DIR}" TOLVU_TEXTURE_TEST_ASSEMBLY="${texture_test_managed}/TextureTests.dll")

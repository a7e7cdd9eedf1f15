# Pass and texture-unit set-up is checked against the device tests' recording GL table; the
# built-in shaders are dumped with the shader-language tests' tree dump.
target_sources(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/Runtime/GfxDevice/RecordingGLES.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/Runtime/GfxDevice/MesaContext.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/Runtime/GfxDevice/ReferenceImage.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/External/kesrel/ParseDump.cpp)
# Frames drawn through materials on Mesa, as the device tests draw theirs.
find_package(PNG REQUIRED)
target_link_libraries(${name} PRIVATE tolvu_host_egl PNG::PNG)
target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/Runtime/GfxDevice
  ${CMAKE_CURRENT_SOURCE_DIR}/External/kesrel)
target_compile_definitions(${name} PRIVATE TOLVU_BUILTIN_SHADERS_DIR="${CMAKE_SOURCE_DIR}/Content/Shaders"
  TOLVU_SHADER_GOLDEN_DIR="${CMAKE_CURRENT_SOURCE_DIR}/Runtime/Shaders/Golden")

target_link_libraries(${name} PRIVATE tolvu_databuilder)
target_compile_definitions(${name} PRIVATE TOLVU_CONTENT_DIR="${CMAKE_SOURCE_DIR}/Content")
# The default content's script has fields: it is built with the staged assemblies by the
# builder program.
add_dependencies(${name} tolvu-build-data tolvu_managed)
target_compile_definitions(${name} PRIVATE TOLVU_MANAGED_DIR="${TOLVU_MANAGED_DIR}")
# Built static batches are drawn against the device tests' recording GL table.
target_sources(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/Runtime/GfxDevice/RecordingGLES.cpp)
target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/Runtime/GfxDevice)
# The font bake is checked against FreeType's own rendering.
find_package(Freetype REQUIRED)
target_link_libraries(${name} PRIVATE Freetype::Freetype)
# The art tool is run into a temporary folder and its images are compared with the committed ones.
add_dependencies(${name} tolvu-make-art)

set(gui_bench_managed ${CMAKE_BINARY_DIR}/benchmarks/GUIManaged)
tolvu_add_managed_assembly(tolvu_gui_bench_assembly OUTPUT ${gui_bench_managed}/GUIBench.dll
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/GUI/Managed/GUIBench.cs
  REFERENCES ${TOLVU_ENGINE_DLL} DEPENDS tolvu_managed_engine)
add_dependencies(${name} tolvu_managed tolvu_gui_bench_assembly)
target_compile_definitions(${name} PRIVATE
  TOLVU_MANAGED_DIR="${TOLVU_MANAGED_DIR}" TOLVU_GUI_BENCH_ASSEMBLY="${gui_bench_managed}/GUIBench.dll")
# Dear ImGui (libimgui-dev), the layout benchmark's peer.
find_path(imgui_include imgui.h PATH_SUFFIXES imgui REQUIRED)
find_library(imgui_library imgui REQUIRED)
find_library(imgui_stb_library stb REQUIRED)
target_include_directories(${name} PRIVATE ${imgui_include})
target_link_libraries(${name} PRIVATE ${imgui_library} ${imgui_stb_library})
# The frames draw through the device over the recording GL table, with the GUI shaders from
# the content folder.
target_sources(${name} PRIVATE ${CMAKE_SOURCE_DIR}/Tests/Runtime/GfxDevice/RecordingGLES.cpp)
target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/Tests/Runtime/GfxDevice)
target_compile_definitions(${name} PRIVATE TOLVU_BUILTIN_SHADERS_DIR="${CMAKE_SOURCE_DIR}/Content/Shaders")

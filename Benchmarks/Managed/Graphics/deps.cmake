set(graphics_bench_managed ${CMAKE_BINARY_DIR}/benchmarks/ManagedGraphics)
tolvu_add_managed_assembly(tolvu_graphics_bench_assembly OUTPUT ${graphics_bench_managed}/GraphicsBench.dll
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/Managed/Graphics/Managed/GraphicsBench.cs
  REFERENCES ${TOLVU_ENGINE_DLL} DEPENDS tolvu_managed_engine)
add_dependencies(${name} tolvu_managed tolvu_graphics_bench_assembly)
target_compile_definitions(${name} PRIVATE
  TOLVU_MANAGED_DIR="${TOLVU_MANAGED_DIR}" TOLVU_GRAPHICS_BENCH_ASSEMBLY="${graphics_bench_managed}/GraphicsBench.dll")
# The immediate-mode loops draw with Mesa's OpenGL ES in the device tests' headless context.
target_sources(${name} PRIVATE ${CMAKE_SOURCE_DIR}/Tests/Runtime/GfxDevice/MesaContext.cpp)
target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/Tests/Runtime/GfxDevice)
target_link_libraries(${name} PRIVATE tolvu_host_egl)

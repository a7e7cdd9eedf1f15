target_link_libraries(${name} PRIVATE tolvu_databuilder)
target_compile_definitions(${name} PRIVATE TOLVU_CONTENT_DIR="${CMAKE_SOURCE_DIR}/Content")
# The default content's script has fields: it is built with the staged assemblies by the
# builder program.
add_dependencies(${name} tolvu-build-data tolvu_managed)
target_compile_definitions(${name} PRIVATE TOLVU_MANAGED_DIR="${TOLVU_MANAGED_DIR}")

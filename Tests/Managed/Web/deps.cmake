# The web form tests host the runtime on the staged Data/Managed.
add_dependencies(${name} tolvu_managed)
target_compile_definitions(${name} PRIVATE TOLVU_MANAGED_DIR="${TOLVU_MANAGED_DIR}")

# glm is the baseline only; the engine never uses it.
find_package(glm REQUIRED)
target_link_libraries(${name} PRIVATE glm::glm)

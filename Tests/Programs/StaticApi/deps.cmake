# A player run of a small bundle whose one level holds an input-echo script: the script
# assembly is built here, the bundle by the data builder when the test runs.
set(static_api_player_managed ${CMAKE_BINARY_DIR}/tests/StaticApiPlayer)
file(GLOB static_api_player_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/Programs/StaticApi/Managed/*.cs)
tolvu_add_managed_assembly(tolvu_static_api_player_scripts OUTPUT ${static_api_player_managed}/Assembly-CSharp.dll
  SOURCES ${static_api_player_sources}
  REFERENCES ${TOLVU_ENGINE_DLL} DEPENDS tolvu_managed_engine)
add_dependencies(${name} tolvu_managed tolvu_static_api_player_scripts tolvu-player tolvu-build-data)
target_compile_definitions(${name} PRIVATE
  TOLVU_STATIC_API_PLAYER_SCRIPTS="${static_api_player_managed}/Assembly-CSharp.dll"
  TOLVU_STATIC_API_PLAYER_CONTENT="${CMAKE_CURRENT_SOURCE_DIR}/Programs/StaticApi/Content")

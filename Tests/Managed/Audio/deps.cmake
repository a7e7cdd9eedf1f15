# The audio scripting tests run a script manager that loads their C# assembly beside the
# scripting API: its static scripts drive the audio classes as a game's scripts would.
set(audio_test_managed ${CMAKE_BINARY_DIR}/tests/ManagedAudio)
file(GLOB audio_test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/Managed/Audio/Managed/*.cs)
tolvu_add_managed_assembly(tolvu_audio_test_assembly OUTPUT ${audio_test_managed}/AudioTests.dll
  SOURCES ${audio_test_sources}
  REFERENCES ${TOLVU_ENGINE_DLL} DEPENDS tolvu_managed_engine)
add_dependencies(${name} tolvu_managed tolvu_audio_test_assembly)
target_compile_definitions(${name} PRIVATE TOLVU_MANAGED_DIR="${TOLVU_MANAGED_DIR}"
  TOLVU_AUDIO_TEST_ASSEMBLY="${audio_test_managed}/AudioTests.dll")

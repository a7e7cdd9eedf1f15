#pragma once
#include <string>
#include <vector>

class GameManager;

// The engine-wide steps around loading: the two initialisation passes, the global
// managers of "mainData", the manager table after each load, the main-thread end of each
// kind of level load, and the destruction of everything at quit. Main thread only.

// Classes, messages, the manager table's classes, default tags and layers.
bool InitializeEngine();
// Once: the class init callbacks, the message handler table and the built-in resources.
bool InitializeEngineGraphics();
// Forgets that the graphics side was initialised (a new start in one process, for tests).
void ResetEngineGraphicsInitialized();

// The managers the engine needs before graphics (player settings, input, build settings,
// render manager, quality settings). An error message, or empty.
std::string PreloadGlobalManagers(const std::string& path);
// Every global manager: from the file, or made fresh when the file has none. An error
// message, or empty.
std::string PlayerLoadGlobalManagers(const std::string& path);

// Made through the class factory, reset, awoken and named after its class.
GameManager* CreateGameManager(int classID);
// Each used entry gets the one live manager of its class (made when there is none).
void RebuildManagerTable(const std::vector<int>& managerIDs);
// Each used entry gets the one live manager deriving from its class; the problems of the
// global entries are answered as text.
std::string FindManagersForTable();

// The live game objects that belong to the level: neither file-backed nor kept.
void CollectLevelGameObjects(std::vector<int>& instanceIDs);
// The table's level managers.
void CollectLevelGameManagers(std::vector<int>& instanceIDs);

void UnloadLevelObjects();
void CompleteLevelLoad(const std::string& levelPath, const std::vector<int>& levelManagerIDs);
void CompleteMainDataLoad(const std::vector<int>& levelManagerIDs);
void CompleteAdditiveLevelLoad(const std::string& levelPath, const std::vector<int>* levelObjectIDs);
// The additively loaded level's lightmaps after the current ones: the lightmapped renderers
// among its objects move their indices past the current lightmaps and its "Terrain" scripts
// hear the shift ("ShiftLightmapIndex"), then the lightmaps are appended (up to the limit).
class LightmapSettings;
void AppendLevelLightmaps(LightmapSettings& current, const LightmapSettings& loaded,
                          const std::vector<int>& levelObjectIDs);
void FlushAfterLevelLoad();

// Quit: every object, then the class and message registries.
void CleanupEngine();
void DestroyAllObjects();

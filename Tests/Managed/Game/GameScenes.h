#pragma once
// Where the game's scene sources are (Content/Game/Levels), for runs that build them.
#include <string>

inline const std::string kGameScenes = TOLVU_GAME_SCENES "/";

#pragma once
#include "Runtime/Serialize/BundleLayout.h"
#include <string>

// The data builder: turns the sources of a content folder into a bundle's "Data" folder
// through the engine's own classes and transfer routines.
//
// The content folder holds "Bundle.json", which names the other sources:
//     {
//       "globalManagers": "GlobalManagers.json",
//       "levels": ["Levels/First.json", "Levels/Second.json"],
//       "defaultResources": "DefaultResources.json"
//     }
// Each source is {"objects": [...]} (a level may add "assets": [...]); each object is
//     {"id": "Main Camera", "class": "GameObject", "fields": {"m_Name": "Main Camera"}}
// with the stored field names of its class (a Texture2D may take its pixels from a PNG
// file: "image", see TextureSource.h; an AudioClip its data from a sound file: "sound", see
// SoundSource.h). "id" (unique in the bundle) lets other
// objects refer to it with {"ref": "Main Camera"}; objects of the default resources also
// give their "localID". Fields not given keep the values of a freshly made object.
//
// The Data folder gets:
//   "mainData": the global managers (the manager of context index i at local ID i + 1,
//               each made fresh when not described), then the first level as below;
//   "level%d":  level i (i >= 1) with i - 1: its level managers first, in context order
//               (made fresh when not described), then its scene objects in source order;
//   "sharedassets%d.assets": level i's assets, after the PreloadData at local ID 1 that
//               lists what the level uses from other files;
//   "tolvu default resources": the default resources at their local IDs;
//   "Managed":  a copy of the managed folder, when one is given.
// References between files are stored as (file ID, path ID), the file ID naming an
// external reference of the file. The build settings' level list is filled from the
// bundle's levels. The same sources always give the same bytes.
//
// Every refusal (unreadable source, unknown class, unknown field, a value of the wrong
// type, a reference to no object...) is logged with the source file, the object and the
// field; then nothing is written. The Data folder is made in a temporary folder beside it
// and moved into place only when complete, so a reader sees the old folder or the new
// one, never a part.
struct DataBuildOptions
{
    std::string contentFolder;
    // "Data" is made inside it; the folder itself is made when missing.
    std::string bundleFolder;
    // When not empty, its files are copied into Data/Managed.
    std::string managedFolder;
};

// The class registry must be set up (RegisterAllClasses, Object::InitializeClasses).
// Every object the build makes is destroyed before it returns.
bool BuildBundleData(const DataBuildOptions& options);

// The names of the data files, as the player looks for them.
using BundleLayout::LevelFileName;
using BundleLayout::SharedAssetsFileName;
extern const char* const kDefaultResourcesFileName;
// The path other files' external references give for the default resources; the
// player reads it from the data folder.
extern const char* const kDefaultResourcesReferencePath;

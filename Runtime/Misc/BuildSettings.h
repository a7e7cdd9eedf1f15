#pragma once
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Serialize/SerializationMetaFlags.h"

#include <string>
#include <vector>

// What the player was built with: the levels in build order with the data file of each,
// a few feature switches and the engine version of the data. Read from "mainData" at
// start-up (context index 11) and never changed afterwards.
class BuildSettings : public GlobalGameManager
{
    REGISTER_DERIVED_CLASS(BuildSettings, GlobalGameManager)
    DECLARE_OBJECT_SERIALIZE(BuildSettings)
public:
    BuildSettings(BaseAllocator* allocator, ObjectCreationMode mode);

    // Gives every level its data file: level 0 is in "mainData", level i >= 1 in
    // "level%d" with i - 1. A build without levels gets one, with an empty path.
    void Awake(int awakeMode) override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    int GetLevelCount() const { return int(levels.size()); }
    // The stored path of a level; empty outside 0 .. count - 1.
    std::string GetLevelPathName(int index) const;
    // The level's file name without folders and extension; empty outside the range.
    std::string GetLevelName(int index) const;
    // The first level whose name equals name, ignoring ASCII case; -1 when none.
    int GetLevelIndexByName(const std::string& name) const;
    // The data file of a level, as Awake gave them; empty outside the range.
    const std::string& GetLevelFileName(int index) const;
    const std::vector<std::string>& GetLevelFileNames() const { return m_LevelFileNames; }
    int GetNumericVersion() const { return m_NumericVersion; }
    const std::string& GetVersion() const { return m_Version; }

    // Stored; read directly by their users.
    std::vector<std::string> levels;
    bool hasRenderTexture = true;
    bool hasShadows = true;
    bool enableDynamicBatching = true;
    bool isDebugBuild = true;

protected:
    ~BuildSettings() override;

private:
    std::string m_Version;
    std::vector<std::string> m_LevelFileNames;
    int m_NumericVersion = 0;
};

template<class TransferFunction>
void BuildSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    // The stored form keeps switches and a text this player has no use for: they are
    // read and dropped, and written with their defaults.
    bool unusedFlag1 = true;
    bool unusedFlag2 = false;
    bool unusedFlag3 = true;
    bool unusedFlag4 = true;
    std::string unusedText;

    transfer.Transfer(levels, "levels");
    transfer.Transfer(hasRenderTexture, "hasRenderTexture");
    transfer.Transfer(unusedFlag1, "unusedFlag1");
    transfer.Transfer(unusedFlag2, "unusedFlag2");
    transfer.Transfer(unusedFlag3, "unusedFlag3");
    transfer.Transfer(hasShadows, "hasShadows");
    transfer.Transfer(unusedFlag4, "unusedFlag4");
    transfer.Transfer(enableDynamicBatching, "enableDynamicBatching");
    transfer.Transfer(isDebugBuild, "isDebugBuild");
    transfer.Align();
    transfer.Transfer(m_Version, "m_Version");
    transfer.Transfer(unusedText, "unusedText");
}

BuildSettings& GetBuildSettings();
BuildSettings* GetBuildSettingsPtr();

/*
 * Describes the player's build configuration and the order in which it is stored. One Transfer
 * template serves reading and writing, so its sequence of calls is the layout of the data, and the
 * order of the fields in memory does not matter. PlayerSettings transfers its base class first,
 * then its own fields, and ends with the nested AspectRatios. Changing the order, a stored name or
 * an Align call changes what existing data means.
 */
#pragma once
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Serialize/SerializeMacros.h"

#include <string>

// The aspect ratios the build supports. The "Others" flag leads in memory but is
// stored last.
struct AspectRatios
{
    // The initializers matter only until a transfer overwrites them: a fresh object supports every
    // ratio.
    bool others = true;
    bool ratio4x3 = true;
    bool ratio5x4 = true;
    bool ratio16x10 = true;
    bool ratio16x9 = true;

    DECLARE_SERIALIZE_NO_PPTR(AspectRatios)
};

template<class TransferFunction>
void AspectRatios::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(ratio4x3, "4:3");
    transfer.Transfer(ratio5x4, "5:4");
    transfer.Transfer(ratio16x10, "16:10");
    transfer.Transfer(ratio16x9, "16:9");
    transfer.Transfer(others, "Others");
    // Five flags in a row end at an uneven offset; the padding lets whatever follows this struct
    // start aligned.
    transfer.Align();
}

// The player configuration chosen when the game was built (context index 0): the
// first global manager, loaded at start-up and then only read. Its users read the
// fields directly.
class PlayerSettings : public GlobalGameManager
{
    REGISTER_DERIVED_CLASS(PlayerSettings, GlobalGameManager)
    DECLARE_OBJECT_SERIALIZE(PlayerSettings)
public:
    PlayerSettings(BaseAllocator* allocator, ObjectCreationMode mode);

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // The player's absolute URL and source value: not stored, empty in this player.
    const std::string& GetAbsoluteURL() const { return m_AbsoluteURL; }
    const std::string& GetSrcValue() const { return m_SrcValue; }

    bool androidProfiler = false;
    int defaultScreenOrientation = 0;
    int targetDevice = 2;
    int targetPlatform = 1;
    int targetResolution = 0;
    std::string companyName;
    std::string productName;
    int defaultScreenWidth = 1024;
    int defaultScreenHeight = 768;
    int defaultScreenWidthWeb = 600;
    int defaultScreenHeightWeb = 450;
    int m_RenderingPath = 1;
    int displayResolutionDialog = 1;
    bool defaultIsFullScreen = false;
    bool useAlphaInDashboard = false;
    bool runInBackground = false;
    bool captureSingleScreen = false;
    bool overrideIPodMusic = false;
    bool usePlayerLog = true;
    AspectRatios m_SupportedAspectRatios;

protected:
    // Not public, so outside code can neither delete a settings object directly nor place one on
    // the stack.
    ~PlayerSettings() override;

private:
    std::string m_AbsoluteURL;
    std::string m_SrcValue;
};

template<class TransferFunction>
void PlayerSettings::Transfer(TransferFunction& transfer)
{
    // The base class's data leads the stream, so this call has to stay ahead of every field below.
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    // Stored values this player has no use for: read and dropped, written as defaults.
    std::string unusedText;
    bool unusedFlag = false;

    transfer.Transfer(androidProfiler, "AndroidProfiler");
    // A single flag comes before a run of integers, so the stream is padded here.
    transfer.Align();
    transfer.TransferWithTypeString(defaultScreenOrientation, "defaultScreenOrientation", "SInt32");
    transfer.TransferWithTypeString(targetDevice, "targetDevice", "SInt32");
    transfer.TransferWithTypeString(targetPlatform, "targetPlatform", "SInt32");
    transfer.TransferWithTypeString(targetResolution, "targetResolution", "SInt32");
    transfer.Align();
    transfer.Transfer(companyName, "companyName");
    transfer.Transfer(productName, "productName");
    // Holds the place between productName and defaultScreenWidth. Without it, data read by
    // position would give every later field the wrong bytes.
    transfer.Transfer(unusedText, "unusedText");
    transfer.TransferWithTypeString(defaultScreenWidth, "defaultScreenWidth", "SInt32");
    transfer.TransferWithTypeString(defaultScreenHeight, "defaultScreenHeight", "SInt32");
    transfer.TransferWithTypeString(defaultScreenWidthWeb, "defaultScreenWidthWeb", "SInt32");
    transfer.TransferWithTypeString(defaultScreenHeightWeb, "defaultScreenHeightWeb", "SInt32");
    transfer.TransferWithTypeString(m_RenderingPath, "m_RenderingPath", "SInt32");
    transfer.TransferWithTypeString(displayResolutionDialog, "displayResolutionDialog", "SInt32");
    transfer.Transfer(defaultIsFullScreen, "defaultIsFullScreen");
    transfer.Transfer(useAlphaInDashboard, "useAlphaInDashboard");
    transfer.Transfer(runInBackground, "runInBackground");
    transfer.Transfer(captureSingleScreen, "captureSingleScreen");
    // Counts as the fifth of seven flags that share one alignment step after usePlayerLog; it has
    // to stay for the two flags behind it to be read from their own places.
    transfer.Transfer(unusedFlag, "unusedFlag");
    // The stored name has spaces and differs from the field's, so renaming the field must leave
    // this string alone.
    transfer.Transfer(overrideIPodMusic, "Override IPod Music");
    transfer.Transfer(usePlayerLog, "usePlayerLog");
    transfer.Align();
    transfer.Transfer(m_SupportedAspectRatios, "m_SupportedAspectRatios");
}

PlayerSettings& GetPlayerSettings();
PlayerSettings* GetPlayerSettingsPtr();

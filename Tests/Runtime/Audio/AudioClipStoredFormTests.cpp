// The clip's stored form: its name first, then its fields in their stored order.
#include "Runtime/Audio/AudioTestSupport.h"

#include "Common/StoredFormTestSupport.h"
#include "Runtime/Serialize/TypeTreeTransfer.h"

#include <string>
#include <vector>

class AudioClipStoredFormTest : public AudioTest
{
};

TEST_F(AudioClipStoredFormTest, TheNameComesFirstThenTheSettingsAndTheData)
{
    AudioClip& clip = Make<AudioClip>();
    clip.SetName("stone");
    clip.SetFormat(2);
    clip.SetType(20);
    // The hardware flag isn't set by this test, so the 0 expected for it below is the clip's own
    // default.
    clip.Set3D(false);
    clip.SetStream(1);
    const unsigned char data[3] = {7, 8, 9};
    clip.SetAudioData(data, sizeof(data));
    // The count 5 and its letters take 9 bytes, so 3 zeros bring the name to 12. The whole form is
    // 36 bytes.
    const StoredFormTest::Bytes expected = {
        5, 0, 0, 0, 's', 't', 'o', 'n', 'e', 0, 0, 0,  // m_Name, padded to 4
        2, 0, 0, 0,                                  // m_Format
        20, 0, 0, 0,                                 // m_Type
        0,                                           // m_3D
        0,                                           // m_UseHardware
        0, 0,                                        // align to 4
        1, 0, 0, 0,                                  // m_Stream
        3, 0, 0, 0, 7, 8, 9, 0,                      // m_AudioData: count, bytes, align to 4
    };
    EXPECT_EQ(StoredFormTest::Write(clip), expected);

    // The type tree lists the same fields without their values. Its order is checked against the
    // bytes above, so a field moved in only one of the two fails here.
    TypeTreeNode root;
    TypeTreeTransfer transfer(root, 0);
    clip.TransferTypeTree(transfer);
    std::vector<std::string> names;
    for (const TypeTreeNode& child : root.m_Children)
        names.push_back(child.m_Name);
    EXPECT_EQ(names, (std::vector<std::string>{"m_Name", "m_Format", "m_Type", "m_3D", "m_UseHardware", "m_Stream",
                                               "m_AudioData"}));
    EXPECT_EQ(root.m_Version, 3);

    AudioClip& copy = Make<AudioClip>();
    // Read returns the number of bytes it used. All 36 means that reading skips the same padding
    // that writing adds, with nothing left over.
    EXPECT_EQ(StoredFormTest::Read(copy, expected), expected.size());
    EXPECT_EQ(copy.GetType(), 20);
    EXPECT_EQ(copy.GetStream(), 1);
    EXPECT_EQ(copy.GetAudioData().size(), 3u);
}

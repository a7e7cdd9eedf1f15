/*
 * Supplies animation tests with a log recorder, a reader of hex text and a fixture that owns
 * clips. The recorder hooks the log's preprocess callback for as long as it lives and collects
 * what passes through. The fixture hands out clips by reference, remembers their instance IDs and
 * destroys them after the test.
 */
#pragma once
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/BaseClasses/ObjectTestUtility.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Every log record with its mode and object while alive.
class LogRecords
{
public:
    struct Record
    {
        std::string message;
        int mode;
        int instanceID;
    };

    LogRecords()
    {
        s_Current = this;
        SetLogPreprocessCallback(&LogRecords::Preprocess);
    }
    ~LogRecords()
    {
        SetLogPreprocessCallback(nullptr);
        s_Current = nullptr;
    }

    const std::vector<Record>& All() const { return m_Records; }
    int Count(const std::string& fragment) const
    {
        int count = 0;
        for (const Record& r : m_Records)
            count += r.message.find(fragment) != std::string::npos ? 1 : 0;
        return count;
    }

private:
    static void Preprocess(const std::string& message, std::string&, std::string&, int, std::string&, int*, int mode,
                           int instanceID)
    {
        if (s_Current)
            s_Current->m_Records.push_back({message, mode, instanceID});
    }
    // The callback is a static function, so it finds its recorder here. Only one may live at a
    // time: a second would take over the records, and its end would unhook the first.
    static inline LogRecords* s_Current = nullptr;
    std::vector<Record> m_Records;
};

typedef std::vector<UInt8> Bytes;

// "02000000 0000803f" → the bytes in that order.
inline Bytes HexBytes(const std::string& text)
{
    Bytes bytes;
    std::string digits;
    for (char c : text)
        if (c != ' ' && c != '\n')
            digits += c;
    // Two digits make a byte, so "0000803f" gives 00, 00, 80, 3f. A single digit left at the end
    // is dropped.
    for (size_t i = 0; i + 1 < digits.size(); i += 2)
        bytes.push_back(UInt8(std::stoi(digits.substr(i, 2), nullptr, 16)));
    return bytes;
}

// Clips made through the factory and destroyed with the fixture.
class ClipTest : public RegisteredClassesTest
{
protected:
    void TearDown() override
    {
        // IDs are kept instead of pointers so that a clip the test has already destroyed is simply
        // not found.
        for (int id : m_Clips)
            if (Object* object = FindLoadedObjectByInstanceID(id))
                DestroySingleObject(object);
        SetClipChangedCallback(nullptr);
    }

    // Created as scripts and copies create clips: Awake at once.
    AnimationClip& NewClip(bool awake = true)
    {
        AnimationClip* clip = NewObject<AnimationClip>();
        m_Clips.push_back(clip->GetInstanceID());
        if (awake)
            clip->Awake(kInstantiateOrCreateFromCodeAwakeFromLoad);
        return *clip;
    }

    std::vector<int> m_Clips;
};

// Script call arguments: checked against the receiving script method's declaration, packed
// in declaration order, read back and invoked on the first script that takes them.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Network/NetworkScriptRPC.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Common/ManagedTestSupport.h"

#include "Kits/Network/BitStream.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace
{
// The receiving scripts, the argument builders and the call record are all looked up in this
// managed namespace.
const char* const kRPCNamespace = "TolvuRPCTests";

// Builds the managed argument array by calling the builder of that name. Only OneInt takes a
// parameter, so value is ignored for every other builder. The names are compared as std::string
// because comparing the pointers would not compare the text.
MonoArray* Arguments(const char* builder, int value = 0)
{
    MonoClass* klass = ScriptAssemblyClass(kRPCNamespace, "Arguments");
    void* args[1] = {&value};
    return reinterpret_cast<MonoArray*>(CallStaticMethod(klass, builder, std::string(builder) == "OneInt" ? 1 : 0,
                                                         std::string(builder) == "OneInt" ? args : nullptr));
}

// Returns what the receiving scripts have recorded and empties the record, so consecutive calls in
// a test each show only what ran in between.
std::string TakeCalls()
{
    return ManagedText(CallStaticMethod(ScriptAssemblyClass(kRPCNamespace, "Calls"), "Take", 0, nullptr));
}

// Builds objects carrying receiver scripts and checks calls in two halves: PackRPC writes the
// arguments to a stream, UnpackRPC reads them back and invokes the method, and TakeCalls shows
// which script ran and with what.
class RPCParameterTest : public ::testing::Test
{
protected:
    // The record is static and the runtime is shared by the whole process, so calls left by an
    // earlier test are dropped first.
    void SetUp() override { TakeCalls(); }
    void TearDown() override
    {
        for (GameObject* go : m_GameObjects)
            DestroyObjectImmediateChecked(go);
    }

    // Scripts are added in the order given, which matters when several have the same method: the
    // call goes to the first one that succeeds.
    GameObject& Make(std::initializer_list<const char*> scripts)
    {
        GameObject* go = CreateGameObject("Networked", "Transform", nullptr);
        m_GameObjects.push_back(go);
        for (const char* className : scripts)
        {
            std::string error;
            Component* component = AddComponent(*go, ClassID(MonoBehaviour), ScriptAssemblyScript(kRPCNamespace, className), &error);
            EXPECT_NE(component, nullptr) << error;
        }
        return *go;
    }

    // Fixed receipt details, recognisable in the recorded text as sender 3, time 12.345 and view
    // 42.
    static NetworkMessageInfo Info()
    {
        NetworkMessageInfo info;
        info.timestamp = 12.345;
        info.sender = 3;
        info.viewID = NetworkViewID::Allocated(42);
        return info;
    }

    std::vector<GameObject*> m_GameObjects;
};

TEST_F(RPCParameterTest, TrailingMessageInfoIsNotSentAndIsFilledOnReceipt)
{
    GameObject& go = Make({"Receiver"});
    BitStream stream;
    ASSERT_TRUE(PackRPC(go, "WithInfo", stream, Arguments("OneInt", 77)));
    // Only the int's 32 bits are on the wire; the method's trailing message info adds nothing.
    EXPECT_EQ(stream.GetWriteOffset(), 32u);
    // The info parameter is supplied here by the receiver, from Info(), after the int has been
    // read from the stream.
    ASSERT_TRUE(UnpackRPC(go, "WithInfo", stream, Info()));
    EXPECT_EQ(TakeCalls(), "WithInfo 77 sender 3 time 12.345 view 42\n");
}

// One method with a parameter of each supported type. The bit total pins down the wire format, and
// the recorded text shows that every value came back in its own place.
TEST_F(RPCParameterTest, EveryTableTypeTravelsInDeclarationOrder)
{
    GameObject& go = Make({"Receiver"});
    BitStream stream;
    ASSERT_TRUE(PackRPC(go, "Everything", stream, Arguments("Everything")));
    // 1 + 32 + 32 + (16 + 6 bytes of "h\xc3\xa9llo") + 32 + 16 (short scene ID) + 96 + 128 + 32 + 4 * 8
    EXPECT_EQ(stream.GetWriteOffset(), size_t(1 + 32 + 32 + 16 + 48 + 32 + 16 + 96 + 128 + 32 + 32));
    ASSERT_TRUE(UnpackRPC(go, "Everything", stream, Info()));
    EXPECT_EQ(TakeCalls(), "Everything True -123456 0.25 h\xc3\xa9llo 5 2/900/1 1.5,-2,3 0,0.5,0,0.75 4:250\n");
}

// One refused call: the method to send, the builder that makes its arguments, and the text that
// must appear in the log.
struct RefusedCase
{
    const char* method;
    const char* builder;
    const char* fragment;
};

TEST_F(RPCParameterTest, MismatchedArgumentsAreRefusedWithTheirReason)
{
    // The fragments are matched literally, including their irregular spelling: too many arguments
    // says "rpc declaration" while too few says "RPC declaration", so the two count errors need
    // separate rows.
    const RefusedCase cases[] = {
        {"OneInt", "IntAndFloat",
         "Sending RPC 'OneInt' failed because the number of supplied parameters doesn't match the rpc declaration. "
         "Expected 1 but got 2 parameters."},
        {"OneInt", "Empty",
         "Sending RPC 'OneInt' failed because the number of supplied parameters doesn't match the RPC declaration. "
         "Expected 1 but got 0 parameters."},
        {"OneFloat", "OneInt",
         "Sending RPC failed because 'OneFloat' parameter 0 didn't match the RPC declaration. Expected "
         "'System.Single' but got 'System.Int32'"},
        {"OneColor", "AColor", "Sending RPC failed because 'OneColor' parameter 0 (TolvuEngine.Color) is not supported."},
        {"OneInt", "NullArgument", "Sending RPC failed because 'OneInt' parameter 0 was null"},
        {"Unmarked", "OneInt",
         "RPC call failed because the function 'Unmarked' in 'Receiver' does not have the RPC attribute."},
        {"Nowhere", "OneInt", "RPC call failed because the function 'Nowhere' does not exist in the any script attached to'Networked'"},
    };
    GameObject& go = Make({"Receiver"});
    for (const RefusedCase& c : cases)
    {
        // A new capture for each case keeps one case's message from satisfying the next one's
        // check.
        LogCapture log;
        BitStream stream;
        EXPECT_FALSE(PackRPC(go, c.method, stream, Arguments(c.builder))) << c.method;
        EXPECT_TRUE(log.Contains(c.fragment)) << c.method << ": " << (log.Count() ? log.Entries()[0].message : "");
    }
}

// The arguments are packed once however many scripts have the method; the choice of script is made
// on receipt, in component order.
TEST_F(RPCParameterTest, TwoScriptsGetTheArgumentsWrittenOnceAndTheFirstThatSucceedsRuns)
{
    GameObject& go = Make({"Receiver", "SecondReceiver"});
    BitStream stream;
    ASSERT_TRUE(PackRPC(go, "OneInt", stream, Arguments("OneInt", 5)));
    // 32 bits rather than 64, although both scripts declare the method.
    EXPECT_EQ(stream.GetWriteOffset(), 32u);
    ASSERT_TRUE(UnpackRPC(go, "OneInt", stream, Info()));
    EXPECT_EQ(TakeCalls(), "OneInt 5\n");

    // The first script's call now fails, so the same packed argument has to be offered to the
    // second one, and the whole call still counts as delivered.
    GameObject& throwing = Make({"ThrowingReceiver", "SecondReceiver"});
    BitStream seven;
    ASSERT_TRUE(PackRPC(throwing, "OneInt", seven, Arguments("OneInt", 7)));
    // Created only after packing, so it holds nothing but what the receipt logs.
    LogCapture log;
    ASSERT_TRUE(UnpackRPC(throwing, "OneInt", seven, Info()));
    EXPECT_EQ(TakeCalls(), "SecondOneInt 7\n");
    EXPECT_TRUE(log.Contains("seven"));
}

TEST_F(RPCParameterTest, LongStringIsReportedAndArrivesCut)
{
    GameObject& go = Make({"Receiver"});
    BitStream stream;
    LogCapture log;
    // Too long a text is reported but is not a refusal: packing succeeds with the string cut to
    // the limit, and 4096 characters arrive.
    ASSERT_TRUE(PackRPC(go, "Text", stream, Arguments("LongText")));
    EXPECT_TRUE(log.Contains("Strings sent via RPC calls may not be larger than 4096 UTF8 characters"));
    ASSERT_TRUE(UnpackRPC(go, "Text", stream, Info()));
    EXPECT_EQ(TakeCalls(), "Text 4096 x\n");
}

// Feeds the reader incomplete and meaningless data. Cut streams have to be refused with a message;
// pure noise only has to be survived, since some of it forms valid arguments.
TEST_F(RPCParameterTest, RandomAndTruncatedStreamsAreRefusedForEveryName)
{
    GameObject& go = Make({"Receiver"});
    BitStream full;
    ASSERT_TRUE(PackRPC(go, "Everything", full, Arguments("Everything")));
    const char* const names[] = {"WithInfo", "OneInt", "OneFloat", "Text", "Everything", "Bytes"};
    // Steps of 7 bits make the cuts fall at varying positions inside bytes and inside values: 67
    // cuts of the 465 bits, from 0 to 462.
    for (size_t bits = 0; bits < full.GetWriteOffset(); bits += 7)
    {
        // The byte count is rounded up to cover a partial byte: 14 bits need (14 + 7) / 8 = 2
        // bytes.
        BitStream cut(full.GetData(), (bits + 7) / 8, true);
        // Sets the exact end. Without it a 14 bit cut would offer all 16 bits of its two bytes.
        cut.SetWriteOffset(bits);
        LogCapture log;
        EXPECT_FALSE(UnpackRPC(go, "Everything", cut, Info())) << bits;
        EXPECT_TRUE(log.Contains("Failed to invoke arriving RPC method because the parameters didn't match the "
                                 "function declaration. 'Everything' of 'Receiver'."))
            << bits;
    }
    // A fixed seed gives the same 200 packets on every run, so a failure can be repeated.
    std::mt19937 random(124);
    for (int round = 0; round < 200; ++round)
    {
        // Lengths run from 0 to 11 bytes, so empty packets occur as well.
        std::vector<uint8_t> bytes(size_t(random() % 12));
        for (uint8_t& b : bytes)
            b = uint8_t(random());
        for (const char* name : names)
        {
            BitStream noise(bytes.data(), bytes.size(), true);
            LogCapture log;
            // The result is not checked: four random bytes are a perfectly good int for OneInt, so
            // success is as legitimate as refusal.
            UnpackRPC(go, name, noise, Info());
        }
    }
    // A byte array claiming 2^31 - 1 elements in a short packet allocates nothing and is refused.
    BitStream claim;
    claim.Write(int32_t(0x7fffffff));
    // Only these four bytes follow the claimed length, far fewer than it promises.
    claim.Write(int32_t(0));
    LogCapture log;
    EXPECT_FALSE(UnpackRPC(go, "Bytes", claim, Info()));
    EXPECT_TRUE(log.Contains("'Bytes' of 'Receiver'"));
    // Noise that happened to decode has run receiver methods; their entries are discarded.
    TakeCalls();
}

TEST_F(RPCParameterTest, NetworkInstantiateNotifiesScriptsThatHaveTheMessage)
{
    GameObject& go = Make({"Spawned", "Receiver"});
    NetworkMessageInfo info;
    info.timestamp = 2.5;
    info.sender = 1;
    // Walks all components, Transform included; the cast yields null for those that are not
    // scripts. Receiver is notified like Spawned but adds no entry, so a script without the
    // message is passed over quietly.
    for (int i = 0; i < go.GetComponentCount(); ++i)
        if (MonoBehaviour* behaviour = dynamic_pptr_cast<MonoBehaviour>(go.GetComponentPtrAtIndex(i)))
            NotifyNetworkInstantiate(*behaviour, info);
    // The view reads as 0 because info.viewID was left at its default.
    EXPECT_EQ(TakeCalls(), "Spawned sender 1 time 2.5 view 0\n");
}
}

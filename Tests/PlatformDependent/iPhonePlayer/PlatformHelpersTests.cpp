/*
 * Exercises the platform layer: startup clock, extension lookup, view and folder lookup, the
 * script message queue, and set-up and clean-up. Much of this is process-wide state, so tests that
 * install a clock, an extension source, a window, a delivery or lifetime hooks put null back
 * before they end. For messages, a RecordingDelivery takes the place of the script side: the queue
 * has it find the target and build the argument, then sends, and the delivery writes the call down
 * as text. Tests then compare that text and the captured log.
 */
#include "PlatformDependent/iPhonePlayer/PlatformHelpers.h"
#include "Host/HostClock.h"
#include "Host/HostFolders.h"
#include "Host/HostWindow.h"
#include "Runtime/Input/ScreenManager.h"
#include "Common/LogCapture.h"
#include "Common/TemporaryFolder.h"

#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <cstring>
#include <deque>
#include <functional>
#include <set>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

TEST(PlatformHelpers, StartupClockCountsFromItsFirstQuery)
{
    HostUseVirtualClock(HostSecondsToNanoseconds(5.0));
    StartupClock clock;
    // The virtual clock stands at 5 seconds, yet the answer is 0: the first query sets the origin.
    // The advances then add up, 1.5 and 0.25 giving 1.75.
    EXPECT_EQ(clock.Seconds(), 0.0);
    HostAdvanceVirtualTime(HostSecondsToNanoseconds(1.5));
    EXPECT_DOUBLE_EQ(clock.Seconds(), 1.5);
    HostAdvanceVirtualTime(HostSecondsToNanoseconds(0.25));
    EXPECT_DOUBLE_EQ(clock.Seconds(), 1.75);

    // Null drops the virtual clock, and the rest of the test runs on real time.
    HostSetClockSource(nullptr);
    StartupClock real;
    double first = real.Seconds();
    EXPECT_GE(first, 0.0);
    EXPECT_LT(first, 0.05);  // only the time spent inside the call
    EXPECT_GE(real.Seconds(), first);
    EXPECT_TRUE(IsWorldPlaying());
}

TEST(PlatformHelpers, ExtensionNamesMatchWholeWordsOnly)
{
    const char* list = "GL_OES_framebuffer_object GL_OES_rgb8_rgba8 GL_EXT_texture_filter_anisotropic GL_OES_depth24";
    struct Case
    {
        const char* name;
        bool found;
    };
    // The row with two names and a blank between them does occur in the list at word borders, yet
    // must not be found: a name is a single word. An empty name is not found either.
    const Case cases[] = {
        {"GL_OES_framebuffer_object", true},
        {"GL_OES_depth24", true},       // last in the string
        {"GL_OES_rgb8_rgba8", true},    // in the middle
        {"GL_OES_depth", false},        // the beginning of a longer name
        {"OES_rgb8_rgba8", false},      // the end of a longer name
        {"GL_OES_framebuffer_object GL_OES_rgb8_rgba8", false},
        {"", false},
        {"GL_EXT_texture_filter", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExtensionStringHas(list, c.name), c.found) << c.name;
    // A later whole occurrence is found after an earlier partial one.
    EXPECT_TRUE(ExtensionStringHas("GL_A_long GL_A", "GL_A"));
    EXPECT_FALSE(ExtensionStringHas(nullptr, "GL_A"));
}

TEST(PlatformHelpers, ExtensionStringIsAskedForUntilTheDriverGivesOne)
{
    // Static because a lambda that becomes a plain function pointer cannot capture locals. Both
    // are set again below so that a repeated run in one process starts afresh.
    static int s_Queries = 0;
    static const char* s_Answer = nullptr;
    s_Queries = 0;
    s_Answer = nullptr;
    SetGLExtensionStringSource([]() -> const char* {
        ++s_Queries;
        return s_Answer;
    });
    EXPECT_FALSE(HasGLExtension("GL_OES_draw_texture"));
    s_Answer = "GL_OES_draw_texture GL_OES_matrix_palette";
    EXPECT_TRUE(HasGLExtension("GL_OES_draw_texture"));
    EXPECT_TRUE(HasGLExtension("GL_OES_matrix_palette"));
    EXPECT_FALSE(HasGLExtension("GL_OES matrix"));
    // One query got null and was not kept, the next got the string. The lookups after that used
    // the kept string.
    EXPECT_EQ(s_Queries, 2);
    // Changing the source also drops the kept string, as the failing lookup below shows.
    SetGLExtensionStringSource(nullptr);
    EXPECT_FALSE(HasGLExtension("GL_OES_draw_texture"));
}

TEST(PlatformHelpers, GLViewIsTheFirstOpenGLViewOfTheMainWindow)
{
    SetMainWindow(nullptr);
    EXPECT_EQ(GetGLView(), nullptr);
    HostWindow window;
    HostView plain(HostLayerKind::kPlain), first(HostLayerKind::kGLSurface), second(HostLayerKind::kGLSurface);
    SetMainWindow(&window);
    EXPECT_EQ(GetMainWindow(), &window);
    EXPECT_EQ(GetGLView(), nullptr);
    window.AddSubview(&plain);
    window.AddSubview(&first);
    window.AddSubview(&second);
    EXPECT_EQ(GetGLView(), &first);
    // The window is a local object, so the global pointer to it has to be cleared before the test
    // returns.
    SetMainWindow(nullptr);
}

TEST(PlatformHelpers, FoldersAreTheHostsAndNeverEmpty)
{
    TemporaryFolder folder;
    {
        ScopedEnvironment home("TOLVU_HOME", folder.Path().c_str());
        EXPECT_EQ(GetDocumentsFolderPath(), folder / "Documents");
        EXPECT_EQ(GetCachesFolderPath(), folder / "Caches");
    }
    // With all three variables unset the environment names no base folder, and the paths must
    // still not be empty.
    ScopedEnvironment home("TOLVU_HOME", nullptr);
    ScopedEnvironment data("XDG_DATA_HOME", nullptr);
    ScopedEnvironment user("HOME", nullptr);
    EXPECT_FALSE(GetDocumentsFolderPath().empty());
    EXPECT_FALSE(GetCachesFolderPath().empty());
}

namespace
{
// A script side in miniature: game objects by name, managed values as a tree, and a
// log of every method sent.
class RecordingDelivery : public ScriptMessageDelivery
{
public:
    // One managed value. Elements are filled for the kind "array" alone and point at other nodes
    // without owning them; a null element means no value.
    struct Node
    {
        std::string kind;
        std::string value;
        std::vector<Node*> elements;
    };

    GameObject* FindActiveGameObject(const std::string& path) override
    {
        auto it = objects.find(path);
        // The GameObject pointer is really the address of a Receiver in the map, and SendMessage
        // casts it back. It must not be used as a GameObject in between. Map entries stay where
        // they are when others are added, so the pointer holds.
        return it == objects.end() ? nullptr : reinterpret_cast<GameObject*>(&it->second);
    }
    MonoObject* BoxInteger(int32_t value) override { return Make("int", std::to_string(value)); }
    MonoObject* BoxFloat(float value) override { return Make("float", std::to_string(value)); }
    MonoObject* NewString(const std::string& utf8) override { return Make("string", utf8); }
    MonoObject* NewObjectArray(size_t count) override
    {
        MonoObject* array = Make("array", "");
        // Slots start as null, which Describe prints as "none".
        AsNode(array)->elements.assign(count, nullptr);
        return array;
    }
    void SetArrayElement(MonoObject* array, size_t index, MonoObject* value) override
    {
        AsNode(array)->elements.at(index) = AsNode(value);
    }
    // The call is recorded before onSend runs, so a hook that looks at sent already counts the
    // present message. The result says whether the receiver has the method; false makes the queue
    // log a complaint, although the call is in sent by then.
    bool SendMessage(GameObject& target, const std::string& method, MonoObject* argument) override
    {
        Receiver& receiver = reinterpret_cast<Receiver&>(target);
        sent.push_back(receiver.name + "." + method + "(" + Describe(AsNode(argument)) + ")");
        if (onSend)
            onSend();
        return receiver.methods.count(method) != 0;
    }

    // Writes a value as text, calling itself for array elements: an array of the string a,
    // nothing, and an array holding 1 gives "[string a, none, [int 1]]".
    static std::string Describe(const Node* node)
    {
        if (!node)
            return "none";
        if (node->kind != "array")
            return node->kind + " " + node->value;
        std::string text = "[";
        for (size_t i = 0; i < node->elements.size(); ++i)
            text += (i ? ", " : "") + Describe(node->elements[i]);
        return text + "]";
    }

    struct Receiver
    {
        std::string name;
        std::set<std::string> methods;
    };
    std::map<std::string, Receiver> objects;
    std::vector<std::string> sent;
    // Optional hook that lets a test add messages in the middle of a delivery.
    std::function<void()> onSend;

private:
    MonoObject* Make(const char* kind, std::string value)
    {
        m_Nodes.push_back(Node{kind, std::move(value), {}});
        return reinterpret_cast<MonoObject*>(&m_Nodes.back());
    }
    static Node* AsNode(MonoObject* object) { return reinterpret_cast<Node*>(object); }
    // A deque does not move its elements on push_back, so the pointers handed out by Make stay
    // valid. In a vector they would dangle once it grew.
    std::deque<Node> m_Nodes;
};
}

TEST(PlatformHelpers, ScriptMessagesAreDeliveredInOrderWithTheirArguments)
{
    RecordingDelivery delivery;
    delivery.objects["Player"] = {"Player", {"Hit", "Score"}};
    delivery.objects["Menu/Button"] = {"Button", {"Press"}};

    ScriptMessageQueue queue;
    queue.Add("Player", "Hit", ScriptMessageArgument::Integer(3));
    queue.Add("Menu/Button", "Press");
    queue.Add("Ghost", "Boo", ScriptMessageArgument::String("x"));
    queue.Add("Player", "Jump", ScriptMessageArgument::Float(0.5f));
    queue.Add("Player", "Score",
              ScriptMessageArgument::Array({ScriptMessageArgument::String("a"), ScriptMessageArgument::None(),
                                            ScriptMessageArgument::Array({ScriptMessageArgument::Integer(1)})}));
    ScriptMessageArgument odd;
    odd.kind = 7;  // not a kind: no argument
    queue.Add("Player", "Score", odd);
    // Six are queued but five reach sent: Ghost has no object, so that message ends at the lookup.
    // Player lacks Jump, which shows after the send and so appears both in sent and in the log.
    EXPECT_EQ(queue.Count(), 6u);

    LogCapture log(true);
    queue.Process(delivery);
    const std::vector<std::string> expected = {
        "Player.Hit(int 3)",
        "Button.Press(none)",
        "Player.Jump(float 0.500000)",
        "Player.Score([string a, none, [int 1]])",
        "Player.Score(none)",
    };
    EXPECT_EQ(delivery.sent, expected);
    EXPECT_EQ(log.Console(), "SendMessage: object Ghost not found!\n"
                             "SendMessage: object Player does not have receiver for function Jump!\n");
    EXPECT_EQ(queue.Count(), 0u);
}

// Levels count from the outermost value. A value at level ten is still converted, one at level
// eleven becomes null. Eleven arrays therefore print as ten brackets around "none", while nine
// arrays leave the integer at level ten intact.
TEST(PlatformHelpers, ArraysNestedTooDeepEndInNoValue)
{
    RecordingDelivery delivery;
    // Eleven arrays, one inside the other, with an integer at the bottom.
    ScriptMessageArgument argument = ScriptMessageArgument::Integer(1);
    for (int level = 0; level < 11; ++level)
        argument = ScriptMessageArgument::Array({argument});
    const std::string converted = RecordingDelivery::Describe(
        reinterpret_cast<RecordingDelivery::Node*>(ConvertScriptMessageArgument(argument, delivery)));
    EXPECT_EQ(converted, std::string(10, '[') + "none" + std::string(10, ']'));

    ScriptMessageArgument ten = ScriptMessageArgument::Integer(1);
    for (int level = 0; level < 9; ++level)
        ten = ScriptMessageArgument::Array({ten});
    EXPECT_EQ(RecordingDelivery::Describe(
                  reinterpret_cast<RecordingDelivery::Node*>(ConvertScriptMessageArgument(ten, delivery))),
              std::string(9, '[') + "int 1" + std::string(9, ']'));
}

TEST(PlatformHelpers, MessagesAddedWhileDeliveringWaitForTheNextDrain)
{
    RecordingDelivery delivery;
    delivery.objects["A"] = {"A", {"Ping"}};
    ScriptMessageQueue queue;
    delivery.onSend = [&] {
        // The limit keeps the test finite should a drain also take messages added during it. As
        // expected here, the first Process sends one and leaves one waiting, and the second sends
        // that one.
        if (delivery.sent.size() < 3)
            queue.Add("A", "Ping");
    };
    queue.Add("A", "Ping");
    queue.Process(delivery);
    EXPECT_EQ(delivery.sent.size(), 1u);
    EXPECT_EQ(queue.Count(), 1u);
    queue.Process(delivery);
    EXPECT_EQ(delivery.sent.size(), 2u);
}

TEST(PlatformHelpers, AnyThreadMayAddMessages)
{
    RecordingDelivery delivery;
    delivery.objects["Sink"] = {"Sink", {"Take"}};
    ScriptMessageQueue queue;
    std::vector<std::thread> threads;
    // Four threads with 500 messages each make the 2000 awaited below. Adding t * 1000 gives each
    // message its own number.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&queue, t] {
            for (int i = 0; i < 500; ++i)
                queue.Add("Sink", "Take", ScriptMessageArgument::Integer(t * 1000 + i));
        });
    size_t delivered = 0;
    // Drains while the other threads are still adding. The delivery is touched by this thread
    // alone, so its list needs no lock.
    while (delivered < 2000)
    {
        queue.Process(delivery);
        delivered = delivery.sent.size();
        if (delivered < 2000)
            std::this_thread::yield();
    }
    for (std::thread& thread : threads)
        thread.join();
    // A further drain after the threads have ended shows that nothing was left over or delivered
    // twice.
    queue.Process(delivery);
    EXPECT_EQ(delivery.sent.size(), 2000u);
}

TEST(PlatformHelpers, ProcessScriptMessagesWaitsForADelivery)
{
    SetScriptMessageDelivery(nullptr);
    GetScriptMessageQueue().Add("Player", "Hit");
    ProcessScriptMessages();
    EXPECT_EQ(GetScriptMessageQueue().Count(), 1u);

    RecordingDelivery delivery;
    delivery.objects["Player"] = {"Player", {"Hit"}};
    SetScriptMessageDelivery(&delivery);
    ProcessScriptMessages();
    // The delivery is a local object and must be unregistered before it goes out of scope.
    SetScriptMessageDelivery(nullptr);
    EXPECT_EQ(GetScriptMessageQueue().Count(), 0u);
    ASSERT_EQ(delivery.sent.size(), 1u);
}

namespace
{
// Filled by the two hooks below. Each notes whether the screen manager exists at that moment,
// which makes the order of set-up and clean-up visible.
std::vector<std::string> g_Lifetime;
void RecordCreate() { g_Lifetime.push_back(GetScreenManagerPtr() ? "gui after screen" : "gui"); }
void RecordRelease() { g_Lifetime.push_back(GetScreenManagerPtr() ? "release gui, screen alive" : "release gui"); }
int g_HandlerCalls = 0;
void CountingHandler(int, const char*, va_list) { ++g_HandlerCalls; }
}

TEST(PlatformHelpers, SetUpAtLoadAndCleanUpInOrder)
{
    ASSERT_NE(GetScreenManagerPtr(), nullptr);  // made before main
    g_Lifetime.clear();
    SetGUIClipStateLifetime(&RecordCreate, &RecordRelease);
    EXPECT_EQ(g_Lifetime, std::vector<std::string>{"gui after screen"});  // set-up already ran

    AddLogHandler(&CountingHandler);
    g_HandlerCalls = 0;
    DispatchToLogHandlers(kLogTypeLog, "x");
    EXPECT_EQ(g_HandlerCalls, 1);

    PlatformCleanup();
    EXPECT_EQ(g_Lifetime.back(), "release gui, screen alive");
    EXPECT_EQ(GetScreenManagerPtr(), nullptr);
    DispatchToLogHandlers(kLogTypeLog, "x");
    EXPECT_EQ(g_HandlerCalls, 1);  // the handler list is gone
    // A second clean-up does nothing: the list still holds one creation and one release.
    PlatformCleanup();
    EXPECT_EQ(g_Lifetime.size(), 2u);

    // A second set-up runs in the specified order: the GUI clip state, then the screen.
    PlatformSetup();
    // Plain "gui" means the screen manager did not exist yet when the hook ran.
    EXPECT_EQ(g_Lifetime.back(), "gui");
    EXPECT_NE(GetScreenManagerPtr(), nullptr);
    SetGUIClipStateLifetime(nullptr, nullptr);
}

// A child process exits for real, and its release hook reports through a pipe whether the screen
// manager was still there.
TEST(PlatformHelpers, ExitRunsTheCleanUp)
{
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    // Static so that the hook, a lambda without captures, can reach it.
    static int s_WriteFd;
    s_WriteFd = pipeFds[1];
    pid_t pid = fork();
    if (pid == 0)
    {
        close(pipeFds[0]);
        SetGUIClipStateLifetime(nullptr, [] {
            const char* note = GetScreenManagerPtr() ? "released before the screen" : "released after the screen";
            ssize_t ignored = write(s_WriteFd, note, strlen(note));
            (void)ignored;
        });
        // exit and not _exit, because the clean-up under test hangs on a normal exit.
        exit(0);
    }
    // The parent has to close its own write end, or the read below would wait forever if the child
    // wrote nothing.
    close(pipeFds[1]);
    char buffer[64] = {};
    // One byte less than the buffer, which was zeroed, so the text stays terminated.
    ssize_t n = read(pipeFds[0], buffer, sizeof(buffer) - 1);
    close(pipeFds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_GT(n, 0);
    EXPECT_STREQ(buffer, "released before the screen");
}

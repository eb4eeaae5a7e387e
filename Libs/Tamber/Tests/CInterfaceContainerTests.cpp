// The container functions of the C interface: answers by key and index, ownership across the
// boundary, JSON an independent reader accepts, and hostile texts at the C entry points.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "Fixtures/ContainerHarness.h"
#include "TamberTestSupport.h"
#include "Tamber/CInterface/TamberC.h"
#include "Tamber/Framework/Container.h"
#include "Tamber/Framework/Logger.h"

namespace CContainerTests {

using tamber::Container;
using tamber::staticstring;

using Handle = std::unique_ptr<void, void (*)(void*)>;

// The handle frees the container at the end of its scope. A container handed over to a parent with
// ownership flag 1 must not stay in a handle, or it would be freed twice.
Handle MakeObject()
{
    return Handle(Container_Create(), &Container_Free);
}

Handle MakeArray()
{
    return Handle(Container_CreateArray(), &Container_Free);
}

// Lends the C++ object behind an opaque handle, so that cases can look at fields such as
// m_ownership and m_parent. The handle must not be empty and keeps the ownership.
Container& Of(const Handle& handle)
{
    return *static_cast<Container*>(handle.get());
}

// The text is copied into a std::string because the SDK string it points into ends with this
// function. The pointer is used unchecked and must not be null.
std::string Compact(void* container)
{
    tamber::string out;
    static_cast<Container*>(container)->toJson(out, false, false);
    return out.c_str();
}

// Returns what the command wrote to its standard output. The text goes through the shell, so the
// caller does the quoting. A pipe that cannot be opened gives an empty string, and the exit status
// is dropped.
std::string RunCommand(const std::string& command)
{
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), &::pclose);
    std::string out;
    char buffer[4096];
    size_t got = 0;
    // A short read is normal at the end of the output; the next fread then returns 0 and ends the
    // loop.
    while (pipe && (got = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0)
        out.append(buffer, got);
    return out;
}

TEST(CInterfaceContainers, CallerInCAnswersAsSpecified)
{
    EXPECT_EQ(tamber_container_harness(), 0);
}

TEST(CInterfaceContainers, SettersByKeyAndIndex)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    const unsigned char byte = 9;
    struct Case {
        const char* name;
        bool array;
        std::function<int32_t(void*)> call;
        int32_t result;
        int32_t typeOfKey; // the node "k" (or index 0) afterwards
    };
    // Setters by key answer 0 or 1, and those by index add 2 for a negative index. Rows with two
    // bad arguments fix the order of the checks: a negative index wins over a null container or
    // null text, but NaN wins over a negative index. The bool rows pass 0x100 and 0x101 because
    // just the low byte counts.
    const std::vector<Case> cases = {
        {"string", false, [](void* c) { return Container_SetString(c, "k", "v"); }, 0, CONTAINER_TYPE_STRING},
        {"string null text", false, [](void* c) { return Container_SetString(c, "k", nullptr); }, 1, 0},
        {"string null key", false, [](void* c) { return Container_SetString(c, nullptr, "v"); }, 1, 0},
        {"string null container", false, [](void*) { return Container_SetString(nullptr, "k", "v"); }, 1, 0},
        {"bool low byte", false, [](void* c) { return Container_SetBool(c, "k", 0x100); }, 0, CONTAINER_TYPE_BOOL},
        {"int64", false, [](void* c) { return Container_SetInt64(c, "k", INT64_MIN); }, 0, CONTAINER_TYPE_INT64},
        {"int64 empty key", false, [](void* c) { return Container_SetInt64(c, "", 1); }, 1, 0},
        {"double", false, [](void* c) { return Container_SetDouble(c, "k", -0.5); }, 0, CONTAINER_TYPE_DOUBLE},
        {"double NaN", false, [nan](void* c) { return Container_SetDouble(c, "k", nan); }, 1, 0},
        {"double infinity", false, [infinity](void* c) { return Container_SetDouble(c, "k", -infinity); }, 1, 0},
        {"binary", false, [byte](void* c) { return Container_SetBinary(c, "k", &byte, 1); }, 0, CONTAINER_TYPE_BINARY},
        {"binary size 0", false, [byte](void* c) { return Container_SetBinary(c, "k", &byte, 0); }, 1, 0},
        {"binary null bytes", false, [](void* c) { return Container_SetBinary(c, "k", nullptr, 4); }, 1, 0},
        {"child empty key stores nothing", false,
         [](void* c) {
             // With an empty key the setter answers 0 but does not take the child, although
             // ownership flag 1 was passed. The child is still the caller's, so it is freed here.
             void* child = Container_Create();
             const int32_t result = Container_SetContainer(c, "", child, 1);
             Container_Free(child);
             return result;
         },
         0, 0},
        {"child null", false, [](void* c) { return Container_SetContainer(c, "k", nullptr, 1); }, 1, 0},
        {"string at", true, [](void* c) { return Container_SetStringAt(c, 0, "v"); }, 0, CONTAINER_TYPE_STRING},
        {"string at negative", true, [](void* c) { return Container_SetStringAt(c, -1, nullptr); }, 2, 0},
        {"string at empty", true, [](void* c) { return Container_SetStringAt(c, 0, ""); }, 1, 0},
        {"bool at", true, [](void* c) { return Container_SetBoolAt(c, 0, 0x101); }, 0, CONTAINER_TYPE_BOOL},
        {"int64 at null container", true, [](void*) { return Container_SetInt64At(nullptr, 0, 1); }, 1, 0},
        {"int64 at negative", true, [](void*) { return Container_SetInt64At(nullptr, -3, 1); }, 2, 0},
        {"double at NaN first", true, [nan](void*) { return Container_SetDoubleAt(nullptr, -1, nan); }, 1, 0},
        {"double at", true, [](void* c) { return Container_SetDoubleAt(c, 0, 3.0); }, 0, CONTAINER_TYPE_DOUBLE},
        {"child at negative", true, [](void* c) { return Container_SetContainerAt(c, -1, nullptr, 0); }, 2, 0},
        {"child at", true, [](void* c) { return Container_SetContainerAt(c, 0, Container_Create(), 1); }, 0,
         CONTAINER_TYPE_CONTAINER},
    };
    for (const Case& row : cases) {
        Handle container = row.array ? MakeArray() : MakeObject();
        EXPECT_EQ(row.call(container.get()), row.result) << row.name;
        // Array nodes can be read by key as well: index 0 goes by the four-digit name "0000".
        const char* key = row.array ? "0000" : "k";
        EXPECT_EQ(Container_GetType(container.get(), key), row.typeOfKey) << row.name;
        // A refused setter must not leave an unset node behind, so the count stays at 0 for those
        // rows.
        EXPECT_EQ(Container_GetCount(container.get()), row.typeOfKey != 0 ? 1 : 0) << row.name;
    }

    // Values read back by key and index; a node of another type takes the new one.
    Handle object = MakeObject();
    // 0x100 is 256, whose low byte is 0, so false is stored although the argument is not zero.
    ASSERT_EQ(Container_SetBool(object.get(), "b", 0x100), 0);
    EXPECT_FALSE(Container_GetBool(object.get(), "b"));
    ASSERT_EQ(Container_SetInt64(object.get(), "b", INT64_MAX), 0);
    EXPECT_EQ(Container_GetInt64(object.get(), "b"), INT64_MAX);
    EXPECT_EQ(Container_GetType(object.get(), "b"), CONTAINER_TYPE_INT64);
    // -1.0 is the answer for a node of another type and for an empty key alike. A caller that may
    // have stored -1.0 itself has to ask for the type to tell them apart.
    EXPECT_EQ(Container_GetDouble(object.get(), "b"), -1.0);
    EXPECT_EQ(Container_GetDouble(object.get(), ""), -1.0);
    // A failed read leaves the size as it was, here 77, so callers must test the returned pointer
    // before they use the size.
    uint64_t size = 77;
    EXPECT_EQ(Container_GetBinary(object.get(), "b", &size), nullptr);
    EXPECT_EQ(size, 77u);
    // The zero byte in the middle shows that the given size sets the length, not a terminator.
    const unsigned char bytes[] = {1, 0, 2};
    ASSERT_EQ(Container_SetBinary(object.get(), "bin", bytes, sizeof bytes), 0);
    const auto* read = static_cast<const unsigned char*>(Container_GetBinary(object.get(), "bin", &size));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(size, 3u);
    EXPECT_EQ(read[2], 2);
    EXPECT_EQ(Container_GetString(nullptr, "b"), nullptr);
    EXPECT_EQ(Container_GetContainer(object.get(), "absent"), nullptr);
    EXPECT_EQ(Container_GetCount(object.get()), 2) << "reads insert nothing";
    EXPECT_EQ(Container_Remove(object.get(), "b"), 0);
    // The second removal finds nothing and answers 1, so a caller can tell whether the key was
    // there.
    EXPECT_EQ(Container_Remove(object.get(), "b"), 1);
    EXPECT_EQ(Container_Remove(nullptr, "b"), 1);

    Handle array = MakeArray();
    ASSERT_EQ(Container_SetStringAt(array.get(), 0, "zero"), 0);
    ASSERT_EQ(Container_SetDoubleAt(array.get(), 1, 1.5), 0);
    EXPECT_STREQ(Container_GetStringAt(array.get(), 0), "zero");
    EXPECT_EQ(Container_GetDoubleAt(array.get(), 1), 1.5);
    EXPECT_EQ(Container_GetDoubleAt(array.get(), 0), -1.0);
    EXPECT_EQ(Container_GetStringAt(array.get(), -1), nullptr);
    EXPECT_EQ(Container_GetStringAt(array.get(), 10000), nullptr);
    EXPECT_FALSE(Container_GetBoolAt(array.get(), 5));

    // By key into a non-empty array, by index into a non-empty object: stored nowhere.
    EXPECT_EQ(Container_SetString(array.get(), "k", "v"), 0);
    // The setter answered 0 and yet the count has not moved, so 0 alone does not prove that a
    // value was stored.
    EXPECT_EQ(Container_GetCount(array.get()), 2);
    EXPECT_EQ(Container_SetInt64At(object.get(), 0, 5), 0);
    // "b" was removed above, so "bin" is the one node left.
    EXPECT_EQ(Container_GetCount(object.get()), 1);
    // A child has no home there, so its caller keeps it and learns so.
    Handle orphan = MakeObject();
    EXPECT_EQ(Container_SetContainerAt(object.get(), 0, orphan.get(), 1), 1);
    // Since the refused child still belongs to the application, the orphan handle frees it as
    // usual.
    EXPECT_EQ(static_cast<Container*>(orphan.get())->m_ownership, Container::kOwnedByApplication);
}

TEST(CInterfaceContainers, SetTextFormatsIntoUnsetOrTextNodes)
{
    Handle object = MakeObject();
    Container& container = Of(object);
    EXPECT_TRUE(Container_SetText(&container.Get(staticstring("t")), "%s-%d", "turn", 12));
    EXPECT_STREQ(Container_GetString(object.get(), "t"), "turn-12");
    // Formatted text is cut at 2047 characters, which with the terminator makes 2048 bytes. The
    // call still returns true, so the caller is not told about the cut.
    const std::string longText(5000, 'x');
    EXPECT_TRUE(Container_SetText(&container.Get(staticstring("t")), "%s", longText.c_str()));
    EXPECT_EQ(std::string(Container_GetString(object.get(), "t")), std::string(2047, 'x'));
    ASSERT_EQ(Container_SetInt64(object.get(), "n", 3), 0);
    // A node that already holds a number is refused and keeps its 3; the text setter does not
    // change a node's type as Container_SetInt64 does.
    EXPECT_FALSE(Container_SetText(&container.Get(staticstring("n")), "%d", 4));
    EXPECT_EQ(Container_GetInt64(object.get(), "n"), 3);
    EXPECT_FALSE(Container_SetText(nullptr, "%d", 4));
}

TEST(CInterfaceContainers, OwnershipAcrossTheBoundary)
{
    Handle made = MakeObject();
    EXPECT_FALSE(Of(made).isArray());
    EXPECT_EQ(Of(made).m_ownership, 1);
    EXPECT_EQ(Of(made).m_deleteWithParent, 1);
    Handle list = MakeArray();
    EXPECT_TRUE(Of(list).isArray());
    EXPECT_EQ(Of(list).m_ownership, 1);
    EXPECT_EQ(Of(list).m_deleteWithParent, 0);
    EXPECT_EQ(Of(list).m_parent, nullptr);

    // Handed over: the SDK's, freed with the parent (ASan reports a leak otherwise).
    void* given = Container_CreateArray();
    // The child is held by a plain pointer, not a Handle, because flag 1 passes it to the parent.
    // The pointer stays usable while the parent holds the child, but the test must not free it.
    ASSERT_EQ(Container_SetContainer(made.get(), "given", given, 1), 0);
    EXPECT_EQ(static_cast<Container*>(given)->m_ownership, Container::kOwnedBySdk);
    EXPECT_EQ(static_cast<Container*>(given)->m_parent, made.get());
    ASSERT_EQ(Container_SetInt64At(given, 0, 1), 0);

    // Lent: the caller's again once the parent is cleared.
    Handle lent = MakeObject();
    ASSERT_EQ(Container_SetContainer(made.get(), "lent", lent.get(), 0), 0);
    EXPECT_EQ(Of(lent).m_ownership, Container::kOwnedByApplication);
    // An object starts with this flag at 1, as checked on the first one above; lending it with
    // flag 0 clears it, so the parent will not delete what it does not own.
    EXPECT_EQ(Of(lent).m_deleteWithParent, 0);
    // Clearing frees the child that was handed over and merely lets go of the lent one. The given
    // pointer must not be used after this.
    Container_Clear(made.get());
    EXPECT_TRUE(Container_IsEmpty(made.get()));
    EXPECT_EQ(Of(lent).m_parent, nullptr);
    ASSERT_EQ(Container_SetString(lent.get(), "still", "here"), 0);

    // Ownership 0 belongs to neither side: free, delete and clear leave it.
    Container foreign(false, 0, false);
    foreign.insertI64(staticstring("kept"), 1);
    // The container lives on the stack, so a real delete here would be an invalid free. The value
    // that survives all three calls shows that each did nothing.
    Container_Free(&foreign);
    Container_Delete(&foreign);
    Container_Clear2(&foreign);
    EXPECT_EQ(Container_GetInt64(&foreign, "kept"), 1);
    Container_Free(nullptr);
    // The shared empty container a call's results default to is the SDK's for good: a
    // completion callback that frees what it is handed leaves it alone.
    Container& shared = Container::GetEmpty();
    Container_Free(&shared);
    Container_Delete(&shared);
    EXPECT_TRUE(Container_IsEmpty(&shared));
    EXPECT_EQ(&Container::GetEmpty(), &shared);

    // Copies are deep and independent.
    void* copy = Container_Clone3(made.get());
    // The clone above was taken while the parent was empty. What is added from here on must not
    // show up in it, which the emptiness check on copy confirms further down.
    ASSERT_EQ(Container_SetString(lent.get(), "k", "v"), 0);
    ASSERT_EQ(Container_SetContainer(made.get(), "again", lent.get(), 0), 0);
    void* second = Container_Copy(made.get());
    ASSERT_NE(second, nullptr);
    // The copy has a child of its own with the same content, so neither tree depends on how long
    // the other lives.
    EXPECT_NE(Container_GetContainer(second, "again"), lent.get());
    EXPECT_STREQ(Container_GetString(Container_GetContainer(second, "again"), "k"), "v");
    EXPECT_TRUE(Container_IsEmpty2(copy));
    EXPECT_EQ(Container_Clone(nullptr), nullptr);
    Container_Free(copy);
    Container_Free(second);
    // Handles are destroyed in reverse order, so lent goes before made. Clearing made first keeps
    // it from still referring to a child that is gone.
    Container_Clear(made.get());

    // A container never goes inside itself or its own subtree.
    Handle inner = MakeObject();
    ASSERT_EQ(Container_SetContainer(made.get(), "inner", inner.get(), 0), 0);
    // Accepting this would close a ring, made to inner to made, in which walking or freeing the
    // tree would never end. The setter answers 1 and both stay as they were.
    EXPECT_EQ(Container_SetContainer(inner.get(), "up", made.get(), 0), 1);
    EXPECT_EQ(Container_SetContainer(made.get(), "self", made.get(), 0), 1);
    // As above, inner is destroyed before made and has to be detached first.
    Container_Clear(made.get());
}

TEST(CInterfaceContainers, JsonAnIndependentReaderAccepts)
{
    if (std::system("command -v /usr/bin/python3 >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "python3 missing";
    void* document = tamber_container_harness_document();
    ASSERT_NE(document, nullptr);
    char path[] = "/tmp/tamber-c-json-XXXXXX";
    // mkstemp writes the name it chose into path, which is why path is a writable array and not a
    // pointer to a literal.
    const int fd = ::mkstemp(path);
    ASSERT_GE(fd, 0);
    const std::string text = Compact(document);
    // The whole text must be in the file before the reader opens it, so a short write stops the
    // case here instead of showing up later as a JSON error.
    ASSERT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    ::close(fd);
    // Sorting the keys makes the expected text independent of the order in which the SDK writes
    // them. The path reaches the script as sys.argv[1].
    const std::string read =
        RunCommand(std::string("/usr/bin/python3 -c 'import json,sys;"
                               "print(json.dumps(json.load(open(sys.argv[1])),sort_keys=True))' ") +
                   path);
    ::unlink(path);
    EXPECT_EQ(read, "{\"big\": -9007199254740993, \"blob\": \"AAEC+vv/\", \"list\": [\"first\", 42, false, "
                    "{\"a\": \"first\", \"z\": \"last\"}], \"name\": \"Vlq \\\"quoted\\\" \\u00e9\", \"on\": "
                    "true, \"ratio\": 0.25}\n")
        << text;

    // And the SDK reads its own text back to the same values.
    Handle back = MakeObject();
    ASSERT_EQ(Container_ParseJson(back.get(), text.c_str()), 0);
    // Unlike the comparison above, this one is on unsorted text, so the order of the keys has to
    // survive the round trip too.
    EXPECT_EQ(Compact(back.get()), text);
    Container_Free(document);
}

// A 4 KB response-like document of every value kind.
std::string RealisticDocument()
{
    std::string text = "{\"items\":[";
    // The loop is bounded by the length of the text, not by a number of items, so the last item
    // may carry it somewhat past 4000 bytes. Item 3 reads
    // {"id":3,"name":"item-3","price":3.5,"on":true,"tags":["a","b"]}.
    for (int i = 0; text.size() < 4000; ++i) {
        text += (i ? "," : "") + std::string("{\"id\":") + std::to_string(i) + ",\"name\":\"item-" + std::to_string(i) +
                "\",\"price\":" + std::to_string(i) + ".5,\"on\":" + (i % 2 ? "true" : "false") +
                ",\"tags\":[\"a\",\"b\"]}";
    }
    return text + "],\"done\":true}";
}

TEST(CInterfaceContainers, HostileTextsAreRefusedAndLeaveNothingBehind)
{
    TamberTest::captureLog();
    tamber::Logger::setThreshold(4); // the refusals log; only the answers matter here
    Handle target = MakeObject();
    const std::string document = RealisticDocument();
    ASSERT_EQ(Container_ParseJson(target.get(), document.c_str()), 0);
    const std::string written = Compact(target.get());

    // Cuts of the document: refused, the target empty. Every cut of its first items and of its
    // last item and end meets each place an item can be broken at; between them one in sixteen.
    constexpr size_t kHead = 400;
    constexpr size_t kTail = 150;
    for (size_t length = 0; length < document.size(); ++length) {
        // Were the document 4,100 bytes long, each length up to 400 would be tried, then 416, 432
        // and so on, and from 3,950 each one again. The full length is never reached, since that
        // text is valid.
        if (length >= kHead && length + kTail < document.size() && length % 16 != 0)
            continue;
        const std::string cut = document.substr(0, length);
        // The first cut meets a target still filled by the parse above, so it also proves that a
        // refusal discards the earlier content.
        ASSERT_EQ(Container_ParseJson(target.get(), cut.c_str()), 1) << length;
        ASSERT_TRUE(Container_IsEmpty(target.get())) << length;
    }

    struct Case {
        const char* name;
        std::string text;
        bool array;
        int32_t result;
    };
    // The brackets balance, so the text is well-formed JSON and its refusal must come from the
    // depth of the nesting.
    std::string nested = std::string(10000, '[') + std::string(10000, ']');
    // 0xC3 opens a two-byte UTF-8 sequence that 0x28 cannot complete, and 0xFF never occurs in
    // UTF-8. The NUL rows give their length so that the std::string keeps the bytes after the NUL.
    // The parser gets c_str() and stops at the NUL: the first text ends inside an open string and
    // fails, the second ends after a complete object and passes.
    std::vector<Case> cases = {
        {"10,000 nested arrays", nested, true, 1},
        {"a 4 MiB string", "{\"s\":\"" + std::string(4u << 20, 'a') + "\"}", false, 0},
        {"an unclosed 4 MiB string", "{\"s\":\"" + std::string(4u << 20, 'a'), false, 1},
        {"invalid UTF-8 value", "{\"s\":\"\xC3\x28\"}", false, 1},
        {"invalid UTF-8 key", "{\"\xFF\":1}", false, 1},
        {"NUL inside a text cuts it", std::string("{\"s\":\"a\0b\"}", 11), false, 1},
        {"NUL after the document", std::string("{\"s\":1}\0garbage", 15), false, 0},
        {"scalar", "7", false, 1},
        {"object into array", "{}", true, 1},
        {"empty", "", false, 1},
    };
    // The seed is fixed and the generator's sequence is set by the standard, so the same
    // corruptions come up on each run and a failure can be repeated.
    std::mt19937 random(235);
    for (int i = 0; i < 300; ++i) {
        std::string corrupt = document;
        const int changes = 1 + static_cast<int>(random() % 4);
        // The bytes written run from 1 to 255. A 0 would end the C string early and turn the
        // corruption into just another cut.
        for (int change = 0; change < changes; ++change)
            corrupt[random() % corrupt.size()] = static_cast<char>(1 + random() % 255);
        cases.push_back({"corruption", corrupt, false, -1}); // either answer; checked for consistency
    }
    for (const Case& row : cases) {
        Handle into = row.array ? MakeArray() : MakeObject();
        ASSERT_EQ(Container_SetInt64(into.get(), "before", 1), 0);
        const int32_t result = row.array ? Container_ParseJsonArray(into.get(), row.text.c_str())
                                         : Container_ParseJson(into.get(), row.text.c_str());
        // A corrupted text can still be valid, for instance when a letter within a name changes,
        // so those rows carry -1 and skip the comparison.
        if (row.result >= 0) {
            EXPECT_EQ(result, row.result) << row.name;
        }
        EXPECT_EQ(Container_GetType(into.get(), "before"), 0) << row.name << ": the old content is gone either way";
        if (result != 0) {
            EXPECT_TRUE(Container_IsEmpty(into.get())) << row.name;
        } else {
            // Text that was accepted must also survive being written out and parsed once more,
            // which would expose a container left inconsistent by a corrupted input.
            const std::string again = Compact(into.get());
            EXPECT_EQ(Container_ParseJson(into.get(), again.c_str()), row.array ? 1 : 0) << row.name;
        }
    }
    EXPECT_EQ(Container_ParseJson(target.get(), nullptr), 1);
    EXPECT_EQ(Container_ParseJson(nullptr, "{}"), 1);

    // The largest binary is refused before a byte is copied; the one below fits.
    std::vector<unsigned char> bytes(1572863, 0xAB);
    // Excess size has a code of its own instead of the general 1, and no node is created for the
    // key. The accepted call below uses the same buffer with a size two bytes smaller.
    EXPECT_EQ(Container_SetBinary(target.get(), "b", bytes.data(), bytes.size()), CONTAINER_BINARY_TOO_LARGE);
    EXPECT_EQ(Container_GetType(target.get(), "b"), 0);
    EXPECT_EQ(Container_SetBinary(target.get(), "b", bytes.data(), 1572861), 0);
    uint64_t size = 0;
    EXPECT_NE(Container_GetBinary(target.get(), "b", &size), nullptr);
    EXPECT_EQ(size, 1572861u);
    (void)written;
}

} // namespace CContainerTests

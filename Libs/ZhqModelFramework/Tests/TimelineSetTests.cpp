// Timeline sets in memory, in packages and in XML: the payload shown through its kind's view,
// the kind attribute's edge cases, empty vectors and identifiers, shrinking reads, and
// packages or documents that lie about their runs, strings and vectors.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "Serialization/Package/PackageManager.h"
#include "XMLSerialization/Serializer.h"
#include "ZhqModelFramework/DDT/Tests/GraphTestSupport.h"
#include "ZhqModelFramework/TimelineSetReflection.h"
#include "ZhqModelFramework/TimelineSetTypes.h"

namespace
{
using Trigger = TimelineSet::Trigger;

// Registers the types before looking one up, so each test can run alone and in any order. The
// tests call this again and again, so registration has to bear being repeated.
const Reflection::TypeInfo* SetType()
{
    ZhqModelFramework::RegisterTimelineSetTypes();
    return Serialization::GetTypeInfo<TimelineSet>();
}

// The script is found relative to this source file's compile-time path, so the source tree has to
// be present where the tests run.
std::string OraclePath()
{
    const std::string file = __FILE__;
    return file.substr(0, file.rfind('/')) + "/Data/timeline_oracle.py";
}

// A set that releases what it holds.
struct OwnedSet
{
    // The initializer of `set` has already run when this body starts; the name is then constructed
    // in place as an empty package string, before anything assigns to it.
    OwnedSet() { ::new (&set.Name) BLP::PackageString(); }
    ~OwnedSet() { set.Release(); }
    // A copy would hold the same storage, and both destructors would release it.
    OwnedSet(const OwnedSet&) = delete;
    OwnedSet& operator=(const OwnedSet&) = delete;

    Trigger& AddTrigger(int32_t kind, uint32_t word0, uint32_t word1)
    {
        Trigger& trigger = *set.Triggers.PushBack();
        trigger.Type = kind;
        // PushBack has already grown the vector, so the numbering starts at 1: the first trigger
        // gets start time 0.25, bone index 1 and hash 0xC0DE0001, the second 0.5, 2 and
        // 0xC0DE0002. The differing values let a test notice swapped or shifted elements.
        trigger.StartTime = 0.25f * float(set.Triggers.Size());
        trigger.Duration = -1.0f;
        trigger.SpecialBoneIndex = set.Triggers.Size();
        trigger.AttachmentPointNameHash = 0xC0DE0000u + set.Triggers.Size();
        trigger.Data[0] = word0;
        trigger.Data[1] = word1;
        return trigger;
    }
    // The run is stored unchecked, so tests can build timelines that reach past the triggers. A
    // null id leaves the identifier as PushBack made it, which is the unnamed case.
    void AddTimeline(const char* id, uint32_t start, uint32_t count)
    {
        TimelineSet::Timeline& timeline = *set.Timelines.PushBack();
        if (id != nullptr)
            timeline.TimelineID.Assign(id);
        timeline.TriggerStart = start;
        timeline.TriggerCount = count;
        timeline.Duration = 3.5f;
    }

    TimelineSet set{};
};

// Every kind with distinct words, two timelines over them.
void FillEveryKind(OwnedSet& owned)
{
    owned.set.Name.Assign("Attack");
    // Kind 5, for example, carries the words 51 and 52, so a payload that lands in the wrong
    // trigger or the wrong word shows up.
    for (int32_t kind = 0; kind <= 7; ++kind)
        owned.AddTrigger(kind, uint32_t(kind) * 10 + 1, uint32_t(kind) * 10 + 2);
    // The runs cover triggers 0 to 4 and 5 to 7, and 5 + 3 = 8 ends exactly at the last trigger,
    // so both are valid.
    owned.AddTimeline("Swing", 0, 5);
    owned.AddTimeline("Recover", 5, 3);
}

std::string WriteXml(const TimelineSet& set)
{
    DDTTest::NewDocument out("TimelineSet");
    XMLSerialization::WriteObject(&set, SetType(), out.root, nullptr);
    return DDTTest::PrintDocument(out.document);
}

// Runs the command; its output when it fails, empty when it exits 0.
std::string Run(const std::string& command)
{
    std::string output;
    // Standard error is joined to standard output, because a checker's complaints may come on
    // either.
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr)
        return "cannot run " + command;
    char buffer[256];
    // Reads to the end of the output before pclose, so the command cannot stall on a full pipe
    // while this side waits for it to exit. Lines longer than the buffer arrive in pieces and are
    // joined again.
    while (fgets(buffer, sizeof(buffer), pipe) != nullptr)
        output += buffer;
    if (pclose(pipe) == 0)
        return "";
    // A command that fails without printing still gives a non-empty text, since callers take the
    // empty string as success.
    return command + ": " + (output.empty() ? "failed" : output);
}

// Empty when xmllint and the Python reader accept the written document, else their output.
std::string CheckXml(const std::string& text)
{
    // mkstemp replaces the six X characters in place, so this has to be a writable array;
    // afterwards it holds the real path that the commands and the removal use.
    char pattern[] = "/tmp/timeline-set-XXXXXX";
    const int fd = mkstemp(pattern);
    if (fd < 0)
        return "no temporary file";
    // The serializer may write "Instances" beside the set: one wrapper makes one root.
    const std::string wrapped = "<Document>" + text + "</Document>";
    // Anything less than the full length counts as a failure, so the tools are not run on a cut
    // document.
    const bool written = write(fd, wrapped.data(), wrapped.size()) == ssize_t(wrapped.size());
    close(fd);
    std::string output = written ? "" : "short write";
    // Each step runs only if the ones before it left no message, so the Python reader sees only
    // well-formed XML and the first failure is the one reported.
    if (output.empty())
        output = Run(std::string("xmllint --noout '") + pattern + "'");
    if (output.empty())
        output = Run("python3 '" + OraclePath() + "' '" + pattern + "'");
    std::remove(pattern);
    return output;
}

// Reads `text` into `owned` (which keeps what it held before); false when the read failed.
bool ReadXml(OwnedSet& owned, const std::string& text)
{
    DDTTest::ParsedGraph parsed(text);
    // ASSERT_TRUE would need a function returning void, so a parse failure is recorded here and
    // the read goes on.
    EXPECT_TRUE(parsed.ok) << text;
    XMLSerialization::ReadContext context;
    XMLSerialization::ReadObject(&owned.set, SetType(), parsed.root, &context);
    // The outcome is returned and not asserted, because some tests expect the read to fail and
    // then look at what is left in `owned`.
    return !context.HasFailed();
}

// `data` supplies the whole Data element, whose Type attribute is the only place the document
// names a kind. The fixed fields around it let a test see that the rest of the trigger is still
// read when the kind is odd.
std::string OneTriggerDocument(const std::string& data)
{
    return "<TimelineSet><Triggers><Element><StartTime>1</StartTime><Duration>2</Duration>"
           "<SpecialBoneIndex>3</SpecialBoneIndex><AttachmentPointNameHash>4</AttachmentPointNameHash>" +
           data + "</Element></Triggers><Timelines/><Name>N</Name></TimelineSet>";
}

// ---- XML ----

TEST(TimelineSetXml, EveryKindRoundTripsThroughItsView)
{
    OwnedSet source;
    FillEveryKind(source);
    const std::string text = WriteXml(source.set);
    EXPECT_EQ(CheckXml(text), "") << text;
    // The payload must appear through the view's named fields and not as the raw word array. Kinds
    // 0 and 7 have no view, so their Data elements are written empty.
    EXPECT_EQ(text.find("DataValues"), std::string::npos);
    EXPECT_NE(text.find("<Data Type=\"Unknown\"/>"), std::string::npos) << text;
    EXPECT_NE(text.find("<Data Type=\"Count\"/>"), std::string::npos) << text;

    OwnedSet back;
    ASSERT_TRUE(ReadXml(back, text));
    ASSERT_EQ(back.set.Triggers.Size(), 8u);
    ASSERT_EQ(back.set.Timelines.Size(), 2u);
    EXPECT_STREQ(back.set.Name.c_str(), "Attack");
    for (uint32_t i = 0; i < 8; ++i)
    {
        const Trigger& a = source.set.Triggers[i];
        const Trigger& b = back.set.Triggers[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(b.Type, a.Type);
        EXPECT_EQ(b.StartTime, a.StartTime);
        EXPECT_EQ(b.Duration, a.Duration);
        EXPECT_EQ(b.SpecialBoneIndex, a.SpecialBoneIndex);
        EXPECT_EQ(b.AttachmentPointNameHash, a.AttachmentPointNameHash);
        // The view shows the first word of every kind with a view, both words of ArtDefVFX.
        const bool viewed = a.Type >= 1 && a.Type <= 6;
        // `back` started out empty, so a word that was not written reads as 0. Kind 2 held 21 and
        // 22 and comes back as 21 and 0, kind 5 keeps 51 and 52, and kinds 0 and 7 come back as 0
        // and 0.
        EXPECT_EQ(b.Data[0], viewed ? a.Data[0] : 0u);
        EXPECT_EQ(b.Data[1], a.Type == TimelineSet::ArtDefVFX ? a.Data[1] : 0u);
    }
    EXPECT_STREQ(back.set.Timelines[1].TimelineID.c_str(), "Recover");
    EXPECT_EQ(back.set.Timelines[1].TriggerStart, 5u);
    EXPECT_EQ(back.set.Timelines[1].TriggerCount, 3u);
    EXPECT_EQ(back.set.Timelines[1].Duration, 3.5f);
}

TEST(TimelineSetXml, KindsWithoutAConstantAreWrittenAsUnknownEnumValue)
{
    OwnedSet source;
    source.AddTrigger(-1, 5, 6);
    source.AddTrigger(99, 5, 6);
    const std::string text = WriteXml(source.set);
    EXPECT_EQ(CheckXml(text), "") << text;
    // Both -1 and 99 are written under this one name and with no payload, so XML keeps neither the
    // number nor the words 5 and 6.
    size_t first = text.find("<Data Type=\"UNKNOWN_ENUM_VALUE\"/>");
    ASSERT_NE(first, std::string::npos) << text;
    // Starting one character past the first match forces a second element, one for each trigger.
    EXPECT_NE(text.find("<Data Type=\"UNKNOWN_ENUM_VALUE\"/>", first + 1), std::string::npos) << text;
}

TEST(TimelineSetXml, TheKindAttributeEdges)
{
    struct Case
    {
        const char* name;
        std::string data;
        int32_t kind;
        uint32_t word0, word1; // the held payload is {0xAA, 0xBB}
    };
    // The accepted length ends between these two: 255 characters are looked up as a name, 256 are
    // treated as if there were no usable name.
    const std::string longName(256, 'A');
    const std::string longestName(255, 'A');
    // Two outcomes must be told apart. A readable name that matches no constant, even an empty
    // one, gives -1, while an attribute that is missing, too long or not 7-bit gives 0. Words
    // change only where the kind has a view with that field, so Sound replaces word 0 and leaves
    // 0xBB in word 1. The transfer index -3 is stored as its two's complement, 0xFFFFFFFD.
    const Case cases[] = {
        {"transfer", "<Data Type=\"Transfer\"><RefTriggerIndex>-3</RefTriggerIndex></Data>", 3, 0xFFFFFFFDu, 0xBB},
        {"sound", "<Data Type=\"Sound\"><FXNameHash>77</FXNameHash></Data>", 2, 77, 0xBB},
        {"art definition effect",
         "<Data Type=\"ArtDefVFX\"><FXNameHash>8</FXNameHash><CollectionNameHash>9</CollectionNameHash></Data>", 5, 8,
         9},
        {"case variant", "<Data Type=\"sound\"><FXNameHash>77</FXNameHash></Data>", -1, 0xAA, 0xBB},
        {"unknown keeps payload", "<Data Type=\"Unknown\"><FXNameHash>77</FXNameHash></Data>", 0, 0xAA, 0xBB},
        {"count keeps payload", "<Data Type=\"Count\"><FXNameHash>77</FXNameHash></Data>", 7, 0xAA, 0xBB},
        {"256 characters", "<Data Type=\"" + longName + "\"><FXNameHash>1</FXNameHash></Data>", 0, 0xAA, 0xBB},
        {"255 characters", "<Data Type=\"" + longestName + "\"/>", -1, 0xAA, 0xBB},
        {"not 7-bit", "<Data Type=\"Sou\xc3\xa9nd\"><FXNameHash>1</FXNameHash></Data>", 0, 0xAA, 0xBB},
        {"missing", "<Data><FXNameHash>1</FXNameHash></Data>", 0, 0xAA, 0xBB},
        {"empty", "<Data Type=\"\"/>", -1, 0xAA, 0xBB},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        OwnedSet owned;
        // The trigger starts as a valid kind with known words, so the checks can tell a value that
        // was read from one that was left alone.
        owned.AddTrigger(TimelineSet::Light, 0xAA, 0xBB);
        // The result is not checked, as the table is only about what the trigger holds afterwards.
        ReadXml(owned, OneTriggerDocument(c.data));
        ASSERT_EQ(owned.set.Triggers.Size(), 1u);
        const Trigger& trigger = owned.set.Triggers[0];
        EXPECT_EQ(trigger.Type, c.kind);
        EXPECT_EQ(trigger.Data[0], c.word0);
        EXPECT_EQ(trigger.Data[1], c.word1);
        EXPECT_EQ(trigger.AttachmentPointNameHash, 4u);
    }
}

TEST(TimelineSetXml, FewerTimelinesShrinkTheVectorAndReleaseTheirStrings)
{
    OwnedSet owned;
    FillEveryKind(owned);
    // This makes three timelines where the document has one, so the first is overwritten and the
    // other two are removed along with their strings.
    owned.AddTimeline("A third name long enough for the heap", 0, 0);
    const char* text = "<TimelineSet><Triggers/><Timelines><Element><TimelineID>Only</TimelineID>"
                       "<TriggerStart>0</TriggerStart><TriggerCount>0</TriggerCount><Duration>1</Duration>"
                       "</Element></Timelines><Name/></TimelineSet>";
    ASSERT_TRUE(ReadXml(owned, text));
    EXPECT_EQ(owned.set.Triggers.Size(), 0u);
    ASSERT_EQ(owned.set.Timelines.Size(), 1u);
    EXPECT_STREQ(owned.set.Timelines[0].TimelineID.c_str(), "Only");
    // The leak checker sees the removed timelines' strings if they were kept.
}

TEST(TimelineSetXml, RunsPastTheTriggersAreRefusedAndEmptied)
{
    // The document has one trigger, so a run may end at 1 at most. The first two end at 2. The
    // third wraps to 1 when added in 32 bits and would pass a check that simply compared start +
    // count with the size.
    const char* runs[][2] = {{"0", "2"}, {"1", "1"}, {"4294967295", "2"}};
    for (const auto& run : runs)
    {
        SCOPED_TRACE(std::string(run[0]) + "+" + run[1]);
        const std::string text =
            std::string("<TimelineSet><Triggers><Element/></Triggers><Timelines><Element><TimelineID>T</TimelineID>"
                        "<TriggerStart>") +
            run[0] + "</TriggerStart><TriggerCount>" + run[1] +
            "</TriggerCount><Duration>1</Duration></Element></Timelines><Name/></TimelineSet>";
        OwnedSet owned;
        EXPECT_FALSE(ReadXml(owned, text));
        // The timeline itself stays in the vector; only its count is cleared, so code walking its
        // run visits no trigger.
        ASSERT_EQ(owned.set.Timelines.Size(), 1u);
        EXPECT_EQ(owned.set.Timelines[0].TriggerCount, 0u);
    }
    // A run that ends exactly at the last trigger is accepted. The identifier is left out of this
    // document and so stays the shared empty string.
    OwnedSet fits;
    EXPECT_TRUE(ReadXml(fits, "<TimelineSet><Triggers><Element/></Triggers><Timelines><Element>"
                              "<TriggerStart>0</TriggerStart><TriggerCount>1</TriggerCount></Element>"
                              "</Timelines><Name/></TimelineSet>"));
    EXPECT_EQ(fits.set.Timelines[0].TriggerCount, 1u);
    EXPECT_TRUE(fits.set.Timelines[0].TimelineID.IsSharedEmpty());
}

TEST(TimelineSetXml, HostileDocumentsReadInBoundedTime)
{
    std::string many = "<TimelineSet><Triggers>";
    for (int i = 0; i < 100000; ++i)
        many += "<Element/>";
    many += "</Triggers><Timelines/><Name>\xff\xfe</Name></TimelineSet>";
    OwnedSet owned;
    EXPECT_TRUE(ReadXml(owned, many));
    EXPECT_EQ(owned.set.Triggers.Size(), 100000u);
    // An element without fields gets default values, and for the bone index that is UINT32_MAX,
    // not 0.
    EXPECT_EQ(owned.set.Triggers[99999].SpecialBoneIndex, UINT32_MAX);
    EXPECT_TRUE(owned.set.Name.IsSharedEmpty()); // not 7-bit: kept as it was

    // Two-element arrays keep two words whatever follows.
    OwnedSet raw;
    // The document below offers four values for two words. AddTrigger gave this trigger the hash
    // 0xC0DE0001, and finding it unchanged shows that 7 and 8 did not spill into that field.
    raw.AddTrigger(0, 1, 2);
    DDTTest::ParsedGraph parsed("<DataValues><A>5</A><B>6</B><C>7</C><D>8</D></DataValues>");
    ASSERT_TRUE(parsed.ok);
    XMLSerialization::ReadObject(raw.set.Triggers[0].Data.DataValues, Serialization::GetTypeInfo<uint32_t[2]>(),
                                 parsed.root, nullptr);
    EXPECT_EQ(raw.set.Triggers[0].Data[0], 5u);
    EXPECT_EQ(raw.set.Triggers[0].Data[1], 6u);
    EXPECT_EQ(raw.set.Triggers[0].AttachmentPointNameHash, 0xC0DE0001u);
}

// ---- packages ----

struct Loaded
{
    // Assembles a package from the set in memory and loads it again. The result is null when the
    // loader refuses the package, and GetLastLoadError then tells why.
    const TimelineSet* From(const OwnedSet& owned)
    {
        return static_cast<const TimelineSet*>(graph.From(DDTTest::Assemble(&owned.set, SetType()), SetType()));
    }
    DDTTest::LoadedGraph graph;
};

TEST(TimelineSetPackage, EveryKindKeepsItsRawPayload)
{
    OwnedSet source;
    FillEveryKind(source);
    // An undeclared kind survives a package as its plain number, whereas XML replaces it with a
    // placeholder name.
    source.AddTrigger(-1, 0xFFFFFFFFu, 0x12345678u);
    ASSERT_TRUE(source.set.Triggers.Reserve(40, true)); // capacity above the size
    Loaded loaded;
    const TimelineSet* set = loaded.From(source);
    ASSERT_NE(set, nullptr) << Serialization::GetLastLoadError();
    ASSERT_EQ(set->Triggers.Size(), 9u);
    // Only the nine elements in use are stored, so the loaded capacity equals the size and the
    // spare room of 40 is gone.
    EXPECT_EQ(set->Triggers.Capacity(), 9u);
    for (uint32_t i = 0; i < 9; ++i)
    {
        SCOPED_TRACE(i);
        // Comparing whole triggers also covers the words of kinds 0 and 7, which XML drops.
        EXPECT_EQ(std::memcmp(&set->Triggers[i], &source.set.Triggers[i], sizeof(Trigger)), 0);
    }
    EXPECT_STREQ(set->Name.c_str(), "Attack");
    ASSERT_EQ(set->Timelines.Size(), 2u);
    EXPECT_STREQ(set->Timelines[0].TimelineID.c_str(), "Swing");
    EXPECT_EQ(set->Timelines[1].TriggerStart, 5u);
    EXPECT_EQ(set->Timelines[1].TriggerCount, 3u);
}

TEST(TimelineSetPackage, EmptyVectorsAndIdentifiers)
{
    OwnedSet empty;
    Loaded loadedEmpty;
    const TimelineSet* set = loadedEmpty.From(empty);
    ASSERT_NE(set, nullptr) << Serialization::GetLastLoadError();
    // An empty vector loads with a null data pointer, not with a pointer to an empty block.
    EXPECT_EQ(set->Triggers.Data(), nullptr);
    EXPECT_EQ(set->Triggers.Capacity(), 0u);
    EXPECT_EQ(set->Timelines.Data(), nullptr);
    EXPECT_EQ(set->Timelines.Size(), 0u);
    EXPECT_TRUE(set->Name.IsSharedEmpty());

    OwnedSet unnamed;
    unnamed.AddTrigger(TimelineSet::Sound, 1, 0);
    // The run 0 + 1 fits the single trigger, so the missing identifier is the only unusual thing
    // in this set.
    unnamed.AddTimeline(nullptr, 0, 1);
    Loaded loaded;
    set = loaded.From(unnamed);
    ASSERT_NE(set, nullptr) << Serialization::GetLastLoadError();
    ASSERT_EQ(set->Timelines.Size(), 1u);
    EXPECT_TRUE(set->Timelines[0].TimelineID.IsSharedEmpty());
    EXPECT_EQ(set->Timelines[0].TriggerCount, 1u);
}

TEST(TimelineSetPackage, RunsPastTheTriggersFailTheLoad)
{
    // With two triggers, the first two runs end at 3, and the last wraps to 1 in 32 bits. A
    // package is refused as a whole here, while the XML reader keeps the timeline and clears its
    // count.
    const uint32_t runs[][2] = {{0, 3}, {2, 1}, {UINT32_MAX, 2}};
    for (const auto& run : runs)
    {
        SCOPED_TRACE(run[0]);
        OwnedSet source;
        source.AddTrigger(1, 1, 0);
        source.AddTrigger(2, 2, 0);
        source.AddTimeline("Bad", run[0], run[1]);
        Loaded loaded;
        EXPECT_EQ(loaded.From(source), nullptr);
        // The reason is checked too, so a load that fails for some other cause does not pass the
        // test.
        EXPECT_NE(std::string(Serialization::GetLastLoadError()).find("runs past"), std::string::npos)
            << Serialization::GetLastLoadError();
    }
}

size_t FindBytes(const DDTTest::Bytes& bytes, const void* what, size_t size)
{
    // The bound keeps each comparison inside the buffer and skips the loop when the buffer is
    // shorter than the pattern. The first match wins, so a marker has to be distinctive.
    for (size_t i = 0; i + size <= bytes.size(); ++i)
        if (std::memcmp(bytes.data() + i, what, size) == 0)
            return i;
    return std::string::npos;
}

void PutWord(DDTTest::Bytes& bytes, size_t at, uint32_t word)
{
    // The word is copied bytewise because an offset into the buffer need not be aligned. The
    // caller has to keep at + 4 within the buffer.
    std::memcpy(bytes.data() + at, &word, 4);
}

TEST(TimelineSetPackage, LyingStringsVectorsAndTruncationsNeverCrash)
{
    OwnedSet source;
    source.set.Name.Assign("SetNameMarker");
    source.AddTrigger(1, 0x5EEDF00Du, 0);
    source.AddTimeline("TimelineMarker", 0, 1);
    const DDTTest::Bytes clean = DDTTest::Assemble(&source.set, SetType());
    const size_t name = FindBytes(clean, "SetNameMarker", 13);
    // These are the bytes of the trigger's word 0x5EEDF00D in little-endian order, as the package
    // stores them.
    const size_t trigger = FindBytes(clean, "\x0d\xf0\xed\x5e", 4);
    ASSERT_NE(name, std::string::npos);
    ASSERT_NE(trigger, std::string::npos);
    {
        // The unpatched set has to load first; otherwise the refusals further down would prove
        // nothing about the damage.
        Loaded loaded;
        ASSERT_NE(loaded.From(source), nullptr) << Serialization::GetLastLoadError();
    }
    // The string's header words lie just before its characters.
    struct Patch
    {
        const char* what;
        size_t at;
        uint32_t word;
    };
    // The capacity lies 8 bytes before the characters and the length 4 bytes before them. Each
    // patch damages one of the two in a fresh copy, so the other still holds its true value.
    const Patch patches[] = {
        {"capacity 2^32 - 1", name - 8, UINT32_MAX},
        {"length past the block", name - 4, 4096},
        {"length 2^32 - 1", name - 4, UINT32_MAX},
    };
    for (const Patch& patch : patches)
    {
        SCOPED_TRACE(patch.what);
        DDTTest::Bytes bytes = clean;
        PutWord(bytes, patch.at, patch.word);
        DDTTest::LoadedGraph graph;
        const auto* set = static_cast<const TimelineSet*>(graph.From(bytes, SetType()));
        if (set != nullptr)
        {
            // Either refused to the empty string or kept with a capacity that fits.
            const String::BasicHeader* header = reinterpret_cast<const String::BasicHeader*>(set->Name.c_str()) - 1;
            // The name has 13 characters and a terminator, so an intact header holds length 13 and
            // capacity 14. A null set is also fine, as the loader may refuse the whole package.
            EXPECT_TRUE(set->Name.IsSharedEmpty() || (header->capacity == header->length + 1 && header->length == 13));
        }
    }
    // The vector counts sit in the set's own record: find them by the trigger count 1 that
    // follows an 8-byte block reference and a capacity of 1.
    bool patched = false;
    // The window is 24 bytes: the reference at 0, the capacity at 8 and the count at 16. Both
    // vectors hold one element, so more than one place can match, and each match is patched in its
    // own copy.
    for (size_t at = 0; at + 24 <= clean.size(); at += 4)
    {
        uint32_t capacity = 0, count = 0;
        std::memcpy(&capacity, clean.data() + at + 8, 4);
        std::memcpy(&count, clean.data() + at + 16, 4);
        if (capacity != 1 || count != 1)
            continue;
        patched = true;
        DDTTest::Bytes bytes = clean;
        PutWord(bytes, at + 16, 0x80000000u);
        DDTTest::LoadedGraph graph;
        const auto* set = static_cast<const TimelineSet*>(graph.From(bytes, SetType()));
        if (set != nullptr)
        {
            // One trigger and one timeline make 2, so a loaded set must not claim more. The sum is
            // taken in 64 bits, where two huge sizes cannot wrap to a small one.
            EXPECT_LE(uint64_t(set->Triggers.Size()) + set->Timelines.Size(), 2u);
        }
    }
    EXPECT_TRUE(patched) << "no vector record found in the fixture";
    // Tries lengths from the empty package up to just short of the full one in steps of 8; every
    // such prefix has to be refused.
    for (size_t size = 0; size < clean.size(); size += 8)
    {
        SCOPED_TRACE(size);
        // The prefix is copied into a buffer of its own, so a read past the cut does not quietly
        // find the remaining bytes of `clean`.
        DDTTest::Bytes cut(clean.begin(), clean.begin() + long(size));
        DDTTest::LoadedGraph graph;
        EXPECT_EQ(graph.From(cut, SetType()), nullptr);
    }
}
} // namespace

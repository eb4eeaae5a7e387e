/*
 * Builds the three server replies byte by byte, independently of the record structs that the
 * handlers use. Texts go into a string block, and records refer to them by byte offset; items and
 * challenges refer to a run of records by first index and count; records refer to inline bytes in
 * the metadata table by offset and size. The finished pieces are captured in a list of named
 * adders, which is replayed into a fresh container for each message.
 */
#pragma once
// Reply containers as the server sends them, built from their parts, so a test can leave one
// variable out or store it with the wrong kind.
#include "OmbrelLive/Client/ReceivedMessage.h"
#include "OmbrelLive/Core/Variables.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ReplyFixtures
{
// One serialized record as plain bytes. A byte array has no padding and no alignment needs, so
// sizeof equals N, and that is the element size a list of them carries.
template <size_t N> struct Wire
{
    uint8_t bytes[N];
};

// Writes the low `width` bytes of the value, lowest first, whatever the host's byte order: 0x0102
// with width 4 becomes 02 01 00 00. The width must not exceed 8, and the caller ensures that the
// bytes fit.
inline void Put(uint8_t* at, uint64_t value, size_t width)
{
    for (size_t i = 0; i < width; ++i)
        at[i] = uint8_t(value >> (8 * i));
}

// The string table: a 4-byte head, then NUL-terminated texts.
struct StringBlock
{
    std::vector<uint8_t> bytes = std::vector<uint8_t>(4, 0);
    // Appends a text and returns the offset of its first character. The head makes the first
    // offset 4, so 0 is never handed out. "Vlq6Daily" lands at 4 and takes 10 bytes with its NUL,
    // which puts the next text at 14. Equal texts are stored again, not shared.
    uint32_t Add(const std::string& text)
    {
        const auto at = uint32_t(bytes.size());
        bytes.insert(bytes.end(), text.begin(), text.end());
        bytes.push_back(0);
        return at;
    }
};

// A key/value record: six 32-bit fields at offsets 0, 4, 8, 12, 16 and 20. The key is a string
// table offset; the last two fields select bytes of the metadata table.
inline Wire<24> KV(uint32_t key, uint32_t size, uint32_t created, uint32_t updated, uint32_t inlineOffset,
                   uint32_t inlineSize)
{
    Wire<24> wire{};
    const uint32_t fields[] = {key, size, created, updated, inlineOffset, inlineSize};
    for (size_t i = 0; i < 6; ++i)
        Put(wire.bytes + 4 * i, fields[i], 4);
    return wire;
}

// An item: its name's string table offset, then the index of its first record in KVData and the
// number of records. Neither is checked here, so a fixture can claim records that do not exist.
inline Wire<12> Item(uint32_t name, uint32_t first, uint32_t count)
{
    Wire<12> wire{};
    Put(wire.bytes, name, 4);
    Put(wire.bytes + 4, first, 4);
    Put(wire.bytes + 8, count, 4);
    return wire;
}

// A challenge of 32 bytes. The 64-bit value sits at offset 4, which is not a multiple of 8, so
// this layout has no gap where an ordinary struct would usually have one.
inline Wire<32> Challenge(uint32_t name, uint64_t value64, uint32_t a, uint32_t b, uint32_t c, uint32_t first,
                          uint32_t count)
{
    Wire<32> wire{};
    Put(wire.bytes, name, 4);
    Put(wire.bytes + 4, value64, 8);
    Put(wire.bytes + 12, a, 4);
    Put(wire.bytes + 16, b, 4);
    Put(wire.bytes + 20, c, 4);
    Put(wire.bytes + 24, first, 4);
    Put(wire.bytes + 28, count, 4);
    return wire;
}

using Change = std::function<void(OmbrelLive::Variables&)>;

// Adds every part but `skip`, then applies `change` (a name added again replaces the part).
struct Parts
{
    // Replayed in this order. The name in each pair is what `skip` is compared with; the function
    // repeats it as the variable's name, and the two must stay equal or skipping would remove the
    // wrong part.
    std::vector<std::pair<std::string, std::function<void(OmbrelLive::Variables&)>>> adders;
    // Creates a new container on each call, so a change made for one case cannot leak into the
    // next. An empty `skip` matches no part and leaves the reply complete.
    std::shared_ptr<OmbrelLive::Variables> Build(const std::string& skip = "", const Change& change = {}) const
    {
        auto vars = std::make_shared<OmbrelLive::Variables>();
        for (const auto& [name, add] : adders)
            if (name != skip)
                add(*vars);
        // A default-constructed std::function tests false, and calling it would throw.
        if (change)
            change(*vars);
        return vars;
    }
    // Wraps the built container as a received message, with the same two ways to alter it.
    OmbrelLive::ReceivedMessage Message(const std::string& skip = "", const Change& change = {}) const
    {
        return OmbrelLive::ReceivedMessage{Build(skip, change)};
    }
};

// Metadata: a pad byte, then "abcde".
inline std::vector<uint8_t> Metadata()
{
    // The pad byte moves the text to offset 1, since an inline offset of 0 stands for no inline
    // data. Offset 1 with size 3 is "abc", offset 4 with size 2 is "de".
    return {0xEE, 'a', 'b', 'c', 'd', 'e'};
}

// Two items: "Sword" with records 0 and 1, "Shield" with 2 .. 6 of which only 2 exists.
inline Parts ItemReply()
{
    StringBlock strings;
    const uint32_t app = strings.Add("Vlq6Daily");
    const uint32_t sword = strings.Add("Sword");
    const uint32_t shield = strings.Add("Shield");
    // A braced list is evaluated left to right, so the texts are added in the order written.
    const std::vector<Wire<24>> records = {KV(strings.Add("blade"), 100, 11, 12, 1, 3),
                                           KV(strings.Add("hilt"), 200, 21, 22, 0, 2),
                                           KV(strings.Add("boss"), 300, 31, 32, 4, 2)};
    const std::vector<Wire<12>> items = {Item(sword, 0, 2), Item(shield, 2, 5)};
    Parts parts;
    // The lambdas copy what they capture, so Parts outlives these locals. It also means that every
    // text must be in the string block before this point; one added later would be missing from
    // the copy.
    parts.adders = {
        {"StringTable", [=](OmbrelLive::Variables& v) { v.AddBinary("StringTable", strings.bytes); }},
        {"AppNameID", [=](OmbrelLive::Variables& v) { v.AddData("AppNameID", app); }},
        {"Items", [=](OmbrelLive::Variables& v) { v.AddList("Items", items); }},
        {"MetadataTable", [=](OmbrelLive::Variables& v) { v.AddList("MetadataTable", Metadata()); }},
        {"KVData", [=](OmbrelLive::Variables& v) { v.AddList("KVData", records); }},
    };
    return parts;
}

// Two challenges: "Daily" with records 0 and 1, "Weekly" with record 2.
inline Parts ChallengeReply()
{
    StringBlock strings;
    const uint32_t app = strings.Add("Vlq6Challenges");
    const uint32_t daily = strings.Add("Daily");
    const uint32_t weekly = strings.Add("Weekly");
    // Inline data by record: "score" has "ab", "seed" has none, "turns" has "cde".
    const std::vector<Wire<24>> records = {KV(strings.Add("score"), 4, 1, 2, 1, 2),
                                           KV(strings.Add("seed"), 8, 3, 4, 0, 0),
                                           KV(strings.Add("turns"), 16, 5, 6, 3, 3)};
    // The last two arguments are first record and count: 0 and 2 for Daily, 2 and 1 for Weekly,
    // which together use the three records once.
    const std::vector<Wire<32>> challenges = {Challenge(daily, 0x1122334455667788ull, 7, 8, 9, 0, 2),
                                              Challenge(weekly, 42, 1, 2, 3, 2, 1)};
    Parts parts;
    parts.adders = {
        {"StringTable", [=](OmbrelLive::Variables& v) { v.AddBinary("StringTable", strings.bytes); }},
        {"MetadataTable", [=](OmbrelLive::Variables& v) { v.AddList("MetadataTable", Metadata()); }},
        {"RequestID", [=](OmbrelLive::Variables& v) { v.AddData("RequestID", uint32_t(1234)); }},
        {"AppNameID", [=](OmbrelLive::Variables& v) { v.AddData("AppNameID", app); }},
        {"ChallengeItems", [=](OmbrelLive::Variables& v) { v.AddList("ChallengeItems", challenges); }},
        {"KVData", [=](OmbrelLive::Variables& v) { v.AddList("KVData", records); }},
    };
    return parts;
}

// The variables of the data-to-validate reply, in the order the handler reads them.
inline const std::vector<std::string>& ValidateNames()
{
    // Static, so references and c_str() pointers taken from these names stay valid after the call.
    static const std::vector<std::string> names = {
        "AppName",       "ChallengeKeyName",  "KeyName",         "KeySize",       "KeyCreatedDate",
        "KeyLastUpdate", "KeyMetadataOffset", "KeyMetadataSize", "MetadataTable", "ValidateID",
        "PostDate",      "ResultType",        "RequestID",       "KVData",        "StringTable"};
    return names;
}

// Unlike the other two replies, this one carries its names as string variables; the string table
// serves only the record keys. The parameters place the key's inline data, and the defaults select
// "abcd".
inline Parts ValidateReply(uint32_t keyOffset = 1, uint32_t keySize = 4)
{
    StringBlock strings;
    // "first" has the inline bytes "bc". "second" has size 1 but offset 0, so it has none.
    const std::vector<Wire<24>> records = {KV(strings.Add("first"), 5, 6, 7, 2, 2),
                                           KV(strings.Add("second"), 8, 9, 10, 0, 1)};
    Parts parts;
    using V = OmbrelLive::Variables;
    // The integer widths matter: ResultType is stored as one byte and ValidateID as eight, and a
    // reader that expects another width would see a type mismatch.
    parts.adders = {
        {"AppName", [](V& v) { v.AddString("AppName", "Vlq6"); }},
        {"ChallengeKeyName", [](V& v) { v.AddString("ChallengeKeyName", "Daily"); }},
        {"KeyName", [](V& v) { v.AddString("KeyName", "proof"); }},
        {"KeySize", [](V& v) { v.AddData("KeySize", uint32_t(77)); }},
        {"KeyCreatedDate", [](V& v) { v.AddData("KeyCreatedDate", uint32_t(1000)); }},
        {"KeyLastUpdate", [](V& v) { v.AddData("KeyLastUpdate", uint32_t(2000)); }},
        {"KeyMetadataOffset", [=](V& v) { v.AddData("KeyMetadataOffset", keyOffset); }},
        {"KeyMetadataSize", [=](V& v) { v.AddData("KeyMetadataSize", keySize); }},
        {"MetadataTable", [](V& v) { v.AddList("MetadataTable", Metadata()); }},
        {"ValidateID", [](V& v) { v.AddData("ValidateID", uint64_t(0xABCDEF0123456789ull)); }},
        {"PostDate", [](V& v) { v.AddData("PostDate", uint32_t(3000)); }},
        {"ResultType", [](V& v) { v.AddData("ResultType", uint8_t(0)); }},
        {"RequestID", [](V& v) { v.AddData("RequestID", uint32_t(55)); }},
        {"KVData", [=](V& v) { v.AddList("KVData", records); }},
        {"StringTable", [=](V& v) { v.AddBinary("StringTable", strings.bytes); }},
    };
    return parts;
}

// Turns inline bytes into a string, so that they compare with a literal and print readably on
// failure.
inline std::string Text(const std::vector<uint8_t>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}
} // namespace ReplyFixtures

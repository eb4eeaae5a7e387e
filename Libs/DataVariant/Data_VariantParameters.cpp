/*
 * Keeps named sets of parameters, each a typed map, and fills them from text, from setters or from
 * a binary stream. Parse cuts the text into items with the nested Parser, which types each value
 * and builds maps for braces; Apply then stores or merges each item into the set. Items without a
 * name collect in a vector under kUnnamedArrayKey, in a set as well as in a nested map. The value
 * that holds a set's map is created and released through the default manager, while the map itself
 * works with the manager chosen in SetManager.
 */
#include "DataVariant/Data_VariantParameters.h"

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "DataVariant/Data_TypedVariantManager.h"
#include "DataVariant/Data_TypedVariantMap.h"
#include "DataVariant/Data_TypedVariantVector.h"
#include "DataVariant/Data_TypedVariantVectorMap.h"
#include "DataVariant/Data_VariantAccess.h"
#include "DataVariant/Data_VariantInternal.h"
#include "Platform/CString.h"
#include "Platform/TextBuffer.h"
#include "Serialization/Streams/InputStream.h"
#include "Serialization/Streams/OutputStream.h"

namespace Data
{
namespace
{
bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}
bool IsSeparator(char c)
{
    return c == ',' || c == ';';
}

const char* SkipBlanks(const char* p, const char* end)
{
    while (p < end && IsBlank(*p))
        ++p;
    return p;
}

TypedVariantVector* UnnamedArrayOf(TypedVariant* entry)
{
    return entry ? entry->AsTypedVariantVector() : nullptr;
}

// The map's unnamed-array vector, created (owned, with the map's manager) when missing.
TypedVariantVector& GetOrCreateUnnamedArray(TypedVariantMap& map)
{
    if (TypedVariantVector* vector = UnnamedArrayOf(map.Find(kUnnamedArrayKey)))
        return *vector;
    auto* vector = new TypedVariantVector(map.GetManager());
    map.SetVector(kUnnamedArrayKey, vector);
    return *vector;
}

// Scalar typing of a trimmed text: empty is Bool true; digits with an optional leading sign
// and at most one '.' are Int32 or Float; true/false in any case is Bool; else a string.
void TypeScalar(const char* text, TypedVariant& value)
{
    const size_t length = std::strlen(text);
    if (length == 0)
    {
        value.m_eType = dvt_Bool;
        value.m_Value.m_Payload.m_aBytes[0] = 1;
        return;
    }
    // "+5" is numeric and gives Int32 5, and "1.5" gives Float. "1.2.3" fails on its second dot
    // and "1e5" on the letter, so both end up as strings.
    bool numeric = true;
    int dots = 0;
    for (size_t i = 0; i < length && numeric; ++i)
    {
        const char c = text[i];
        if (c >= '0' && c <= '9')
            continue;
        if (c == '.' && ++dots == 1)
            continue;
        if (i == 0 && (c == '+' || c == '-'))
            continue;
        numeric = false;
    }
    if (numeric)
    {
        if (dots)
        {
            value.m_eType = dvt_Float;
            value.m_Value.m_Payload.m_fValue = float(Platform::strtod(text, nullptr));
        }
        else
        {
            // As a 32-bit long would: out-of-range values clamp to the int32 range.
            long number = Platform::strtol(text, nullptr, 10);
            // These limits matter where long has 64 bits: "3000000000" is stored as 2147483647.
            if (number > INT32_MAX)
                number = INT32_MAX;
            if (number < INT32_MIN)
                number = INT32_MIN;
            value.m_eType = dvt_Int32;
            value.m_Value.m_Payload.m_iValue = int32_t(number);
        }
        return;
    }
    if (Platform::_stricmp(text, "true") == 0 || Platform::_stricmp(text, "false") == 0)
    {
        value.m_eType = dvt_Bool;
        value.m_Value.m_Payload.m_aBytes[0] = (text[0] == 't' || text[0] == 'T') ? 1 : 0;
        return;
    }
    value.m_eType = dvt_char8;
    DataVariant::SetOwnedString(value.m_Value, text);
}
} // namespace

// Recursive-descent reader of the parameter text; braces nest at most kMaxVariantNesting deep.
struct VariantParameters::Parser
{
    VariantParameters& m_Owner;

    struct Item
    {
        bool m_bHasName = false;
        std::string m_Name;
        TypedVariant m_Value;
    };

    // Parses one item starting at p (blanks skipped); returns where the next item starts.
    const char* ParseItem(const char* p, const char* end, Item& item, uint32_t depth)
    {
        p = SkipBlanks(p, end);
        const char* valueStart = p;
        // An item that opens with a brace has no name. Without this test the first '=' inside
        // "{a=1}" would be taken for the item's own.
        if (p < end && *p != '{')
        {
            const char* q = p;
            // The scan stops at the first separator or '=', so in "a,b=2" the first item is the
            // unnamed "a". The value is later cut at separators only, so "x=a=b" names x and gives
            // it the text "a=b".
            while (q < end && !IsSeparator(*q) && *q != '=')
                ++q;
            // A name only when '=' comes before the separator or the end of the range.
            if (q < end && *q == '=')
            {
                item.m_bHasName = true;
                item.m_Name.assign(p, size_t(q - p));
                Platform::Trim(item.m_Name.data());
                // Trim works on the characters in place and cannot change the std::string's size,
                // so the length is set again from the terminator.
                item.m_Name.resize(std::strlen(item.m_Name.c_str()));
                valueStart = q + 1;
            }
        }
        const char* v = SkipBlanks(valueStart, end);
        if (v < end && *v == '{')
        {
            // Looks for the brace that closes this one, counting nested pairs: in "{a={b=1}}" the
            // first '}' only brings the level from 2 back to 1. If the closing brace is missing,
            // the rest of the range is taken as the content.
            const char* close = v + 1;
            for (int level = 1; close < end; ++close)
            {
                if (*close == '{')
                    ++level;
                else if (*close == '}' && --level == 0)
                    break;
            }
            // Top-level items have depth 0, so braces are parsed down to depth 63. A deeper one is
            // skipped whole and its item stays None, which ParseBraced drops; parsing goes on
            // after its closing brace.
            if (depth + 1 < kMaxVariantNesting)
                ParseBraced(v + 1, close, item.m_Value, depth + 1);
            p = close < end ? close + 1 : end;
            // A separator that follows a braced value ends the item.
            p = SkipBlanks(p, end);
            if (p < end && IsSeparator(*p))
                ++p;
            return p;
        }
        const char* stop = v;
        while (stop < end && !IsSeparator(*stop))
            ++stop;
        String::Buffer<1024, 0> text;
        // At most 1023 characters are kept, leaving room for the terminator. The rest of a longer
        // value is dropped, and since stop lies behind the whole value, the next item still starts
        // in the right place.
        text.AssignN(v, uint32_t(stop - v < 1023 ? stop - v : 1023));
        Platform::Trim(text.Data());
        TypeScalar(text.c_str(), item.m_Value);
        // Stepping over the separator ends this item, so a trailing one adds nothing. Two in a row
        // enclose an empty item, which is typed as true: "a,,b" gives "a", true and "b".
        return stop < end ? stop + 1 : end;
    }

    // The items between braces, into a new owned map (None when no item has a value).
    void ParseBraced(const char* p, const char* end, TypedVariant& result, uint32_t depth)
    {
        TypedVariantMap* map = nullptr;
        while (p < end)
        {
            p = SkipBlanks(p, end);
            if (p >= end)
                break;
            Item item;
            p = ParseItem(p, end, item, depth);
            p = SkipBlanks(p, end);
            // An item is None here when its braces were empty or nested too deep.
            if (item.m_Value.IsNone())
                continue;
            // The map is made only for the first item with a value, so result stays None for "{}".
            if (!map)
            {
                TypedVariantManager::GetDefault()->CreateTypedVariantMap(result);
                map = result.AsTypedVariantMap();
            }
            // Names inside braces are registered with the owner's manager, as Apply does for
            // top-level names, although the map comes from the default one.
            if (item.m_bHasName)
                map->Set(m_Owner.m_pManager->RegisterKey(item.m_Name.c_str()), item.m_Value);
            else
                GetOrCreateUnnamedArray(*map).Append(item.m_Value);
        }
    }
};

VariantParameters::VariantParameters() : m_pManager(TypedVariantManager::GetDefault())
{
}

VariantParameters::~VariantParameters()
{
    Clear();
}

void VariantParameters::SetManager(TypedVariantManager* manager)
{
    // Only sets created from now on get the new manager; the maps of existing sets keep theirs.
    m_pManager = manager ? manager : TypedVariantManager::GetDefault();
}

VariantParameters::Set* VariantParameters::FindSet(const char* name)
{
    if (!name)
        return nullptr;
    for (Set& set : m_Sets)
        if (Platform::strcmp(set.m_Name.c_str(), name) == 0)
            return &set;
    return nullptr;
}

VariantParameters::Set* VariantParameters::CreateSet(const char* name)
{
    Set& set = m_Sets.emplace_back();
    set.m_Name.Assign(name);
    TypedVariantManager::GetDefault()->CreateTypedVariantMap(set.m_Value);
    // From here on the map's keys go through m_pManager, but the value around it still belongs to
    // the default manager, which ReleaseSet therefore uses.
    set.m_Value.AsTypedVariantMap()->SetManager(m_pManager);
    return &set;
}

VariantParameters::Set* VariantParameters::GetOrCreateSet(const char* name)
{
    if (Set* set = FindSet(name))
        return set;
    return CreateSet(name ? name : "");
}

TypedVariantMap* VariantParameters::GetSetMap(Set* set)
{
    return set ? set->m_Value.AsTypedVariantMap() : nullptr;
}

void VariantParameters::ReleaseSet(Set& set)
{
    set.m_Value.Release(TypedVariantManager::GetDefault());
}

void VariantParameters::ClearSet(const char* name)
{
    // The set itself stays, with an empty map. An unknown name changes nothing.
    if (TypedVariantMap* map = GetSetMap(FindSet(name)))
        map->Clear();
}

void VariantParameters::RemoveSet(const char* name)
{
    for (auto position = m_Sets.begin(); position != m_Sets.end(); ++position)
    {
        if (!name || Platform::strcmp(position->m_Name.c_str(), name) != 0)
            continue;
        if (TypedVariantMap* map = GetSetMap(&*position))
            map->Clear();
        ReleaseSet(*position);
        m_Sets.erase(position);
        // The loop must end here, because erasing the set invalidates the iterator. Only the first
        // set with the name is removed.
        return;
    }
}

void VariantParameters::Clear()
{
    for (Set& set : m_Sets)
        ReleaseSet(set);
    m_Sets.clear();
}

const TypedVariant* VariantParameters::GetValue(const char* setName, const char* keyName)
{
    TypedVariantMap* map = GetSetMap(FindSet(setName));
    if (!map || !keyName)
        return nullptr;
    // Looking up a value creates no set, and the key is hashed rather than registered, unlike in
    // the setters below.
    return map->Find(map->GetManager()->HashKeyName(keyName));
}

TypedVariant* VariantParameters::SetString(const char* setName, const char* keyName, const char* value)
{
    // This setter and the three after it create a missing set first. The key comes from the map's
    // own manager, which can differ from m_pManager if SetManager was called after the set was
    // made.
    TypedVariantMap* map = GetSetMap(GetOrCreateSet(setName));
    return map ? map->SetString(map->GetManager()->RegisterKey(keyName), value) : nullptr;
}

TypedVariant* VariantParameters::SetInt(const char* setName, const char* keyName, int32_t value)
{
    TypedVariantMap* map = GetSetMap(GetOrCreateSet(setName));
    return map ? map->SetInt(map->GetManager()->RegisterKey(keyName), value) : nullptr;
}

TypedVariant* VariantParameters::SetFloat(const char* setName, const char* keyName, float value)
{
    TypedVariantMap* map = GetSetMap(GetOrCreateSet(setName));
    return map ? map->SetFloat(map->GetManager()->RegisterKey(keyName), value) : nullptr;
}

TypedVariant* VariantParameters::SetBool(const char* setName, const char* keyName, bool value)
{
    TypedVariantMap* map = GetSetMap(GetOrCreateSet(setName));
    return map ? map->SetBool(map->GetManager()->RegisterKey(keyName), value) : nullptr;
}

TypedVariantMap* VariantParameters::AddChildMap(Set* set, uint32_t key)
{
    TypedVariantMap* parent = GetSetMap(set);
    if (!parent)
        return nullptr;
    // The child shares its parent's manager, so keys made for one are valid in the other. It is
    // returned empty for the caller to fill while it already sits in the parent.
    auto* child = new TypedVariantMap(parent->GetManager());
    parent->SetMap(key, child);
    return child;
}

TypedVariantMap* VariantParameters::AddChildMap(Set* set, const char* keyName)
{
    TypedVariantMap* parent = GetSetMap(set);
    if (!parent)
        return nullptr;
    // The key is only hashed here; its name is not registered.
    return AddChildMap(set, parent->GetManager()->HashKeyName(keyName));
}

TypedVariantMap* VariantParameters::AppendToUnnamedArray(TypedVariantMap& map)
{
    TypedVariant value;
    map.GetManager()->CreateTypedVariantMap(value);
    // The pointer is fetched before the append, since value may be empty afterwards. The map is a
    // separate object, so moving the cell that refers to it leaves the pointer valid.
    TypedVariantMap* child = value.AsTypedVariantMap();
    GetOrCreateUnnamedArray(map).Append(value);
    return child;
}

TypedVariantVector* VariantParameters::FindUnnamedArray(const TypedVariant& value)
{
    if (TypedVariantMap* map = value.AsTypedVariantMap())
        return UnnamedArrayOf(map->Find(kUnnamedArrayKey));
    if (TypedVariantVectorMap* map = value.AsTypedVariantVectorMap())
        return UnnamedArrayOf(map->Find(kUnnamedArrayKey));
    return nullptr;
}

// Puts one value into a set, creating the set if needed. A None value returns before that, so
// "a={}" neither creates the set nor touches an existing "a". Unnamed values are appended to the
// set's unnamed array whatever merge says.
void VariantParameters::Apply(const char* setName, const char* name, TypedVariant& value, bool merge)
{
    if (value.IsNone())
        return;
    TypedVariantMap* map = GetSetMap(GetOrCreateSet(setName));
    if (!map)
    {
        value.Release(TypedVariantManager::GetDefault());
        return;
    }
    if (!name)
    {
        GetOrCreateUnnamedArray(*map).Append(value);
        return;
    }
    const uint32_t key = m_pManager->RegisterKey(name);
    TypedVariant* old = map->Find(key);
    // Merging needs a keyed container on both sides. A scalar or a vector replaces the old entry
    // even when merge is set.
    const bool newIsKeyed = value.AsTypedVariantMap() || value.AsTypedVariantVectorMap();
    if (merge && old && newIsKeyed)
    {
        // Unnamed arrays first: the new elements go to the end of the old vector.
        TypedVariantVector* oldArray = FindUnnamedArray(*old);
        TypedVariantVector* newArray = FindUnnamedArray(value);
        if (oldArray && newArray)
        {
            oldArray->TakeFrom(*newArray, true);
            // The array has been taken over, so its key leaves the new value before the merge
            // below, which would otherwise meet it again under the same key. With {1,2} stored and
            // {3} arriving, the old vector ends as 1, 2, 3.
            if (TypedVariantMap* newMap = value.AsTypedVariantMap())
                newMap->Remove(kUnnamedArrayKey);
            else
                value.AsTypedVariantVectorMap()->Remove(kUnnamedArrayKey);
        }
        if (TypedVariantMap* oldMap = old->AsTypedVariantMap())
        {
            if (TypedVariantMap* newMap = value.AsTypedVariantMap())
                oldMap->MergeFrom(*newMap, nullptr, true);
            else
                oldMap->MergeFrom(*value.AsTypedVariantVectorMap(), nullptr, true);
            // The entries have been handed on, but value still owns the container that held them.
            value.Release(TypedVariantManager::GetDefault());
            return;
        }
        // An old vector map takes the new entries by appending, where a plain map merges them.
        if (TypedVariantVectorMap* oldMap = old->AsTypedVariantVectorMap())
        {
            if (TypedVariantMap* newMap = value.AsTypedVariantMap())
                oldMap->AppendFrom(*newMap, nullptr, true);
            else
                oldMap->AppendFrom(*value.AsTypedVariantVectorMap(), nullptr, true);
            value.Release(TypedVariantManager::GetDefault());
            return;
        }
    }
    // Reached without merge, for a new key, or when either side is not keyed: "a=1" followed by
    // "a=2" leaves 2.
    map->Set(key, value);
}

// Reads items up to the end of the text. For "a=1, b={c=2, 7}, on=" the set gets Int32 1 under a,
// a map under b with c as 2 and an unnamed array holding 7, and true under on.
void VariantParameters::Parse(const char* setName, const char* text, bool merge)
{
    if (!text)
        return;
    const char* begin = text;
    const char* end = text + std::strlen(text);
    while (begin < end && *begin == ' ')
        ++begin;
    while (end > begin && end[-1] == ' ')
        --end;
    // One quote is dropped at each end, independently of the other. If the text is a single quote,
    // begin reaches end and the second test leaves the range empty.
    if (begin < end && *begin == '"')
        ++begin;
    if (end > begin && end[-1] == '"')
        --end;

    Parser parser{*this};
    const char* p = begin;
    while (p < end)
    {
        p = SkipBlanks(p, end);
        if (p >= end)
            break;
        Parser::Item item;
        p = parser.ParseItem(p, end, item, 0);
        Apply(setName, item.m_bHasName ? item.m_Name.c_str() : nullptr, item.m_Value, merge);
        // Frees whatever Apply left in the item; a value already moved or released is empty.
        item.m_Value.Release(TypedVariantManager::GetDefault());
    }
}

bool VariantParameters::Write(Serialization::OutputStream& stream) const
{
    // The stored form is the version, the number of sets and then, for each set, the name's
    // length, its bytes without a terminator and its map. A set without a map is written as a
    // single zero word.
    if (!stream.WriteU32(kBinaryVersion) || !stream.WriteU32(uint32_t(m_Sets.size())))
        return false;
    for (const Set& set : m_Sets)
    {
        const uint32_t length = set.m_Name.Length();
        if (!stream.WriteU32(length) || !stream.WriteBytes(set.m_Name.c_str(), length))
            return false;
        const TypedVariantMap* map = set.m_Value.AsTypedVariantMap();
        if (!(map ? map->Write(stream) : stream.WriteU32(0)))
            return false;
    }
    return true;
}

bool VariantParameters::Read(Serialization::InputStream& stream)
{
    // The old sets go before anything is read, so a failed read does not keep them.
    Clear();
    uint32_t header[2];
    // A set takes at least 8 bytes: the word for its name's length and one word for its map. A
    // count the stream cannot hold is refused before the loop.
    if (!stream.ReadExact(header, sizeof(header)) || header[0] != kBinaryVersion ||
        !Detail::CountFits(stream, header[1], 8))
        return false;
    std::vector<char> name;
    for (uint32_t i = 0; i < header[1]; ++i)
    {
        uint32_t length = 0;
        uint64_t left = 0;
        // The length is checked before memory is taken for the name. A stream that cannot tell
        // what is left is held to kMaxStoredNameLength alone.
        if (!stream.ReadExact(&length, 4) || length > kMaxStoredNameLength ||
            (stream.GetBytesLeft(left) && length > left))
        {
            Clear();
            return false;
        }
        // The extra zero byte ends the name, which is stored without a terminator; a length of 0
        // gives an empty name.
        name.assign(size_t(length) + 1, '\0');
        if (!stream.ReadExact(name.data(), length))
        {
            Clear();
            return false;
        }
        TypedVariantMap* map = GetSetMap(GetOrCreateSet(name.data()));
        if (!map || !map->Read(stream))
        {
            // One bad set discards those already read, so the result is either complete or empty.
            Clear();
            return false;
        }
    }
    return true;
}
} // namespace Data

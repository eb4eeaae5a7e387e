// The body readers of the four state kinds. Keys are compared without regard to case,
// value names exactly. Each problem counts one failure unless noted.
#include "ShaderCompiler/Diagnostics/Messages.h"
#include "ShaderCompiler/Extract/RenderStates.h"
#include "ShaderCompiler/Extract/SourceValues.h"
#include "ShaderCompiler/Extract/StateValueTables.h"

#include <iterator>

namespace VYK
{
namespace
{

// Keys whose identifier value is looked up in a table, with the field it fills and the
// given flag it sets.
template <typename Record, typename Given> struct TableKey
{
    const char* key;
    ValueTable table;
    uint32_t Record::*field;
    // Null in the alpha table, where ParseAlphaState uses givenBit as an index into an array
    // instead.
    Given Record::*given;
    Given givenBit; // the value or bit stored into the given field
};

// Taking the array by reference lets N be deduced, so a row added to a key table is searched with
// no count to update. Null means no row matched, and the parsers then move on to their next kind
// of key.
template <typename Record, typename Given, size_t N>
const TableKey<Record, Given>* FindKey(const TableKey<Record, Given> (&keys)[N], const char* key)
{
    for (const auto& row : keys)
        if (EqualsIgnoringCase(row.key, key))
            return &row;
    return nullptr;
}

// One body entry in the form the visitors see. A visitor must test kind before it uses single or
// numbers: both are null for NODE_STATE_LIST, and just one of them is set for the other kinds.
struct StateEntry
{
    int32_t kind;
    const ParseLeaf* key;
    const ParseStateEntry* single; // kinds name, float and uint
    const ParseStateNumbers* numbers;
};

// Calls visit in source order. Elements without a child, without a key or of an unlisted kind are
// passed over silently and add no problem. A return inside a visitor ends that one entry, not the
// walk.
template <typename Visit> void ForEachEntry(const ParseStateBlock& block, Visit visit)
{
    for (const ParseList* element = block.entries; element; element = element->next)
    {
        const ParseNode* node = element->child;
        if (!node)
            continue;
        StateEntry entry = {node->kind, nullptr, nullptr, nullptr};
        switch (node->kind)
        {
        case NODE_STATE_NAME:
        case NODE_STATE_FLOAT:
        case NODE_STATE_UINT:
            entry.single = static_cast<const ParseStateEntry*>(node);
            entry.key = entry.single->key;
            break;
        case NODE_STATE_FOUR_NUMBERS:
            entry.numbers = static_cast<const ParseStateNumbers*>(node);
            entry.key = entry.numbers->key;
            break;
        // A list hands on its key alone. None of the four parsers accepts this kind, so it ends in
        // their "Invalid state type" report.
        case NODE_STATE_LIST:
            entry.key = static_cast<const ParseStateList*>(node)->key;
            break;
        default:
            continue;
        }
        // The visitors read entry.key->text without a test of their own and rely on this one.
        if (entry.key)
            visit(entry);
    }
}

// Picks the most exact position there is: the token of the value, else that of the key, else the
// line of the state itself. The inner PlaceOf supplies the fallback of the outer one.
SourcePlace ValuePlace(const ParseStateEntry& entry, const DefinitionHeader& state)
{
    return PlaceOf(entry.value, PlaceOf(entry.key, {state.fileName, state.line}));
}

// Table lookup with the shared report for an unknown value name.
bool LookUpOrReport(const ValueTable& table, const ParseStateEntry& entry, const DefinitionHeader& state,
                    uint32_t* value)
{
    // A failure is printed here but not counted, so the caller must add the problem itself. The
    // output is untouched on failure and the field keeps what it held.
    if (LookUpValue(table, entry.value->text, value))
        return true;
    const SourcePlace place = ValuePlace(entry, state);
    PrintError(place.fileName, place.line, "Don't know the meaning of '%s'.", entry.value->text);
    return false;
}

// A table name first, else the letters R, G, B and A, each at most once in either case.
bool ReadColorWriteMask(const char* text, uint32_t* mask)
{
    // The table has to come first: "ALL" and "RED" are valid names, but read as letters they would
    // fail at the L and the E.
    if (LookUpValue(TableOf(kColorWriteNames), text, mask))
        return true;
    // "rgb" gives 1 | 2 | 4 = 7 and "BA" gives 4 | 8 = 12. The bits are collected locally, so a
    // bad letter leaves the mask as it was.
    uint32_t bits = 0;
    for (const char* c = text; *c; ++c)
    {
        uint32_t bit = 0;
        switch (*c)
        {
        case 'R':
        case 'r':
            bit = 1;
            break;
        case 'G':
        case 'g':
            bit = 2;
            break;
        case 'B':
        case 'b':
            bit = 4;
            break;
        case 'A':
        case 'a':
            bit = 8;
            break;
        default:
            return false;
        }
        // "RGR" fails at its second R, because bit 1 is already set.
        if (bits & bit)
            return false;
        bits |= bit;
    }
    *mask = bits;
    return true;
}

// Here givenBit is an index into AlphaState::given, not a bit mask. The pointer to the given field
// is therefore null and must not be dereferenced for these rows.
constexpr TableKey<AlphaState, uint8_t> kAlphaTableKeys[] = {
    {"srcblend", TableOf(kBlendFactorNames), &AlphaState::srcBlend, nullptr, BLEND_SRC},
    {"dstblend", TableOf(kBlendFactorNames), &AlphaState::dstBlend, nullptr, BLEND_DST},
    {"srcalpha", TableOf(kBlendFactorNames), &AlphaState::srcAlpha, nullptr, BLEND_SRC_ALPHA},
    {"dstalpha", TableOf(kBlendFactorNames), &AlphaState::dstAlpha, nullptr, BLEND_DST_ALPHA},
    {"blendfunc", TableOf(kBlendOpNames), &AlphaState::blendFunc, nullptr, BLEND_FUNC},
    {"blendfuncalpha", TableOf(kBlendOpNames), &AlphaState::blendFuncAlpha, nullptr, BLEND_FUNC_ALPHA},
};

// Required blend entries in the order they are reported.
constexpr struct
{
    AlphaBlendEntry entry;
    const char* message;
} kAlphaRequired[] = {
    {BLEND_FUNC, "Alpha state '%s': blendfunc required."},
    {BLEND_FUNC_ALPHA, "Alpha state '%s': blendfuncalpha required."},
    {BLEND_DST_ALPHA, "Alpha state '%s': dstalpha required."},
    {BLEND_DST, "Alpha state '%s': dstblend required."},
    {BLEND_SRC_ALPHA, "Alpha state '%s': srcalpha required."},
    {BLEND_SRC, "Alpha state '%s': srcblend required."},
};

// Each key has a given field to itself, so givenBit is simply the 1 that ParseZState assigns to
// it.
constexpr TableKey<ZState, uint8_t> kZTableKeys[] = {
    {"comparefunc", TableOf(kCompareFuncNames), &ZState::compareFunc, &ZState::compareFuncGiven, 1},
    {"cullmode", TableOf(kCullModeNames), &ZState::cullMode, &ZState::cullModeGiven, 1},
};

// The four keys share the one field StencilOpState::given. Each row names its own bit, which
// ParseStencilOpState ORs in.
constexpr TableKey<StencilOpState, uint8_t> kStencilTableKeys[] = {
    {"failop", TableOf(kStencilOpNames), &StencilOpState::failOp, &StencilOpState::given, STENCIL_GIVEN_FAIL},
    {"depthfailop", TableOf(kStencilOpNames), &StencilOpState::depthFailOp, &StencilOpState::given,
     STENCIL_GIVEN_DEPTH_FAIL},
    {"passop", TableOf(kStencilOpNames), &StencilOpState::passOp, &StencilOpState::given, STENCIL_GIVEN_PASS},
    {"func", TableOf(kCompareFuncNames), &StencilOpState::func, &StencilOpState::given, STENCIL_GIVEN_FUNC},
};

// The rows stand in reporting order, which differs from the key order above. A key added above
// becomes required only when it also gets a row here.
constexpr struct
{
    uint8_t bit;
    const char* message;
} kStencilRequired[] = {
    {STENCIL_GIVEN_DEPTH_FAIL, "Stencil op state '%s': depthfailop required."},
    {STENCIL_GIVEN_FAIL, "Stencil op state '%s': failop required."},
    {STENCIL_GIVEN_PASS, "Stencil op state '%s': passop required."},
    {STENCIL_GIVEN_FUNC, "Stencil op state '%s': func required."},
};

// The six filter and address keys of a sampler state, in the bit order of its given byte.
constexpr struct
{
    // Row i belongs to bit 1 << i of SamplerState::given and to filterAndAddress[i], and the masks
    // tested at the end of ParseSamplerState rely on that. For example, addressu is row 3, hence
    // bit 0x08 and filterAndAddress[3]. Moving a row means changing those masks and every reader
    // of the array.
    const char* key;
    ValueTable table;
} kSamplerTableKeys[] = {
    {"magfilter", TableOf(kFilterNames)},     {"minfilter", TableOf(kFilterNames)},
    {"mipfilter", TableOf(kFilterNames)},     {"addressu", TableOf(kAddressModeNames)},
    {"addressv", TableOf(kAddressModeNames)}, {"addressw", TableOf(kAddressModeNames)},
};

// The three float entries of a sampler state, which may also be written as integers.
struct SamplerFloatKey
{
    // The capitals in minLOD and maxLOD do not bind the source text, since the comparison folds
    // both sides.
    const char* key;
    float SamplerState::*value;
    uint32_t SamplerState::*given;
};
constexpr SamplerFloatKey kSamplerFloatKeys[] = {
    {"mipbias", &SamplerState::mipBias, &SamplerState::mipBiasGiven},
    {"minLOD", &SamplerState::minLod, &SamplerState::minLodGiven},
    {"maxLOD", &SamplerState::maxLod, &SamplerState::maxLodGiven},
};

// Null for a key that is no float entry. The caller then reports an invalid UINT or FLOAT,
// depending on the kind of the entry.
const SamplerFloatKey* FindSamplerFloatKey(const char* key)
{
    for (const SamplerFloatKey& row : kSamplerFloatKeys)
        if (EqualsIgnoringCase(row.key, key))
            return &row;
    return nullptr;
}

} // namespace

// Works in two passes: the walk stores what the body gives, then the require calls report what is
// still missing. The state must arrive with its not-given values in place (2 in blendEnable,
// kColorWriteNotGiven in colorWriteMask, zeros in given), or the second pass cannot notice a
// missing entry. Returns the number of problems, so zero means a valid body. A repeated entry
// overwrites the earlier one without a report.
uint32_t ParseAlphaState(const ParseStateBlock& block, AlphaState& state)
{
    uint32_t problems = 0;
    const char* name = state.name;
    // The format needs two %s, first for the state's name and then for text. The report points at
    // the line of the state, not at that of the entry.
    auto atState = [&](const char* format, const char* text) {
        PrintError(state.fileName, state.line, format, name, text);
        ++problems;
    };
    ForEachEntry(block, [&](const StateEntry& entry) {
        const char* key = entry.key->text;
        if (entry.kind == NODE_STATE_NAME)
        {
            const char* value = entry.single->value->text;
            if (EqualsIgnoringCase(key, "blendenable"))
            {
                // ReadBoolean leaves the field alone on bad text. A body whose only blendenable is
                // unreadable is therefore reported here and once more as required below, which
                // makes two problems.
                if (!ReadBoolean(value, &state.blendEnable))
                    atState("Alpha state '%s': Invalid blendenable (must be true or false): %s", key);
            }
            else if (EqualsIgnoringCase(key, "alphatocoverage"))
            {
                if (!ReadBoolean(value, &state.alphaToCoverage))
                    atState("Alpha state '%s': Invalid alphatocoverage (must be true or false): %s", key);
            }
            else if (const auto* row = FindKey(kAlphaTableKeys, key))
            {
                // The flag is set even for an unknown name, so the required checks stay quiet.
                state.given[row->givenBit] = 1;
                if (!LookUpOrReport(row->table, *entry.single, state, &(state.*row->field)))
                    ++problems;
            }
            else if (EqualsIgnoringCase(key, "colorwrite"))
            {
                // A failed read leaves colorWriteMask as it was, so an unreadable colorwrite can
                // also be reported as required below.
                if (!ReadColorWriteMask(value, &state.colorWriteMask))
                {
                    const SourcePlace place = ValuePlace(*entry.single, state);
                    PrintError(place.fileName, place.line, "Don't know what '%s' means for color write", value);
                    ++problems;
                }
            }
            else
                atState("Alpha state '%s': Invalid ID: %s", key);
        }
        else if (entry.kind == NODE_STATE_FOUR_NUMBERS)
        {
            if (!EqualsIgnoringCase(key, "blendcolor"))
            {
                atState("Alpha state '%s': Invalid color: %s", key);
                return;
            }
            // Stops at the first component that is missing or unreadable, so the entry counts as
            // one problem. Components before it are already stored: with a bad third number,
            // blendColor[0] and blendColor[1] have changed.
            for (int i = 0; i < 4; ++i)
                if (!entry.numbers->numbers[i] || !ReadFloat(entry.numbers->numbers[i]->text, &state.blendColor[i]))
                {
                    atState("Alpha state '%s': Invalid color: %s", key);
                    return;
                }
        }
        else
        {
            PrintError(state.fileName, state.line, "Alpha state '%s': Invalid state type", name);
            ++problems;
        }
    });
    // Unlike atState, this passes the name alone, so the format may hold just one %s.
    auto require = [&](bool missing, const char* format) {
        if (!missing)
            return;
        PrintError(state.fileName, state.line, format, name);
        ++problems;
    };
    // The checks run after the whole walk, so the order of entries in the body does not matter.
    require(state.blendEnable == 2, "Alpha state '%s': blendenable required.");
    // The value 2 of a missing blendenable enters here too. An empty body thus yields eight
    // problems: blendenable, the six blend entries and colorwrite. With blendenable false, the six
    // may be left out.
    if (state.blendEnable != 0)
        for (const auto& row : kAlphaRequired)
            require(state.given[row.entry] == 0, row.message);
    require(state.colorWriteMask == kColorWriteNotGiven, "Alpha state '%s': colorwrite required.");
    return problems;
}

// Uses the same two passes as ParseAlphaState and likewise needs a state that arrives with its
// not-given values. stencilcw and stencilccw just record the name that was written; whether a
// stencil op state of that name exists is not checked here.
uint32_t ParseZState(const ParseStateBlock& block, ZState& state)
{
    uint32_t problems = 0;
    const char* name = state.name;
    auto atState = [&](const char* format, const char* text) {
        PrintError(state.fileName, state.line, format, name, text);
        ++problems;
    };
    ForEachEntry(block, [&](const StateEntry& entry) {
        const char* key = entry.key->text;
        if (entry.kind == NODE_STATE_NAME)
        {
            const char* value = entry.single->value->text;
            if (EqualsIgnoringCase(key, "zenable"))
            {
                if (!ReadBoolean(value, &state.zEnable))
                    atState("z state '%s': Invalid zenable (must be true or false): %s", key);
            }
            else if (EqualsIgnoringCase(key, "zwrite"))
            {
                if (!ReadBoolean(value, &state.zWrite))
                    atState("z state '%s': Invalid zwrite (must be true or false): %s", key);
            }
            else if (EqualsIgnoringCase(key, "stencilenable"))
            {
                if (!ReadBoolean(value, &state.stencilEnable))
                    atState("z state '%s': Invalid stencilenable (must be true or false): %s", key);
            }
            else if (const auto* row = FindKey(kZTableKeys, key))
            {
                // The given field is set only after a successful lookup, unlike in
                // ParseAlphaState. An unknown cullmode is therefore reported twice, as an unknown
                // name and as a required entry, and counts as two problems.
                if (LookUpOrReport(row->table, *entry.single, state, &(state.*row->field)))
                    state.*row->given = row->givenBit;
                else
                    ++problems;
            }
            else if (EqualsIgnoringCase(key, "stencilcw"))
                state.stencilClockwiseName = value;
            else if (EqualsIgnoringCase(key, "stencilccw"))
                state.stencilCounterClockwiseName = value;
            else
                atState("Z state '%s': Invalid ID: %s", key);
        }
        else if (entry.kind == NODE_STATE_UINT)
        {
            // A key that is neither mask gives null, and the entry ends before anything is stored.
            uint32_t* mask = EqualsIgnoringCase(key, "stencilreadmask")    ? &state.stencilReadMask
                             : EqualsIgnoringCase(key, "stencilwritemask") ? &state.stencilWriteMask
                                                                           : nullptr;
            if (!mask)
            {
                atState("Z state '%s': Invalid UINT ID: %s", key);
                return;
            }
            uint64_t number = 0;
            // Read as a C integer, so "0xFF", "0377" and "255" all give the same mask.
            const bool read = ReadCInteger(entry.single->value->text, &number);
            // "0x1FF" reads as 511, which is one problem, and the line after this block still
            // stores 511 & 0xFF = 255.
            if (!read || number > 255)
            {
                PrintError(state.fileName, state.line, "Z state '%s': Mask outside [0,255] range.", name);
                ++problems;
            }
            *mask = static_cast<uint32_t>(number & 0xFF); // the low bits are kept all the same
        }
        else if (entry.kind == NODE_STATE_FLOAT)
        {
            // One message serves both an unknown key and an unreadable number. The key is tested
            // first, so the number of a foreign key never reaches depthBias.
            if (!EqualsIgnoringCase(key, "depthbias") || !ReadFloat(entry.single->value->text, &state.depthBias))
                atState("Z state '%s': Invalid FLOAT ID: %s", key);
        }
        else
        {
            PrintError(state.fileName, state.line, "Z state '%s': Invalid state type", name);
            ++problems;
        }
    });
    auto require = [&](bool missing, const char* format) {
        if (!missing)
            return;
        PrintError(state.fileName, state.line, format, name);
        ++problems;
    };
    require(state.zEnable == kStateNotGiven, "Z state '%s': zenable required.");
    // cullmode is needed whatever zenable says, so this check stays outside the condition below.
    require(state.cullModeGiven == 0, "Z state '%s': cullmode required.");
    // Only a zEnable of 0 waives these two entries.
    if (state.zEnable != 0)
    {
        require(state.zWrite == kStateNotGiven, "Z state '%s': zwrite required.");
        require(state.compareFuncGiven == 0, "Z state '%s': comparefunc required.");
    }
    // stencilenable itself may be left out. Only an explicit true makes the two stencil op names
    // necessary.
    if (state.stencilEnable == 1)
    {
        require(!state.stencilClockwiseName, "Z state '%s': stencilcw required.");
        require(!state.stencilCounterClockwiseName, "Z state '%s': stencilccw required.");
    }
    return problems;
}

// Accepts nothing but entries whose value is a name. The bits in state.given record which of the
// four keys were read, so the field must be zero on entry, or a missing key goes unnoticed. All
// four are required without condition.
uint32_t ParseStencilOpState(const ParseStateBlock& block, StencilOpState& state)
{
    uint32_t problems = 0;
    const char* name = state.name;
    ForEachEntry(block, [&](const StateEntry& entry) {
        const char* key = entry.key->text;
        if (entry.kind != NODE_STATE_NAME)
        {
            PrintError(state.fileName, state.line, "Stencil op state '%s': Invalid state type", name);
            ++problems;
        }
        else if (const auto* row = FindKey(kStencilTableKeys, key))
        {
            // An unknown value name leaves the bit clear, so one bad passop counts twice: here and
            // as required below.
            if (LookUpOrReport(row->table, *entry.single, state, &(state.*row->field)))
                state.given |= row->givenBit;
            else
                ++problems;
        }
        else
        {
            PrintError(state.fileName, state.line, "Stencil op state '%s': Invalid ID: %s", name, key);
            ++problems;
        }
    });
    // With only failop and func read, this reports depthfailop and then passop.
    for (const auto& row : kStencilRequired)
        if ((state.given & row.bit) == 0)
        {
            PrintError(state.fileName, state.line, row.message, name);
            ++problems;
        }
    return problems;
}

// The filter, address, anisotropy and float entries are all required at the end, while srgb and
// func are optional. The result can be zero although something was printed, because a duplicate
// adds no problem.
uint32_t ParseSamplerState(const ParseStateBlock& block, SamplerState& state)
{
    uint32_t problems = 0;
    const char* name = state.name;
    auto atState = [&](const char* format, const char* text) {
        PrintError(state.fileName, state.line, format, name, text);
        ++problems;
    };
    // A repeated entry keeps its first value and is reported without failing.
    auto firstTime = [&](bool alreadyGiven, const char* key) {
        // Callers pass the given state as it stood before this entry. Since it changes only after
        // a successful read, an entry that failed does not block a later good one with the same
        // key.
        if (alreadyGiven)
            PrintError(state.fileName, state.line, "Sampler state '%s': Duplicate state: %s", name, key);
        return !alreadyGiven;
    };
    ForEachEntry(block, [&](const StateEntry& entry) {
        const char* key = entry.key->text;
        if (entry.kind == NODE_STATE_NAME)
        {
            const char* value = entry.single->value->text;
            if (EqualsIgnoringCase(key, "srgb"))
            {
                // srgb has no separate given flag. The not-given value in the field itself does
                // that job, and a failed ReadBoolean leaves it in place.
                if (!firstTime(state.srgb != kStateNotGiven, key))
                    return;
                if (!ReadBoolean(value, &state.srgb))
                    atState("Sampler state '%s': Invalid srgb (must be true or false): %s", key);
                return;
            }
            if (EqualsIgnoringCase(key, "func"))
            {
                // func does not go through firstTime, so a later func replaces an earlier one
                // without a report.
                if (!LookUpOrReport(TableOf(kCompareFuncNames), *entry.single, state, &state.func))
                    ++problems;
                return;
            }
            for (uint32_t i = 0; i < std::size(kSamplerTableKeys); ++i)
            {
                if (!EqualsIgnoringCase(kSamplerTableKeys[i].key, key))
                    continue;
                // For mipfilter, row 2, this is 1 << 2 = 0x04, the mask its required check uses.
                const uint8_t bit = static_cast<uint8_t>(1u << i);
                if (!firstTime((state.given & bit) != 0, key))
                    return;
                if (LookUpOrReport(kSamplerTableKeys[i].table, *entry.single, state, &state.filterAndAddress[i]))
                    state.given |= bit;
                else
                    ++problems;
                return;
            }
            atState("Sampler state '%s': Invalid ID: %s", key);
        }
        else if (entry.kind == NODE_STATE_UINT || entry.kind == NODE_STATE_FLOAT)
        {
            const bool isUint = entry.kind == NODE_STATE_UINT;
            const char* value = entry.single->value->text;
            // Only an integer entry can be maxanisotropy. An entry of the float kind goes on to
            // the float keys, is not found there and is reported as an invalid FLOAT.
            if (isUint && EqualsIgnoringCase(key, "maxanisotropy"))
            {
                if (!firstTime(state.maxAnisotropyGiven != 0, key))
                    return;
                uint64_t number = 0;
                // The range test must precede the cast to 32 bits, which would turn 4294967296
                // into 0. ReadDecimal also refuses hexadecimal text.
                if (!ReadDecimal(value, &number) || number > UINT32_MAX)
                {
                    atState("Sampler state '%s': Invalid UINT: %s", key);
                    return;
                }
                state.maxAnisotropy = static_cast<uint32_t>(number);
                state.maxAnisotropyGiven = 1;
                return;
            }
            // Both number kinds arrive here, so a mipbias of 1 and one of 1.0 fill the same float.
            const SamplerFloatKey* row = FindSamplerFloatKey(key);
            if (!row)
            {
                atState(isUint ? "Sampler state '%s': Invalid UINT: %s" : "Sampler state '%s': Invalid FLOAT: %s", key);
                return;
            }
            if (!firstTime(state.*row->given != 0, key))
                return;
            // Integer text is read as a decimal float. "0x10" fails, because the parse stops after
            // the 0 and the rest is no lone "f".
            if (!ReadFloat(value, &(state.*row->value)))
            {
                atState(isUint ? "Sampler state '%s': Invalid UINT: %s" : "Sampler state '%s': Invalid FLOAT: %s", key);
                return;
            }
            // Set last, so that an unreadable number still leaves the entry open for a later one
            // and is otherwise reported as required.
            state.*row->given = 1;
        }
        else
        {
            PrintError(state.fileName, state.line, "Sampler state '%s': Invalid state type", name);
            ++problems;
        }
    });
    auto require = [&](bool missing, const char* format) {
        if (!missing)
            return;
        PrintError(state.fileName, state.line, format, name);
        ++problems;
    };
    // No entry waives another in this list: an empty body gives ten problems, one for each check.
    require((state.given & 0x01) == 0, "Sampler state '%s': magfilter required.");
    require((state.given & 0x02) == 0, "Sampler stage %s : minfilter required.");
    require((state.given & 0x04) == 0, "Sampler stage %s : mipfilter required.");
    require((state.given & 0x08) == 0, "Sampler stage %s : addressu required.");
    require((state.given & 0x10) == 0, "Sampler stage %s : addressv required.");
    require((state.given & 0x20) == 0, "Sampler stage %s : addressw required.");
    require(state.maxAnisotropyGiven == 0, "Sampler stage %s : maxanisotropy required.");
    require(state.maxLodGiven == 0, "Sampler stage %s : maxLOD required.");
    require(state.minLodGiven == 0, "Sampler stage %s : minLOD required.");
    require(state.mipBiasGiven == 0, "Sampler stage %s : mipbias required.");
    return problems;
}

} // namespace VYK

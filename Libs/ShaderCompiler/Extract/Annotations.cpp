/*
 * Turns a parsed annotation list into typed slots that can then be searched by name.
 * ReadAnnotations first restores source order, then hands each node to ReadValue, which picks the
 * conversion from the declared type and writes the kind together with the matching value member. A
 * value that cannot be converted costs just its own annotation, while going over the limit fails
 * the whole call.
 */
#include "ShaderCompiler/Extract/Annotations.h"

#include "ShaderCompiler/Diagnostics/Messages.h"
#include "ShaderCompiler/Extract/SourceValues.h"
#include "ShaderCompiler/Extract/StateValueTables.h"

#include <charconv>
#include <cstring>
#include <vector>

namespace VYK
{
namespace
{

// Exact spellings only, first match wins.
constexpr ValueName kBooleanNames[] = {
    {"true", 1},  {"TRUE", 1},  {"True", 1},  {"Yes", 1}, {"YES", 1}, {"yes", 1}, {"1", 1},
    {"false", 0}, {"FALSE", 0}, {"False", 0}, {"NO", 0},  {"No", 0},  {"0", 0},   {"no", 0},
};

// Takes decimal digits with an optional minus and nothing else: "12" and "-3" pass, while "",
// "+5", " 7", "12px" and "3000000000" fail, the last because it does not fit a signed 32-bit
// integer.
bool ReadWholeNumber(const char* text, int32_t* value)
{
    const char* end = text + std::strlen(text);
    const auto result = std::from_chars(text, end, *value, 10);
    return text != end && result.ec == std::errc() && result.ptr == end;
}

// The parser puts each further annotation in front of the list; the block keeps source order.
std::vector<const ParseAnnotation*> InSourceOrder(const ParseList* annotations)
{
    std::vector<const ParseAnnotation*> ordered;
    for (const ParseList* element = annotations; element; element = element->next)
        if (element->child && element->child->kind == NODE_ANNOTATION)
            ordered.push_back(static_cast<const ParseAnnotation*>(element->child));
    // For a source of a, b, c the walk above collected c, b, a, so the result is built from the
    // reverse iterators.
    return {ordered.rbegin(), ordered.rend()};
}

// False when the value was reported and the annotation is skipped.
bool ReadValue(const ParseAnnotation& node, Annotation& slot)
{
    const char* text = node.value ? node.value->text : "";
    const SourcePlace place = PlaceOf(node.value, PlaceOf(node.name, {"", 0}));
    // An annotation without a type is read as a string.
    switch (node.type ? node.type->base : kTypeString)
    {
    case kTypeFloat:
        slot.kind = kTypeFloat;
        if (ReadFloat(text, &slot.value.asFloat))
            return true;
        PrintError(place.fileName, place.line, "'%s' is not a number in float annotation", text);
        return false;
    case kTypeInt:
    case kTypeUint:
        // Unsigned annotations are stored as signed integers too, so 2147483647 is the largest
        // value either type takes.
        slot.kind = kTypeInt;
        if (ReadWholeNumber(text, &slot.value.asInt))
            return true;
        PrintError(place.fileName, place.line, "'%s' is not a 32-bit whole number in integer annotation", text);
        return false;
    case kTypeBool:
    {
        uint32_t truth = 0;
        if (!LookUpValue(TableOf(kBooleanNames), text, &truth))
        {
            PrintError(place.fileName, place.line, "Don't know what '%s' means in boolean annotation", text);
            return false;
        }
        slot.kind = kTypeBool;
        slot.value.asInt = truth == 1 ? 1 : 0;
        return true;
    }
    default:
        slot.kind = kTypeString;
        slot.value.asText = text;
        return true;
    }
}

} // namespace

// When two slots share a name, the lower one wins, which is the one written first in the source.
// Returns null when the name is absent.
const Annotation* AnnotationBlock::Find(const char* name) const
{
    for (uint32_t i = 0; i < count; ++i)
        if (slots[i].name && std::strcmp(slots[i].name, name) == 0)
            return &slots[i];
    return nullptr;
}

bool ReadAnnotations(const ParseList* annotations, AnnotationBlock& block)
{
    uint32_t seen = 0;
    for (const ParseAnnotation* node : InSourceOrder(annotations))
    {
        // Counting comes before reading, so a block that started empty never gets more than
        // kMaxAnnotations entries here. Those read before the limit was passed stay in it.
        if (++seen > kMaxAnnotations)
        {
            const SourcePlace place = PlaceOf(node->name, {"", 0});
            PrintError(place.fileName, place.line,
                       "Annotation limit exceeded!  Maximum allowed is: '%u'.\n"
                       "Sixteen notes on one variable is a lot of notes.\n"
                       "Perhaps some of them belong in a constant set instead.",
                       kMaxAnnotations);
            return true;
        }
        Annotation slot;
        slot.name = node->name ? node->name->text : "";
        if (!ReadValue(*node, slot))
            continue; // still counted towards the limit
        block.slots[block.count++] = slot;
    }
    return false;
}

} // namespace VYK

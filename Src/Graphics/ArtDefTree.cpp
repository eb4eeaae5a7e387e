/*
 * Builds and searches a tree in which definitions own collections, collections own elements, and
 * elements own values and child collections. The Add functions append without looking for an
 * existing name, while the lookups scan from the front, so of two equal entries the earlier one is
 * found. The typed getters go through FindValue and give null or the caller's fallback on a miss.
 * Nothing here locks, so threads that fill and read the same tree need ordering from outside.
 */
#include "Graphics/ArtDefTree.h"

namespace ArtDefTree
{
namespace
{
// The result is const or not as the argument is. The name is tested for null before the comparison
// because a std::string cannot be compared with a null pointer.
template <typename Collections> auto* FindIn(Collections& collections, const char* collectionName)
{
    for (auto& collection : collections)
        if (collectionName && collection.name == collectionName)
            return &collection;
    // Return type deduction needs the same pointer type here as in the loop, hence the cast.
    // front() sits inside decltype and is never run, so an empty vector does no harm.
    return static_cast<decltype(&collections.front())>(nullptr);
}

// The reference points into the vector, so the next add to the same vector may move the collection
// and leave it dangling. The element type starts empty, and the caller sets it if lookups by type
// should tell collections apart.
template <typename Collections> Collection& AddTo(Collections& collections, const std::string& collectionName)
{
    collections.push_back(Collection{collectionName, {}, {}});
    return collections.back();
}
} // namespace

Element& Collection::AddElement(const std::string& elementName)
{
    elements.push_back(std::make_unique<Element>());
    elements.back()->name = elementName;
    return *elements.back();
}

// Name and kind must both match and nothing is converted: an Int value asked for through GetFloat
// counts as missing and gives the fallback.
const Value* Element::FindValue(const char* valueName, ValueKind kind) const
{
    for (const Value& value : values)
        if (valueName && value.kind == kind && value.name == valueName)
            return &value;
    return nullptr;
}

const Collection* Element::FindCollection(const char* collectionName) const
{
    return FindIn(collections, collectionName);
}

Collection& Element::AddCollection(const std::string& collectionName)
{
    return AddTo(collections, collectionName);
}

// Keeps the bare pointer and takes no ownership, so the target element must live as long as this
// value is read.
void Element::AddRef(const std::string& valueName, const Element* target)
{
    Value value;
    value.name = valueName;
    value.kind = ValueKind::Ref;
    value.ref = target;
    values.push_back(value);
}

void Element::AddInt(const std::string& valueName, int32_t number)
{
    Value value;
    value.name = valueName;
    value.kind = ValueKind::Int;
    value.intValue = number;
    values.push_back(value);
}

void Element::AddFloat(const std::string& valueName, float number)
{
    Value value;
    value.name = valueName;
    value.kind = ValueKind::Float;
    value.floatValue = number;
    values.push_back(value);
}

void Element::AddCoord3D(const std::string& valueName, float x, float y, float z)
{
    Value value;
    value.name = valueName;
    value.kind = ValueKind::Coord3D;
    value.coord[0] = x;
    value.coord[1] = y;
    value.coord[2] = z;
    values.push_back(value);
}

void Element::AddColor(const std::string& valueName, float r, float g, float b)
{
    Value value;
    value.name = valueName;
    value.kind = ValueKind::Color;
    value.coord[0] = r;
    value.coord[1] = g;
    value.coord[2] = b;
    values.push_back(value);
}

void Element::AddString(const std::string& valueName, const std::string& text)
{
    Value value;
    value.name = valueName;
    value.kind = ValueKind::String;
    value.text = text;
    values.push_back(value);
}

void Element::AddBool(const std::string& valueName, bool flag)
{
    Value value;
    value.name = valueName;
    value.kind = ValueKind::Bool;
    value.intValue = flag ? 1 : 0;
    values.push_back(value);
}

// The text belongs to the stored value, so the pointer may go stale once the element gains another
// value.
const char* Element::FindString(const char* valueName) const
{
    const Value* value = FindValue(valueName, ValueKind::String);
    return value ? value->text.c_str() : nullptr;
}

bool Element::GetBool(const char* valueName, bool fallback) const
{
    const Value* value = FindValue(valueName, ValueKind::Bool);
    return value ? value->intValue != 0 : fallback;
}

// Null has two causes, a missing value or one stored with a null target; FindValue tells them
// apart.
const Element* Element::FindRef(const char* valueName) const
{
    const Value* value = FindValue(valueName, ValueKind::Ref);
    return value ? value->ref : nullptr;
}

int32_t Element::GetInt(const char* valueName, int32_t fallback) const
{
    const Value* value = FindValue(valueName, ValueKind::Int);
    return value ? value->intValue : fallback;
}

float Element::GetFloat(const char* valueName, float fallback) const
{
    const Value* value = FindValue(valueName, ValueKind::Float);
    return value ? value->floatValue : fallback;
}

// On a miss the fallback is read without a null test, so it must point at three floats.
void Element::GetColor(const char* valueName, float out[3], const float fallback[3]) const
{
    const Value* value = FindValue(valueName, ValueKind::Color);
    const float* from = value ? value->coord : fallback;
    for (int i = 0; i < 3; ++i)
        out[i] = from[i];
}

const Collection* Definition::FindCollection(const char* collectionName) const
{
    return FindIn(collections, collectionName);
}

// The first hit wins, so an untyped collection placed ahead of a typed one of the same name is
// returned even when the later one has exactly the type asked for.
const Collection* Definition::FindCollection(const char* collectionName, const char* elementType) const
{
    for (const Collection& collection : collections)
        if (collectionName && collection.name == collectionName &&
            (collection.elementType.empty() || (elementType && collection.elementType == elementType)))
            return &collection;
    return nullptr;
}

Collection& Definition::AddCollection(const std::string& collectionName)
{
    return AddTo(collections, collectionName);
}
} // namespace ArtDefTree

#pragma once
// Stand-in for the in-memory art definitions, replaced by the art definitions and asset
// objects: a consumer's definition is a tree of named collections of elements, each element
// holding named values (element references, integers, floats, 3D coordinates) and child
// collections. Nothing is read from files; tests and the game view fill the tree.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ArtDefTree
{
struct Element;

enum class ValueKind : uint8_t
{
    Ref,
    Int,
    Float,
    Coord3D,
};

struct Value
{
    std::string name;
    ValueKind kind = ValueKind::Int;
    const Element* ref = nullptr; // Ref: the element referred to, or null
    int32_t intValue = 0;
    float floatValue = 0.0f;
    float coord[3] = {0.0f, 0.0f, 0.0f};
};

struct Collection
{
    std::string name;
    // Held by pointer so references between elements survive growth.
    std::vector<std::unique_ptr<Element>> elements;

    Element& AddElement(const std::string& elementName);
};

struct Element
{
    std::string name;
    std::vector<Value> values;
    std::vector<Collection> collections;

    const Value* FindValue(const char* valueName, ValueKind kind) const;
    const Collection* FindCollection(const char* collectionName) const;
    Collection& AddCollection(const std::string& collectionName);
    void AddRef(const std::string& valueName, const Element* target);
    void AddInt(const std::string& valueName, int32_t value);
    void AddFloat(const std::string& valueName, float value);
    void AddCoord3D(const std::string& valueName, float x, float y, float z);
    // The element referred to by that ARTDEF_REF value, or null.
    const Element* FindRef(const char* valueName) const;
    int32_t GetInt(const char* valueName, int32_t fallback) const;
};

// One consumer's definition: its top-level collections.
struct Definition
{
    std::vector<Collection> collections;

    const Collection* FindCollection(const char* collectionName) const;
    Collection& AddCollection(const std::string& collectionName);
};
} // namespace ArtDefTree

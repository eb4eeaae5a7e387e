#pragma once
// Stand-in for the in-memory art definitions, replaced by the art definitions and asset
// objects: a consumer's definition is a tree of named collections of elements, each element
// holding named values (element references, integers, floats, 3D coordinates, colours) and child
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
    Color, // three components 0 to 255, kept in coord
    String,
    Bool, // kept in intValue
};

struct Value
{
    std::string name;
    ValueKind kind = ValueKind::Int;
    const Element* ref = nullptr; // Ref: the element referred to, or null
    int32_t intValue = 0;
    float floatValue = 0.0f;
    float coord[3] = {0.0f, 0.0f, 0.0f};
    std::string text; // String
};

struct Collection
{
    std::string name;
    // The type of its elements; empty matches any type asked for.
    std::string elementType;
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
    void AddColor(const std::string& valueName, float r, float g, float b);
    void AddString(const std::string& valueName, const std::string& text);
    void AddBool(const std::string& valueName, bool flag);
    // The element referred to by that ARTDEF_REF value, or null.
    const Element* FindRef(const char* valueName) const;
    int32_t GetInt(const char* valueName, int32_t fallback) const;
    float GetFloat(const char* valueName, float fallback) const;
    // The string value's text, or null when the element has none of that name.
    const char* FindString(const char* valueName) const;
    bool GetBool(const char* valueName, bool fallback) const;
    // The colour's components when the value exists and holds a colour, else the fallback.
    void GetColor(const char* valueName, float out[3], const float fallback[3]) const;
};

// One consumer's definition: its top-level collections.
struct Definition
{
    std::vector<Collection> collections;

    const Collection* FindCollection(const char* collectionName) const;
    // By name and element type.
    const Collection* FindCollection(const char* collectionName, const char* elementType) const;
    Collection& AddCollection(const std::string& collectionName);
};
} // namespace ArtDefTree

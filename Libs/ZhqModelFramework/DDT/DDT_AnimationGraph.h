#pragma once
// Animation graphs: per layer a tree of selectors over sequences. A selector's children lie
// end to end in one block (`Data`, 48 bytes per selector, 40 per sequence, no padding) with
// one descriptor per child (`Items`). Stored in packages as they lie in memory, so every size
// and offset below is part of the format.
#include <cstddef>
#include <cstdint>

#include "Types/String/Global.h"

namespace Serialization
{
struct PackageFieldContext;
struct HandlerContext;
} // namespace Serialization
namespace XML
{
class Element;
}

namespace DDT::AnimationGraph
{
enum class SelectorType : int32_t
{
    Unknown = 0,
    Normal = 1,
    Weighted = 2,
    Composite = 3,
    Additive = 4,
};

// Held as int32 in Selector::Item::Type (the enumeration has constants but no record).
enum class SelectorItemType : int32_t
{
    Unknown = 0,
    Selector = 1,
    Sequence = 2,
};

enum class SequenceType : int32_t
{
    Unknown = 0,
    Animation = 1,
    Timeline = 2,
    Material = 3,
    State = 4,
};

struct Selector
{
    struct Item
    {
        int32_t Type = 0; // a SelectorItemType value
        uint32_t Offset = 0;
    };

    uint8_t* Data = nullptr;
    Item* Items = nullptr;
    String::Global Text;
    uint32_t ItemCount = 0;
    int32_t ID = 0;
    int32_t PosX = 0;
    int32_t PosY = 0;
    SelectorType Type = SelectorType::Unknown;
    uint32_t Padding = 0;

    // The child block is more than the generic machinery can describe: these four take the
    // selector whole (DDT_Serialization.cpp).
    static void WritePackage(void* value, Serialization::PackageFieldContext context);
    static void ResolvePackage(void* value, Serialization::PackageFieldContext context);
    static bool WriteXml(void* value, XML::Element& element, Serialization::HandlerContext context);
    static bool ReadXml(void* value, XML::Element& element, Serialization::HandlerContext context);
};

struct Sequence
{
    String::Global Text;
    String::Global DataName;
    SequenceType Type = SequenceType::Unknown;
    int32_t ID = 0;
    int32_t PosX = 0;
    int32_t PosY = 0;
    int32_t DataID = 0;
    uint32_t Padding = 0;
};

struct Root
{
    Selector Layers[4];
    Selector OrphanLayers[4];
    uint32_t ActivateMask = 0;
    uint32_t Padding = 0;
};

// Bytes a child of this kind takes in its parent's block (0 for kinds that are not records).
constexpr uint32_t ChildSize(int32_t itemType)
{
    return itemType == int32_t(SelectorItemType::Selector)   ? 48u
           : itemType == int32_t(SelectorItemType::Sequence) ? 40u
                                                             : 0u;
}

static_assert(sizeof(Selector::Item) == 8 && offsetof(Selector::Item, Offset) == 4, "item layout");
static_assert(sizeof(Selector) == 48, "selector is 48 bytes");
static_assert(offsetof(Selector, Data) == 0 && offsetof(Selector, Items) == 8 && offsetof(Selector, Text) == 16 &&
                  offsetof(Selector, ItemCount) == 24 && offsetof(Selector, ID) == 28 &&
                  offsetof(Selector, PosX) == 32 && offsetof(Selector, PosY) == 36 && offsetof(Selector, Type) == 40,
              "selector layout");
static_assert(sizeof(Sequence) == 40, "sequence is 40 bytes");
static_assert(offsetof(Sequence, Text) == 0 && offsetof(Sequence, DataName) == 8 && offsetof(Sequence, Type) == 16 &&
                  offsetof(Sequence, ID) == 20 && offsetof(Sequence, PosX) == 24 && offsetof(Sequence, PosY) == 28 &&
                  offsetof(Sequence, DataID) == 32,
              "sequence layout");
static_assert(sizeof(Root) == 392 && offsetof(Root, OrphanLayers) == 192 && offsetof(Root, ActivateMask) == 384,
              "graph root layout");
} // namespace DDT::AnimationGraph

namespace DDT
{
// Frees the blocks of every selector of a graph read from XML (selectors in package memory
// own nothing and must not be passed here). The graph is left default.
void ReleaseGraph(AnimationGraph::Root& graph);
void ReleaseSelector(AnimationGraph::Selector& selector);
} // namespace DDT

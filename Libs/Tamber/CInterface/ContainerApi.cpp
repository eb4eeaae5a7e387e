// The container family of the C interface: values read and written by key or by array index
// through opaque pointers. Every function checks its arguments before it touches the tree.
#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "Tamber/CInterface/TamberC.h"
#include "Tamber/Framework/Binary.h"
#include "Tamber/Framework/Container.h"
#include "Tamber/Framework/ContainerArrayIndices.h"
#include "Tamber/Framework/JsonBenchmark.h"
#include "Tamber/Framework/Memory.h"

using tamber::Container;
using tamber::ContainerNode;
using tamber::staticstring;

namespace {

enum : int32_t { kStored = 0, kRefused = 1, kNegativeIndex = 2, kBinaryTooLarge = 3 };

Container* AsContainer(void* container)
{
    return static_cast<Container*>(container);
}

bool IsEmptyText(const char* text)
{
    return text == nullptr || text[0] == '\0';
}

// The key's node of that type, or null; nothing is inserted.
ContainerNode* FindTyped(void* container, const char* key, int32_t type)
{
    if (container == nullptr || key == nullptr)
        return nullptr;
    const Container::iterator found = AsContainer(container)->find(staticstring(key), type);
    return found != Container::end() ? *found : nullptr;
}

ContainerNode* FindTypedAt(void* container, int32_t index, int32_t type)
{
    if (container == nullptr || index < 0)
        return nullptr;
    const staticstring& key = tamber::ContainerArrayIndices::GetInstance().key(static_cast<uint32_t>(index));
    if (key.size() == 0)
        return nullptr;
    const Container::iterator found = AsContainer(container)->find(key, type);
    return found != Container::end() ? *found : nullptr;
}

// Unlike the node setters, a false flag leaves the child to its creator when the parent is cleared.
void PrepareChild(Container& child, bool transfer)
{
    if (child.m_ownership != Container::kOwnedByApplication && child.m_ownership != Container::kOwnedBySdk)
        return;
    if (transfer)
        child.m_ownership = Container::kOwnedBySdk;
    child.m_deleteWithParent = transfer ? 1 : 0;
}

// A container inside itself (or inside its own subtree) would never be freed and loops readers.
bool WouldCycle(const Container& parent, const Container& child)
{
    for (const Container* at = &parent; at != nullptr; at = at->m_parent) {
        if (at == &child)
            return true;
    }
    return false;
}

int32_t StoreChild(ContainerNode& node, Container& parent, void* child, uint8_t transfer)
{
    // The placeholder (a non-empty array by key, an object by index) stores nothing: a child
    // handed there would belong to no container, so its caller keeps it.
    if (&node == &Container::placeholder() || WouldCycle(parent, *AsContainer(child)))
        return kRefused;
    PrepareChild(*AsContainer(child), transfer != 0);
    node.setContainer(AsContainer(child));
    return kStored;
}

int32_t ParseInto(void* container, const char* text, bool expectArray)
{
    if (container == nullptr)
        return kRefused;
    Container& into = *AsContainer(container);
    if (text != nullptr && into.parseJson(text) && into.isArray() == expectArray)
        return kStored;
    into.clear(Container::kOwnedBySdk, false);
    return kRefused;
}

} // namespace

extern "C" {

void* Container_Create(void)
{
    void* block = tamber::allocateWithRetry(sizeof(Container));
    return block != nullptr ? new (block) Container(false, Container::kOwnedByApplication, true) : nullptr;
}

void* Container_CreateArray(void)
{
    void* block = tamber::allocateWithRetry(sizeof(Container));
    return block != nullptr ? new (block) Container(true, Container::kOwnedByApplication, false) : nullptr;
}

void* Container_Copy(void* container)
{
    return container != nullptr ? Container::createCopy(*AsContainer(container)) : nullptr;
}

void* Container_Clone(void* container)
{
    return Container_Copy(container);
}

void* Container_Clone2(void* container)
{
    return Container_Copy(container);
}

void* Container_Clone3(void* container)
{
    return Container_Copy(container);
}

void Container_Free(void* container)
{
    Container* held = AsContainer(container);
    // The shared empty container (the default results of a call) is never freed.
    if (held == nullptr || held == &Container::GetEmpty() ||
        (held->m_ownership != Container::kOwnedByApplication && held->m_ownership != Container::kOwnedBySdk))
        return;
    held->clear(Container::kOwnedByApplication, true);
    Container::destroy(held);
}

void Container_Delete(void* container)
{
    Container_Free(container);
}

void Container_Clear(void* container)
{
    Container* held = AsContainer(container);
    if (held != nullptr &&
        (held->m_ownership == Container::kOwnedByApplication || held->m_ownership == Container::kOwnedBySdk))
        held->clear(Container::kOwnedByApplication, false);
}

void Container_Clear2(void* container)
{
    Container_Clear(container);
}

bool Container_SetText(void* node, const char* format, ...)
{
    ContainerNode* target = static_cast<ContainerNode*>(node);
    if (target == nullptr || format == nullptr)
        return false;
    if (!target->isOfType(ContainerNode::T_Undefined) && !target->isOfType(ContainerNode::T_String))
        return false;
    char text[2048];
    va_list arguments;
    va_start(arguments, format);
    const int written = std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    if (written < 0)
        text[0] = '\0';
    return target->setCString(text);
}

bool Container_IsEmpty(void* container)
{
    return container == nullptr || AsContainer(container)->empty();
}

bool Container_IsEmpty2(void* container)
{
    return Container_IsEmpty(container);
}

int32_t Container_GetCount(void* container)
{
    return container != nullptr ? static_cast<int32_t>(AsContainer(container)->size()) : 0;
}

int32_t Container_Remove(void* container, const char* key)
{
    if (container == nullptr || key == nullptr)
        return kRefused;
    return AsContainer(container)->erase(staticstring(key)) ? kStored : kRefused;
}

int32_t Container_RemoveAt(void* container, int32_t index)
{
    if (container == nullptr || index < 0 || !AsContainer(container)->isArray())
        return kRefused;
    return AsContainer(container)->removeAt(static_cast<uint32_t>(index)) ? kStored : kRefused;
}

int32_t Container_GetType(void* container, const char* key)
{
    if (container == nullptr || IsEmptyText(key))
        return CONTAINER_TYPE_NONE;
    const Container::iterator found = AsContainer(container)->find(staticstring(key));
    if (found == Container::end())
        return CONTAINER_TYPE_NONE;
    // The node's type numbering starts at -1 (unset); the C codes start at 0.
    return found->getType() + 1;
}

int32_t Container_ParseJson(void* container, const char* text)
{
    return ParseInto(container, text, false);
}

int32_t Container_ParseJsonArray(void* container, const char* text)
{
    return ParseInto(container, text, true);
}

// Reading by key.

const char* Container_GetString(void* container, const char* key)
{
    ContainerNode* node = FindTyped(container, key, ContainerNode::T_String);
    return node != nullptr ? node->AsString().c_str() : nullptr;
}

bool Container_GetBool(void* container, const char* key)
{
    ContainerNode* node = FindTyped(container, key, ContainerNode::T_Bool);
    return node != nullptr && node->AsBool();
}

int64_t Container_GetInt64(void* container, const char* key)
{
    ContainerNode* node = FindTyped(container, key, ContainerNode::T_Int);
    return node != nullptr ? node->AsInt64() : -1;
}

double Container_GetDouble(void* container, const char* key)
{
    if (IsEmptyText(key))
        return -1.0;
    ContainerNode* node = FindTyped(container, key, ContainerNode::T_Real);
    return node != nullptr ? node->AsDouble() : -1.0;
}

const void* Container_GetBinary(void* container, const char* key, uint64_t* size)
{
    if (IsEmptyText(key))
        return nullptr;
    ContainerNode* node = FindTyped(container, key, ContainerNode::T_Binary);
    if (node == nullptr)
        return nullptr;
    const tamber::binary& bytes = node->AsBinary();
    if (size != nullptr)
        *size = bytes.size();
    return bytes.data();
}

void* Container_GetContainer(void* container, const char* key)
{
    ContainerNode* node = FindTyped(container, key, ContainerNode::T_Container);
    return node != nullptr ? node->AsContainer() : nullptr;
}

void* Container_GetContainer2(void* container, const char* key)
{
    return Container_GetContainer(container, key);
}

// Reading by index.

const char* Container_GetStringAt(void* container, int32_t index)
{
    ContainerNode* node = FindTypedAt(container, index, ContainerNode::T_String);
    return node != nullptr ? node->AsString().c_str() : nullptr;
}

bool Container_GetBoolAt(void* container, int32_t index)
{
    ContainerNode* node = FindTypedAt(container, index, ContainerNode::T_Bool);
    return node != nullptr && node->AsBool();
}

int64_t Container_GetInt64At(void* container, int32_t index)
{
    ContainerNode* node = FindTypedAt(container, index, ContainerNode::T_Int);
    return node != nullptr ? node->AsInt64() : -1;
}

double Container_GetDoubleAt(void* container, int32_t index)
{
    ContainerNode* node = FindTypedAt(container, index, ContainerNode::T_Real);
    return node != nullptr ? node->AsDouble() : -1.0;
}

void* Container_GetContainerAt(void* container, int32_t index)
{
    ContainerNode* node = FindTypedAt(container, index, ContainerNode::T_Container);
    return node != nullptr ? node->AsContainer() : nullptr;
}

void* Container_GetContainerAt2(void* container, int32_t index)
{
    return Container_GetContainerAt(container, index);
}

// Writing by key.

int32_t Container_SetString(void* container, const char* key, const char* text)
{
    if (container == nullptr || IsEmptyText(key) || IsEmptyText(text))
        return kRefused;
    AsContainer(container)->Get(staticstring(key)).setCString(text);
    return kStored;
}

int32_t Container_SetBool(void* container, const char* key, int32_t value)
{
    if (container == nullptr || IsEmptyText(key))
        return kRefused;
    AsContainer(container)->Get(staticstring(key)).setBool(static_cast<uint8_t>(value) != 0);
    return kStored;
}

int32_t Container_SetInt64(void* container, const char* key, int64_t value)
{
    if (container == nullptr || IsEmptyText(key))
        return kRefused;
    AsContainer(container)->Get(staticstring(key)).setI64(value);
    return kStored;
}

int32_t Container_SetDouble(void* container, const char* key, double value)
{
    if (!std::isfinite(value) || container == nullptr || IsEmptyText(key))
        return kRefused;
    AsContainer(container)->Get(staticstring(key)).setDouble(value);
    return kStored;
}

int32_t Container_SetBinary(void* container, const char* key, const void* bytes, uint64_t size)
{
    if (container == nullptr || bytes == nullptr || size == 0 || IsEmptyText(key))
        return kRefused;
    if (!tamber::binary::acceptsSize(size))
        return kBinaryTooLarge;
    AsContainer(container)->Get(staticstring(key)).setBinary(bytes, size);
    return kStored;
}

int32_t Container_SetContainer(void* container, const char* key, void* child, uint8_t transfer)
{
    if (container == nullptr || key == nullptr || child == nullptr)
        return kRefused;
    if (key[0] == '\0')
        return kStored;
    return StoreChild(AsContainer(container)->Get(staticstring(key)), *AsContainer(container), child, transfer);
}

int32_t Container_SetContainer2(void* container, const char* key, void* child, uint8_t transfer)
{
    return Container_SetContainer(container, key, child, transfer);
}

// Writing by index.

int32_t Container_SetStringAt(void* container, int32_t index, const char* text)
{
    if (index < 0)
        return kNegativeIndex;
    if (container == nullptr || IsEmptyText(text))
        return kRefused;
    AsContainer(container)->at(static_cast<uint32_t>(index)).setCString(text);
    return kStored;
}

int32_t Container_SetBoolAt(void* container, int32_t index, int32_t value)
{
    if (index < 0)
        return kNegativeIndex;
    if (container == nullptr)
        return kRefused;
    AsContainer(container)->at(static_cast<uint32_t>(index)).setBool(static_cast<uint8_t>(value) != 0);
    return kStored;
}

int32_t Container_SetInt64At(void* container, int32_t index, int64_t value)
{
    if (index < 0)
        return kNegativeIndex;
    if (container == nullptr)
        return kRefused;
    AsContainer(container)->at(static_cast<uint32_t>(index)).setI64(value);
    return kStored;
}

int32_t Container_SetDoubleAt(void* container, int32_t index, double value)
{
    if (!std::isfinite(value))
        return kRefused;
    if (index < 0)
        return kNegativeIndex;
    if (container == nullptr)
        return kRefused;
    AsContainer(container)->at(static_cast<uint32_t>(index)).setDouble(value);
    return kStored;
}

int32_t Container_SetContainerAt(void* container, int32_t index, void* child, uint8_t transfer)
{
    if (index < 0)
        return kNegativeIndex;
    if (container == nullptr || child == nullptr)
        return kRefused;
    return StoreChild(AsContainer(container)->at(static_cast<uint32_t>(index)), *AsContainer(container), child,
                      transfer);
}

int32_t Container_SetContainerAt2(void* container, int32_t index, void* child, uint8_t transfer)
{
    return Container_SetContainerAt(container, index, child, transfer);
}

// The SDK's own measure of its JSON path; the program never calls it.
void Container_RunJsonBenchmark(int32_t rounds)
{
    tamber::JsonBenchmark::run(rounds > 0 ? rounds : 1000);
}

} // extern "C"

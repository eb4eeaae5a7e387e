// The factory operations that lower resource reads, stores, texture methods and
// GetDimensions to their nodes.
#include "ShaderCompiler/Cisl/IRFactory.h"

namespace CISL
{

namespace
{
// Gives the object type of a resource value, or null for a null value, a missing type or any other
// type. The test is what makes the cast valid, so callers need just one null check.
const ObjectType* ObjectOf(const IRValue* value)
{
    const Type* type = value ? value->m_pType : nullptr;
    if (!type || !(type->IsReadOnlyResource() || type->IsReadWriteResource()))
        return nullptr;
    return static_cast<const ObjectType*>(type);
}

// An argument that cannot be written turns into null instead of being cast to the wrong class.
IRLValue* AsLValue(IRValue* value)
{
    return value && value->IsLValue() ? static_cast<IRLValue*>(value) : nullptr;
}

// The optional argument at index, null when the call has fewer.
IRValue* Optional(IRValue* const* arguments, uint32_t count, uint32_t index)
{
    return index < count ? arguments[index] : nullptr;
}

// Follows member and index paths from the texture to its variable and marks it as used
// with a comparison sampler.
void MarkComparisonSampled(IRValue* texture)
{
    // For a texture reached as textures[2], the loop steps from the index node to its base and
    // flags the variable textures, so the flag covers the whole array.
    IRValue* value = texture;
    while (value && value->IsLValue())
    {
        auto* lvalue = static_cast<IRLValue*>(value);
        if (lvalue->IsMember() || lvalue->IsIndex())
        {
            value = static_cast<IRAccessLValue*>(lvalue)->m_pBase;
            continue;
        }
        // An l-value that is neither a path nor a variable ends the walk without a mark.
        if (auto* variable = dynamic_cast<IRVariable*>(lvalue))
            variable->m_nFlags |= IRVariable::kFlagComparisonSampled;
        return;
    }
}

// Fills the three operands that the sampling nodes have in common: texture, sampler, coordinates.
// It reads them without a check, so callers must have made sure that count is at least 3. Being a
// template, it returns the concrete node type, and the caller can go on to set the remaining
// fields.
template <class Node> Node* StartSampling(Node* node, IRValue* const* arguments)
{
    node->m_pTexture = arguments[0];
    node->m_pSampler = arguments[1];
    node->m_pCoordinates = arguments[2];
    return node;
}

bool KindIn(ObjectKind kind, std::initializer_list<ObjectKind> kinds)
{
    for (ObjectKind k : kinds)
        if (k == kind)
            return true;
    return false;
}
} // namespace

// Lowers an indexed read such as image[position]. Read-only resources give null here; their loads
// go through MakeTextureLoadOp.
IRValue* IRModule::MakeResourceLoad(const Type* elementType, IRValue* resource, IRValue* coordinates)
{
    const ObjectType* object = ObjectOf(resource);
    if (!object || !object->IsReadWriteResource() || !coordinates)
        return nullptr;
    if (object->IsBufferResource())
    {
        IRBufferLoad* load = Node<IRBufferLoad>(elementType);
        load->m_pResource = resource;
        load->m_pIndex = coordinates;
        return load;
    }
    IRTextureLoad* load = Node<IRTextureLoad>(elementType);
    load->m_pResource = resource;
    // An index has no room for a mip level, so level 0 is read.
    load->m_pMipLevel = GetConstant(ConstantValue::UInt(0));
    // The only read-write array texture: the slice rides in .z of the index.
    if (object->IsArrayTexture() || object->m_eKind == ObjectKind::RWTexture2DArray)
    {
        // An index of (5, 7, 2) is split into coordinates (5, 7) and slice 2.
        load->m_pCoordinates = SwizzleOf(coordinates, 2, 0, 1);
        load->m_pSlice = SwizzleOf(coordinates, 1, 2);
    }
    else
        load->m_pCoordinates = coordinates;
    return load;
}

// Lowers a load method whose location packs coordinates, slice and mip level into one vector; the
// resource kind decides how it is taken apart. The count is tested before arguments[0] is read.
IRValue* IRModule::MakeTextureLoadOp(const Type* type, IRValue* const* arguments, uint32_t count)
{
    const ObjectType* object = count >= 2 ? ObjectOf(arguments[0]) : nullptr;
    if (!object)
        return nullptr;
    IRValue* location = arguments[1];
    // Buffers take the location as a plain index, and arguments after it are ignored.
    if (object->IsBufferResource())
    {
        IRBufferLoad* load = Node<IRBufferLoad>(type);
        load->m_pResource = arguments[0];
        load->m_pIndex = location;
        return load;
    }
    if (object->IsMultisampled())
    {
        // A multisampled texture has no mip level in its location but needs a sample index as
        // third argument.
        if (count < 3)
            return nullptr;
        IRTextureLoadMS* load = Node<IRTextureLoadMS>(type);
        load->m_pResource = arguments[0];
        load->m_pCoordinates = location;
        load->m_pSampleIndex = arguments[2];
        // The offset is taken at exactly four arguments; a longer list leaves it null.
        load->m_pOffset = count == 4 ? arguments[3] : nullptr;
        return load;
    }
    IRTextureLoad* load = Node<IRTextureLoad>(type);
    load->m_pResource = arguments[0];
    if (object->IsArrayTexture())
    {
        // For an array, (8, 4, 3, 1) means texel (8, 4), slice 3, mip level 1: the level is in .w
        // and the slice in .z.
        load->m_pCoordinates = SwizzleOf(location, 2, 0, 1);
        load->m_pMipLevel = SwizzleOf(location, 1, 3);
        load->m_pSlice = SwizzleOf(location, 1, 2);
    }
    else if (object->Is3DTexture())
    {
        // For a 3D texture, (8, 4, 2, 1) means texel (8, 4, 2) at mip level 1.
        load->m_pCoordinates = SwizzleOf(location, 3, 0, 1, 2);
        load->m_pMipLevel = SwizzleOf(location, 1, 3);
    }
    else
    {
        // What remains is treated as two-dimensional: (8, 4, 1) means texel (8, 4) at mip level 1.
        load->m_pCoordinates = SwizzleOf(location, 2, 0, 1);
        load->m_pMipLevel = SwizzleOf(location, 1, 2);
    }
    // Here the third argument is the offset, whereas for multisampled textures it is the sample
    // index.
    load->m_pOffset = count == 3 ? arguments[2] : nullptr;
    return load;
}

// The count is the only thing checked in the sampling operations; the kinds of texture and sampler
// are not looked at. The check must come before StartSampling, which reads three arguments.
IRValue* IRModule::MakeSample(const Type* type, IRValue* const* arguments, uint32_t count)
{
    if (count < 3)
        return nullptr;
    IRSample* node = StartSampling(Node<IRSample>(type), arguments);
    node->m_pOffset = count == 4 ? arguments[3] : nullptr;
    return node;
}

// The level is required and follows the coordinates, which moves the optional offset to the fifth
// place.
IRValue* IRModule::MakeSampleLevel(const Type* type, IRValue* const* arguments, uint32_t count)
{
    if (count < 4)
        return nullptr;
    IRSampleLevel* node = StartSampling(Node<IRSampleLevel>(type), arguments);
    node->m_pLevel = arguments[3];
    node->m_pOffset = count == 5 ? arguments[4] : nullptr;
    return node;
}

IRValue* IRModule::MakeSampleBias(const Type* type, IRValue* const* arguments, uint32_t count)
{
    if (count < 4)
        return nullptr;
    IRSampleBias* node = StartSampling(Node<IRSampleBias>(type), arguments);
    node->m_pBias = arguments[3];
    node->m_pOffset = count == 5 ? arguments[4] : nullptr;
    return node;
}

// One node class serves both comparison forms; levelZero tells them apart.
IRValue* IRModule::MakeSampleCmp(const Type* type, IRValue* const* arguments, uint32_t count, bool levelZero)
{
    if (count < 4)
        return nullptr;
    IRSampleCmp* node = StartSampling(Node<IRSampleCmp>(type), arguments);
    node->m_pCompare = arguments[3];
    node->m_pOffset = count == 5 ? arguments[4] : nullptr;
    node->m_bLevelZero = levelZero;
    // The mark goes on the texture's variable while the IR is being built, so it is there for
    // anything that looks at the variable afterwards.
    MarkComparisonSampled(arguments[0]);
    return node;
}

// Both gradients are required, so the offset is the sixth argument.
IRValue* IRModule::MakeSampleGrad(const Type* type, IRValue* const* arguments, uint32_t count)
{
    if (count < 5)
        return nullptr;
    IRSampleGrad* node = StartSampling(Node<IRSampleGrad>(type), arguments);
    node->m_pGradientX = arguments[3];
    node->m_pGradientY = arguments[4];
    node->m_pOffset = count == 6 ? arguments[5] : nullptr;
    return node;
}

// The channel comes from the caller rather than from the argument list and is stored unchecked.
IRValue* IRModule::MakeGather(const Type* type, IRValue* const* arguments, uint32_t count, int32_t channel)
{
    if (count < 3)
        return nullptr;
    IRGather* node = StartSampling(Node<IRGather>(type), arguments);
    node->m_pOffset = count == 4 ? arguments[3] : nullptr;
    node->m_nChannel = channel;
    return node;
}

// Joins the argument layout of a comparison sample with the channel of a gather, and marks the
// texture like MakeSampleCmp.
IRValue* IRModule::MakeGatherCmp(const Type* type, IRValue* const* arguments, uint32_t count, int32_t channel)
{
    if (count < 4)
        return nullptr;
    IRGatherCmp* node = StartSampling(Node<IRGatherCmp>(type), arguments);
    node->m_pCompare = arguments[3];
    node->m_pOffset = count == 5 ? arguments[4] : nullptr;
    node->m_nChannel = channel;
    MarkComparisonSampled(arguments[0]);
    return node;
}

// Arguments after the coordinates are ignored.
IRValue* IRModule::MakeCalculateLod(const Type* type, IRValue* const* arguments, uint32_t count)
{
    return count >= 3 ? StartSampling(Node<IRCalculateLod>(type), arguments) : nullptr;
}

// Takes the resource and the sample index; there is no sampler, so StartSampling does not fit.
IRValue* IRModule::MakeGetSamplePosition(const Type* type, IRValue* const* arguments, uint32_t count)
{
    if (count < 2)
        return nullptr;
    IRGetSamplePosition* node = Node<IRGetSamplePosition>(type);
    node->m_pResource = arguments[0];
    node->m_pSampleIndex = arguments[1];
    return node;
}

// Picks the node class by texture kind and the meaning of the arguments by their count. Any
// mismatch returns null before something is appended, so the block stays unchanged.
IRGetDimensions* IRModule::AddGetDimensions(StatementBlock* block, IRValue* const* arguments, uint32_t count)
{
    const ObjectType* object = count >= 1 ? ObjectOf(arguments[0]) : nullptr;
    if (!object)
        return nullptr;
    // Gives the output at an index, or null when the argument is missing or is not an l-value;
    // marking uses later skips null outputs.
    auto out = [&](uint32_t index) { return AsLValue(Optional(arguments, count, index)); };
    IRGetDimensions* node = nullptr;
    const ObjectKind kind = object->m_eKind;
    if (KindIn(kind, {ObjectKind::Texture2D, ObjectKind::TextureCube, ObjectKind::RWTexture2D}))
    {
        // Five arguments are texture, mip level, width, height, levels; three are texture, width,
        // height.
        if (count != 5 && count != 3)
            return nullptr;
        node = Node<IRGetDimensions2D>();
        // Position of the width: with five arguments the mip level sits at 1 and pushes the
        // outputs to 2 and 3; with three they are at 1 and 2.
        const uint32_t first = count == 5 ? 2 : 1;
        // The short form asks about mip level 0 and has no level count to write.
        node->m_pMipLevel = count == 5 ? arguments[1] : GetConstant(ConstantValue::Int(0));
        node->m_pWidth = out(first);
        node->m_pHeight = out(first + 1);
        node->m_pLevels = count == 5 ? out(4) : nullptr;
    }
    else if (KindIn(kind, {ObjectKind::Texture2DArray, ObjectKind::TextureCubeArray, ObjectKind::RWTexture2DArray}))
    {
        // As above, with the element count after the height: at index 4 in the long form, followed
        // by the levels at 5, and at index 3 in the short form.
        if (count != 6 && count != 4)
            return nullptr;
        node = Node<IRGetDimensionsArray>();
        const uint32_t first = count == 6 ? 2 : 1;
        node->m_pMipLevel = count == 6 ? arguments[1] : GetConstant(ConstantValue::Int(0));
        node->m_pWidth = out(first);
        node->m_pHeight = out(first + 1);
        node->m_pElements = out(first + 2);
        node->m_pLevels = count == 6 ? out(5) : nullptr;
    }
    else if (KindIn(kind, {ObjectKind::Texture3D, ObjectKind::RWTexture3D}))
    {
        if (count != 4)
            return nullptr; // the mip-level form has no lowering
        node = Node<IRGetDimensions3D>();
        node->m_pWidth = out(1);
        node->m_pHeight = out(2);
        node->m_pDepth = out(3);
    }
    else if (kind == ObjectKind::Texture2DMS)
    {
        // Multisampled textures have a single form without a mip level; the sample count comes
        // last, after the element count in the array case.
        if (count != 4)
            return nullptr;
        node = Node<IRGetDimensionsMS>();
        node->m_pWidth = out(1);
        node->m_pHeight = out(2);
        node->m_pSamples = out(3);
    }
    else if (kind == ObjectKind::Texture2DMSArray)
    {
        if (count != 5)
            return nullptr;
        node = Node<IRGetDimensionsMSArray>();
        node->m_pWidth = out(1);
        node->m_pHeight = out(2);
        node->m_pElements = out(3);
        node->m_pSamples = out(4);
    }
    else
        return nullptr;
    // Shared by all the branches above, each of which has set node by now.
    node->m_pResource = arguments[0];
    return Append(block, node);
}

// Turns an assignment to an indexed resource into a store node that takes over the base and the
// index; the index node itself is not part of the result. A target such as a swizzle or a member
// of an element is not an index node and gives null.
IRStatement* IRModule::AddStore(StatementBlock* block, IRLValue* target, IRValue* value)
{
    if (!target || !target->IsIndex())
        return nullptr;
    auto* index = static_cast<IRIndex*>(target);
    const ObjectType* object = ObjectOf(index->m_pBase);
    // The store writes to the resource, so the base has to be an l-value as well.
    IRLValue* resource = AsLValue(index->m_pBase);
    if (!object || !object->IsReadWriteResource() || !resource)
        return nullptr;
    switch (object->m_eKind)
    {
    case ObjectKind::RWTexture2D:
    case ObjectKind::RWTexture3D:
    {
        IRStoreTexture* store = Node<IRStoreTexture>();
        store->m_pResource = resource;
        store->m_pCoordinates = index->m_pIndex;
        store->m_pValue = value;
        return Append(block, store);
    }
    case ObjectKind::RWTexture2DArray:
    {
        IRStoreTextureArray* store = Node<IRStoreTextureArray>();
        store->m_pResource = resource;
        // The same split as in MakeResourceLoad, so that reads and writes address the same slice.
        store->m_pCoordinates = SwizzleOf(index->m_pIndex, 2, 0, 1);
        store->m_pValue = value;
        store->m_pSlice = SwizzleOf(index->m_pIndex, 1, 2);
        return Append(block, store);
    }
    case ObjectKind::RWBuffer:
    case ObjectKind::RWStructuredBuffer:
    {
        IRStoreBuffer* store = Node<IRStoreBuffer>();
        store->m_pResource = resource;
        store->m_pIndex = index->m_pIndex;
        store->m_pValue = value;
        return Append(block, store);
    }
    // Other read-write kinds have no store node; nothing is appended for them.
    default:
        return nullptr;
    }
}

} // namespace CISL

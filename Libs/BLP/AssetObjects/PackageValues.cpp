// Asset values into package values. The package values share the asset values' strings
// (their String::BasicT members) rather than copying text.
#include "BLP/AssetObjects/Values.h"

#include "BLP/Values/ValueSet.h"

namespace AssetObjects
{
namespace
{
// The result points into the asset value itself, so that value must stay alive and in place as
// long as the package value is used. What is shared is m_String: text set through AssignBorrowed
// shows up here only if it was called with keepCopy.
BLP::PackageString* Shared(const String& text)
{
    return const_cast<BLP::PackageString*>(&text.m_String);
}

// Makes the package value on the heap with the parts common to all kinds; the caller owns it until
// a container accepts it. The type is carried over by number, so both ValueType enums must number
// their kinds alike.
template <class Package> Package* Begin(const Value& value)
{
    auto* result = new Package();
    result->m_eType = BLP::ValueType(int32_t(value.m_eType));
    result->m_pParamName = Shared(value.m_ParamName);
    return result;
}

BLP::Value* MakePackageValue(const FloatValue& value)
{
    auto* result = Begin<BLP::FloatValue>(value);
    result->m_fValue = value.m_fValue;
    return result;
}

BLP::Value* MakePackageValue(const IntValue& value)
{
    auto* result = Begin<BLP::IntValue>(value);
    result->m_nValue = value.m_nValue;
    return result;
}

BLP::Value* MakePackageValue(const BoolValue& value)
{
    auto* result = Begin<BLP::BoolValue>(value);
    result->m_bValue = value.m_bValue;
    return result;
}

BLP::Value* MakePackageValue(const RGBValue& value)
{
    auto* result = Begin<BLP::RGBValue>(value);
    result->m_Value = {value.m_r, value.m_g, value.m_b};
    return result;
}

BLP::Value* MakePackageValue(const StringValue& value)
{
    auto* result = Begin<BLP::StringValue>(value);
    result->m_pValue = Shared(value.m_Value);
    return result;
}

BLP::Value* MakePackageValue(const Coord2DValue& value)
{
    auto* result = Begin<BLP::Coord2DValue>(value);
    result->m_Value = {value.m_x, value.m_y};
    return result;
}

BLP::Value* MakePackageValue(const Coord3DValue& value)
{
    auto* result = Begin<BLP::Coord3DValue>(value);
    result->m_Value = {value.m_x, value.m_y, value.m_z};
    return result;
}

// Carries over the names alone. The bound m_pEntry stays behind with the asset value.
BLP::Value* MakePackageValue(const BLPEntryValue& value)
{
    auto* result = Begin<BLP::BLPEntryValue>(value);
    result->m_pLibraryName = Shared(value.m_LibraryName);
    result->m_pXLPClass = Shared(value.m_XLPClass);
    result->m_pEntryName = Shared(value.m_EntryName);
    result->m_pBLPPackage = Shared(value.m_BLPPackage);
    return result;
}

// Of the reference, just the element name and the root collection name are carried over; the
// template name, the path and the bound element are not.
BLP::Value* MakePackageValue(const ArtDefReferenceValue& value)
{
    auto* result = Begin<BLP::ArtDefReferenceValue>(value);
    result->m_pElementName = Shared(value.m_ElementName);
    result->m_pRootCollectionName = Shared(value.m_RootCollectionName);
    return result;
}

// An OBJECT value has no package form.
BLP::Value* MakePackageValue(const ObjectValue&)
{
    return nullptr;
}

// Takes ownership of `value`: the vector holds it after a successful push, and it is deleted here
// when the push fails. A null, as an OBJECT value gives, is ignored.
void Append(BLP::ValuePtrVector& values, BLP::Value* value)
{
    if (value != nullptr && !values.PushBack(BLP::BLPPtr<BLP::Value>(value)))
        delete value;
}

// A collection holds members of one type. A member of another type is skipped, and the test comes
// before the conversion so that nothing is allocated for it.
template <class Kind> void AppendToCollection(BLP::CollectionValue& target, const Kind& value)
{
    if (int32_t(target.m_eValueType) == int32_t(value.m_eType))
        Append(target.m_Values, MakePackageValue(value));
}

// The set takes the converted value over only when AddValue succeeds; otherwise it is still ours
// to delete.
template <class Kind> void AppendToSet(BLP::ValueSet& target, const Kind& value)
{
    BLP::Value* converted = MakePackageValue(value);
    if (converted != nullptr && !target.AddValue(converted))
        delete converted;
}
} // namespace

// A value kind without an override of its own adds nothing to a package, here as well as in the
// method below.
void Value::AddToPackageCollection(BLP::CollectionValue&) const
{
}

void Value::AddToPackageValueSet(BLP::ValueSet&) const
{
}

// The two bodies are repeated for each class because `*this` must have the concrete type there:
// that is what picks the right MakePackageValue overload. A new kind of value needs both an
// overload above and a line in the list below.
#define ASSET_PACKAGE_KIND(KIND)                                                                                       \
    void KIND::AddToPackageCollection(BLP::CollectionValue& target) const                                              \
    {                                                                                                                  \
        AppendToCollection(target, *this);                                                                             \
    }                                                                                                                  \
    void KIND::AddToPackageValueSet(BLP::ValueSet& target) const                                                       \
    {                                                                                                                  \
        AppendToSet(target, *this);                                                                                    \
    }
ASSET_PACKAGE_KIND(FloatValue)
ASSET_PACKAGE_KIND(IntValue)
ASSET_PACKAGE_KIND(BoolValue)
ASSET_PACKAGE_KIND(RGBValue)
ASSET_PACKAGE_KIND(StringValue)
ASSET_PACKAGE_KIND(ObjectValue)
ASSET_PACKAGE_KIND(Coord2DValue)
ASSET_PACKAGE_KIND(Coord3DValue)
ASSET_PACKAGE_KIND(BLPEntryValue)
ASSET_PACKAGE_KIND(ArtDefReferenceValue)
#undef ASSET_PACKAGE_KIND

void CollectionValue::AddToPackageCollection(BLP::CollectionValue&) const
{
}

// Converts the collection together with its members. A collection inside another collection is
// dropped, since the method above adds nothing.
void CollectionValue::AddToPackageValueSet(BLP::ValueSet& target) const
{
    const int32_t member = int32_t(m_eValueType);
    auto* collection = Begin<BLP::CollectionValue>(*this);
    // Only the numbers 0 to 10 are carried over as a member type; 11 or -1 becomes NONE, so no
    // unknown number is cast into the package enum.
    collection->m_eValueType = member >= 0 && member <= 10 ? BLP::ValueType(member) : BLP::ValueType::NONE;
    // The collection joins the set while still empty, so if it is refused no members have been
    // converted and there is just this one object to delete. After success it is filled through
    // the same pointer.
    if (!target.AddValue(collection))
    {
        delete collection;
        return;
    }
    // The count includes null members and members of the wrong type that are skipped below, so it
    // is an upper bound and the vector need not grow while it is filled.
    if (collection->m_Values.Capacity() < m_Values.Count())
        collection->m_Values.Reserve(m_Values.Count(), true);
    m_Values.ForEach([&](const Value* value) {
        if (value != nullptr)
            value->AddToPackageCollection(*collection);
    });
}
} // namespace AssetObjects

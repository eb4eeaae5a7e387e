// The timeline set's own serialization steps: the trigger payload shown through its kind's
// view in XML, the XML forms of its vectors and strings, and the run check of its timelines
// after a package or XML read.
#include <new>

#include "Serialization/Package/PackageReader.h"
#include "XMLSerialization/ArrayHandlers.h"
#include "XMLSerialization/Attribute.h"
#include "XMLSerialization/Element.h"
#include "XMLSerialization/ReadContext.h"
#include "XMLSerialization/Serializer.h"
#include "ZhqModelFramework/TimelineSetReflection.h"
#include "ZhqModelFramework/TimelineSetTypes.h"

namespace
{
using Trigger = TimelineSet::Trigger;
using Timeline = TimelineSet::Timeline;

// A longer kind name is read as Unknown without being looked up.
constexpr uint32_t kMaxKindNameLength = 255;

// The argument must be the Data member of a real Trigger, as the kind is found by stepping back 20
// bytes to the start of the trigger. A payload standing alone would give a foreign address.
// Returns a reference so that the reader can store the kind too.
int32_t& KindOf(void* dataField)
{
    return *reinterpret_cast<int32_t*>(static_cast<uint8_t*>(dataField) - offsetof(Trigger, Data));
}

bool IsAscii(const char* text, uint32_t length)
{
    // The cast matters where char is signed: a byte such as 0xC3 would be negative there and pass
    // as ASCII.
    for (uint32_t i = 0; i < length; ++i)
        if (static_cast<unsigned char>(text[i]) > 0x7f)
            return false;
    return true;
}

void MarkFailed(void* context)
{
    // Without a read context there is nowhere to record the failure, and only the caller's return
    // value tells of it.
    if (context != nullptr)
        static_cast<XMLSerialization::ReadContext*>(context)->MarkFailed();
}

// ---- strings ----

bool WriteStringXml(void* value, XML::Element& element, Serialization::HandlerContext)
{
    const auto& string = *static_cast<const BLP::PackageString*>(value);
    return element.SetValue(string.c_str(), string.Length());
}

bool ReadStringXml(void* value, XML::Element& element, Serialization::HandlerContext)
{
    const char* text = nullptr;
    uint32_t length = 0;
    if (!element.GetValueAscii(text, length))
        return false; // not 7-bit: the string keeps its value
    auto& string = *static_cast<BLP::PackageString*>(value);
    // Released only after the text was accepted, so a refused value leaves the old string alone.
    // Empty text ends here, with nothing to assign.
    BLP::ReleasePackageString(string); // never frees package bytes
    return length == 0 || string.Assign(text, length);
}

// ---- vectors ----

template <class T> bool WriteVectorXml(void* value, XML::Element& element, Serialization::HandlerContext context)
{
    const auto& vector = *static_cast<const BehaviorVector<T>*>(value);
    const Reflection::TypeInfo* type = Serialization::GetTypeInfo<T>();
    for (uint32_t i = 0; i < vector.Size(); ++i)
    {
        XML::Element child;
        // The reader goes by the number and order of the children and does not check this name.
        if (!element.AddChild(child) || !child.SetNameString("Element"))
            return false;
        XMLSerialization::WriteObject(&vector[i], type, child, context.context);
    }
    return true;
}

// Elements past `count` are ended; the ones added are default-constructed. False when the
// vector cannot grow (it is then unchanged).
template <class T> bool ResizeVector(BehaviorVector<T>& vector, uint32_t count)
{
    // Done before any element is touched, so a failure changes nothing. After it only one of the
    // two loops has work: going from 5 to 3 ends elements 3 and 4, going from 3 to 5 constructs
    // them.
    if (!vector.Reserve(count))
        return false;
    for (uint32_t i = count; i < vector.Size(); ++i)
        vector[i].~T();
    for (uint32_t i = vector.Size(); i < count; ++i)
        ::new (static_cast<void*>(vector.Data() + i)) T();
    // Set last, because both loops compare against the old size.
    vector.m_nCurrSize = count;
    return true;
}

// Gives up what an element owns before ReadVectorXml drops it.
void EndElement(Timeline& timeline)
{
    BLP::ReleasePackageString(timeline.TimelineID);
}
// A trigger holds only plain numbers. The overload exists so that ReadVectorXml compiles for both
// element types.
void EndElement(Trigger&)
{
}

// Fits the vector to the number of children, then reads each child over the element at its
// position. Elements that were already there are reused, not rebuilt. With 5 elements and 3
// children, elements 3 and 4 are released and the first three are read over.
template <class T> bool ReadVectorXml(void* value, XML::Element& element, Serialization::HandlerContext context)
{
    auto& vector = *static_cast<BehaviorVector<T>*>(value);
    const uint32_t count = element.CountChildren(1);
    for (uint32_t i = count; i < vector.Size(); ++i)
        EndElement(vector[i]);
    // Shrinks the vector here already, so ResizeVector does not end the released elements a second
    // time.
    if (count < vector.Size())
        vector.m_nCurrSize = count;
    if (!ResizeVector(vector, count))
    {
        MarkFailed(context.context);
        return false;
    }
    const Reflection::TypeInfo* type = Serialization::GetTypeInfo<T>();
    XML::Element child;
    element.GetFirstChild(child);
    for (uint32_t i = 0; i < count && child.IsValid(); ++i)
    {
        XMLSerialization::ReadObject(&vector[i], type, child, context.context);
        // A separate variable, so that child is not overwritten while its sibling is being looked
        // up.
        XML::Element next;
        child.GetNextSibling(next);
        child = next;
    }
    return true;
}

// Handlers are looked up by the type's descriptor name, so each vector type needs its own
// registration.
template <class T> void RegisterVectorXml()
{
    const Reflection::TypeInfo* type = Serialization::GetTypeInfo<BehaviorVector<T>>();
    XMLSerialization::GetReaderRegistry().Register(type->name, Serialization::Handler::Make(&ReadVectorXml<T>));
    XMLSerialization::GetWriterRegistry().Register(type->name, Serialization::Handler::Make(&WriteVectorXml<T>));
}

// A run past the triggers is refused; the run is emptied so nothing downstream reads past.
int32_t EmptyBadRuns(TimelineSet& set)
{
    // Every pass empties one run, and an empty run at 0 can never be bad again, so the loop ends.
    // With 4 triggers and the runs (0, 2), (3, 4) and (9, 1), timelines 1 and 2 are emptied and 1
    // is returned. The result is -1 if all runs fit.
    const int32_t first = set.FindBadTimelineRun();
    for (int32_t bad = first; bad >= 0; bad = set.FindBadTimelineRun())
    {
        set.Timelines[uint32_t(bad)].TriggerStart = 0;
        set.Timelines[uint32_t(bad)].TriggerCount = 0;
    }
    return first;
}

// The argument must be the Timelines member of a TimelineSet, as the set is found 32 bytes before
// it.
TimelineSet& SetOfTimelines(void* field)
{
    return *reinterpret_cast<TimelineSet*>(static_cast<uint8_t*>(field) - offsetof(TimelineSet, Timelines));
}
} // namespace

bool TimelineSet::Trigger::WriteDataXml(void* field, XML::Element& element, Serialization::HandlerContext context)
{
    const int32_t kind = KindOf(field);
    String::Global name;
    Serialization::EnumToString(name, kind, Serialization::GetEnumTable<TriggerType>());
    XMLSerialization::Attribute attribute;
    if (!element.AddAttribute(attribute) || !attribute.SetNameString("Type") || !attribute.SetValueString(name.m_sz))
        return false;
    // The view's fields go onto the same element as the attribute. A kind without a view writes
    // the attribute alone, so its payload words do not appear in the XML.
    if (const Reflection::TypeInfo* view = TriggerKindRecord(kind))
        XMLSerialization::WriteObject(field, view, element, context.context);
    return true;
}

// Returns true on every path, so a bad kind does not fail the read. "Sound" gives 2 and reads the
// payload through the sound view, a name that matches nothing gives -1, and a missing or unusable
// attribute gives Unknown. The last two leave the payload as it was.
bool TimelineSet::Trigger::ReadDataXml(void* field, XML::Element& element, Serialization::HandlerContext context)
{
    int32_t& kind = KindOf(field);
    XMLSerialization::Attribute attribute;
    const char* text = nullptr;
    uint32_t length = 0;
    // The order matters: GetValue fills in the text and length that the later conditions use.
    if (!element.FindAttribute(attribute, "Type") || !attribute.GetValue(text, length) || !IsAscii(text, length) ||
        length > kMaxKindNameLength)
    {
        kind = Unknown;
        return true;
    }
    const String::Global name = length != 0 ? String::Global(text, length) : String::Global("");
    // Stores the kind in the trigger itself through the reference, before the view is chosen from
    // it.
    kind = Serialization::EnumFromString(name, Serialization::GetEnumTable<TriggerType>());
    if (const Reflection::TypeInfo* view = TriggerKindRecord(kind))
        XMLSerialization::ReadObject(field, view, element, context.context);
    return true;
}

namespace ZhqModelFramework
{
namespace TimelineSetSteps
{
void ReadTimelinesPackage(void* field, Serialization::PackageFieldContext context)
{
    // The vector has to be read first, as the run check looks at its elements. It also relies on
    // Triggers having been read by then.
    Serialization::Detail::ReadVectorField(field, context, &Serialization::Descriptor<Timeline>::Get);
    auto& reader = *static_cast<Serialization::PackageReader*>(context.owner);
    TimelineSet& set = SetOfTimelines(field);
    const int32_t bad = EmptyBadRuns(set);
    // Bad runs are emptied even if the reader has already failed, but an earlier failure keeps its
    // message. Only the first bad timeline is named.
    if (bad >= 0 && !reader.HasFailed())
        reader.Fail("timeline %d runs past the %u triggers of its set", bad, set.Triggers.Size());
}

bool ReadTimelinesXml(void* field, XML::Element& element, Serialization::HandlerContext context)
{
    // The vector could not grow. ReadVectorXml has already marked the failure, and the runs are
    // not checked.
    if (!ReadVectorXml<Timeline>(field, element, context))
        return false;
    if (EmptyBadRuns(SetOfTimelines(field)) < 0)
        return true;
    MarkFailed(context.context);
    return false;
}
} // namespace TimelineSetSteps

// Can be called any number of times: the static initializer runs once, and C++ makes other threads
// wait for it.
void RegisterTimelineSetTypes()
{
    // Handlers go in before the records are handed out, so no plan is compiled without them.
    static const bool s_registered = [] {
        const Reflection::TypeInfo* string = Serialization::GetTypeInfo<BLP::PackageString>();
        XMLSerialization::GetReaderRegistry().Register(string->name, Serialization::Handler::Make(&ReadStringXml));
        XMLSerialization::GetWriterRegistry().Register(string->name, Serialization::Handler::Make(&WriteStringXml));
        // For the two payload words of TriggerData.
        XMLSerialization::RegisterFixedArrayHandlers<uint32_t, 2>();
        RegisterVectorXml<Trigger>();
        RegisterVectorXml<Timeline>();
        Serialization::GetEnumTable<TimelineSet::TriggerType>();
        // The results are dropped: the calls are made so that the payload views are requested
        // here, after the handlers are in, and not first during a read or write.
        for (int32_t kind = TimelineSet::AssetVFX; kind <= TimelineSet::Light; ++kind)
            TimelineSet::TriggerKindRecord(kind);
        Serialization::GetTypeInfo<TimelineSet>();
        return true;
    }();
    (void)s_registered;
}
} // namespace ZhqModelFramework

/*
 * Carries each administration record in two directions: one set of overloads writes a record's
 * fields under fixed keys into a request container, the other reads a response container back into
 * a record. On the way out, nested containers are deep-copied, so what the caller passed in is
 * neither changed nor given away. On the way in, the new value is made first and the old field
 * freed only once that worked, so a failed allocation leaves no field pointing at freed memory.
 * Helpers at the top handle one field each, and the overloads pass their failure codes up.
 */
#include "Tamber/CInterface/TelemetryRecords.h"

#include <cstddef>
#include <cstring>

#include "Tamber/Framework/Container.h"
#include "Tamber/Framework/Keys.h"
#include "Tamber/Framework/Memory.h"
#include "Tamber/Framework/Utility.h"

namespace tamber::TelemetryRecords {
namespace {

namespace k = tamber::keys;

constexpr int32_t kDone = TELEMETRY_SUCCESS;
constexpr int32_t kRefused = TELEMETRY_FAILED_INVALID_PARAMETERS;
constexpr int32_t kNoMemory = TELEMETRY_FAILED_OUT_OF_MEMORY;

// Null and a text of length zero count alike, so a C caller may leave a text out either way.
bool IsEmpty(const char* text)
{
    return text == nullptr || text[0] == '\0';
}

// The server's fields are 32 bits wide: only the low 32 bits go out, read as signed.
int64_t Low32(uint64_t value)
{
    // The cut wraps instead of clamping: 3000000000 goes out as -1294967296, and 4294967296 goes
    // out as 0.
    return static_cast<int32_t>(static_cast<uint32_t>(value));
}

bool PutText(Container& into, const staticstring& key, const char* text)
{
    return into.insertString(key, text) != Container::end();
}

// A copy of the caller's container goes into the request, so that the request's end frees
// only what it made.
int32_t PutCopy(Container& into, const staticstring& key, void* source, bool asArray)
{
    // A null source is no failure: the key is simply left out of the request.
    if (source == nullptr)
        return kDone;
    Container* copy = Container::createCopy(*static_cast<Container*>(source));
    if (copy == nullptr)
        return kNoMemory;
    // The mark is only ever set here, never cleared, so a source that is already an array stays
    // one when asArray is false.
    if (asArray)
        copy->m_isArray = 1;
    // The caller's tag came with the copy; the request frees only what it owns.
    copy->setOwner(Container::kOwnedBySdk);
    copy->m_deleteWithParent = 1;
    // A successful insert ties the copy's life to the request. Only when it fails does the copy
    // still belong to this function, which then has to destroy it.
    if (into.insert(key, copy) == Container::end()) {
        Container::destroy(copy);
        return kNoMemory;
    }
    return kDone;
}

int32_t TakeText(Container& from, const staticstring& key, char*& field)
{
    string text;
    if (from.findString(key, text) == Container::end())
        return kDone;
    char* copy = copyText(text.c_str());
    if (copy == nullptr)
        return kNoMemory;
    // The old text goes only after the copy exists, so running out of memory leaves the field with
    // its former, still valid text. Because it is freed here, the field must hold null or a block
    // from the SDK's memory functions; a literal or a stack buffer would break this.
    freeMemory(field);
    field = copy;
    return kDone;
}

// A deep copy of the response's child, left to its record rather than to any parent.
int32_t TakeContainer(Container& from, const staticstring& key, void*& field)
{
    Container* child = nullptr;
    if (from.findContainer(key, child) == Container::end() || child == nullptr)
        return kDone;
    Container* copy = Container::createCopy(*child);
    if (copy == nullptr)
        return kNoMemory;
    copy->m_deleteWithParent = 0;
    copy->m_parent = nullptr;
    // The record's former container ends here, so the field has to be null or a container that the
    // record alone owns.
    Container_Free(field);
    field = copy;
    return kDone;
}

// Stops at the first text that fails. Fields earlier in the list then already hold their new texts
// while later ones keep the old, so a failed call can leave a mix that the calling overload or its
// caller has to deal with.
int32_t TakeTexts(Container& from, std::initializer_list<std::pair<const staticstring*, char**>> fields)
{
    for (const auto& [key, field] : fields)
        if (TakeText(from, *key, *field) != kDone)
            return kNoMemory;
    return kDone;
}

// All of these must be present before fromResponse reads a single property. A key added to
// ReadProperties belongs here as well, or its absence would quietly read as 0 or false.
const staticstring* const kProperties[] = {&k::k_flushAtQueueMemSizeBytes,
                                           &k::k_flushAtQueueSize,
                                           &k::k_periodicEventIntervalSeconds,
                                           &k::k_shouldFlushAtQueueSize,
                                           &k::k_shouldFlushAtQueueMemSize,
                                           &k::k_shouldSendPeriodicEvents,
                                           &k::k_maxBufferBytes};

// Zero stands both for a stored 0 and for a missing key. A caller that must tell them apart has to
// look for the key first, as fromResponse does with kProperties.
int64_t ReadI64(Container& from, const staticstring& key)
{
    const Container::iterator found = from.find(key);
    return found != Container::end() ? found->toInt64() : 0;
}

// A missing key reads as 0.0, so a group that comes without a sampling percentage ends up with
// 0.0.
double ReadDouble(Container& from, const staticstring& key)
{
    const Container::iterator found = from.find(key);
    return found != Container::end() ? found->toDouble() : 0.0;
}

void ReadProperties(Container& properties, TelemetryConfigDef& record)
{
    // The unsigned cast undoes the wrap of Low32: a value read as -1294967296 becomes 3000000000
    // again.
    record.flushAtQueueMemSizeBytes = static_cast<uint32_t>(ReadI64(properties, k::k_flushAtQueueMemSizeBytes));
    record.flushAtQueueSize = static_cast<int32_t>(ReadI64(properties, k::k_flushAtQueueSize));
    record.periodicEventIntervalSeconds = static_cast<int32_t>(ReadI64(properties, k::k_periodicEventIntervalSeconds));
    // The same three pairs of key and bit that toRequest writes out; a pair changed on one side
    // has to change on the other.
    const std::pair<const staticstring*, int32_t> bits[] = {
        {&k::k_shouldFlushAtQueueSize, TELEMETRY_FLUSH_AT_QUEUE_SIZE},
        {&k::k_shouldFlushAtQueueMemSize, TELEMETRY_FLUSH_AT_QUEUE_MEM_SIZE},
        {&k::k_shouldSendPeriodicEvents, TELEMETRY_SEND_PERIODIC_EVENTS}};
    for (const auto& [key, bit] : bits) {
        bool on = false;
        if (properties.findBool(*key, on) != Container::end() && on)
            record.flags |= bit;
    }
    record.maxBufferBytes = static_cast<uint64_t>(ReadI64(properties, k::k_maxBufferBytes));
}

void FreeGroups(TelemetryConfigDef& record)
{
    // The count is used only when the array exists, so null groups with a leftover count do no
    // harm. Entries free their own texts before the block holding them goes, and pointer and count
    // are reset together so that they never disagree.
    if (record.groups != nullptr)
        for (int64_t i = 0; i < record.groupCount; ++i)
            Telemetry_FreeGroupConfigDef(&record.groups[i]);
    freeMemory(record.groups);
    record.groups = nullptr;
    record.groupCount = 0;
}

int32_t ReadGroups(Container& groups, TelemetryConfigDef& record)
{
    const uint64_t count = groups.size();
    auto* entries = count != 0 ? static_cast<TelemetryEventDefGroupConfigDef*>(
                                     allocateWithRetry(count * sizeof(TelemetryEventDefGroupConfigDef)))
                               : nullptr;
    // An empty array in the response is valid: nothing is allocated, entries stays null, and the
    // record ends with null groups and a count of 0.
    if (count != 0 && entries == nullptr)
        return kNoMemory;
    uint64_t at = 0;
    for (Container::iterator element = groups.begin(); element != Container::end(); ++element, ++at) {
        // Nothing has cleared the block, so each entry is initialised before use. TakeText frees
        // the old value of its field and would otherwise free a garbage pointer.
        Telemetry_InitGroupConfigDef(&entries[at]);
        Container* group = element->isOfType(Container::T_Container) ? element->AsContainer() : nullptr;
        // An element that is no container still keeps its place as an initialised entry, because
        // the index moves on with the iterator. With three elements and a bad second one, entries
        // 0 and 2 are filled and the count is 3.
        if (group == nullptr)
            continue;
        if (TakeText(*group, k::k_eventDefGroupId, entries[at].eventDefGroupId) != kDone) {
            // Entries up to and including this one are initialised, later ones are not, so the
            // clean-up must stop here. A failure at index 2 frees 0, 1 and 2.
            for (uint64_t done = 0; done <= at; ++done)
                Telemetry_FreeGroupConfigDef(&entries[done]);
            freeMemory(entries);
            return kNoMemory;
        }
        entries[at].percentSampled = ReadDouble(*group, k::k_percentSampled);
        entries[at].priority = ReadI64(*group, k::k_priority);
    }
    // The old array is given up only now; the failures above return with the record's groups
    // untouched.
    FreeGroups(record);
    record.groups = entries;
    record.groupCount = static_cast<int64_t>(count);
    return kDone;
}

} // namespace

bool isIdText(const char* text)
{
    // The empty test comes first because it also keeps null away from the string constructor.
    return !IsEmpty(text) && Utility::isHexString(string(text));
}

char* copyText(const char* text)
{
    if (text == nullptr)
        return nullptr;
    const size_t length = std::strlen(text);
    // The extra byte is for the terminating zero: "abc" has length 3, and 4 bytes are allocated
    // and copied.
    auto* copy = static_cast<char*>(allocateWithRetry(length + 1));
    if (copy != nullptr)
        std::memcpy(copy, text, length + 1);
    return copy;
}

int32_t toRequest(const TelemetryConfigDef& record, Container& request)
{
    // An id that is empty or not hexadecimal is left out, not refused, so a record without a
    // usable id still makes a request.
    if (isIdText(record.configDefId))
        PutText(request, k::k_configDefId, record.configDefId);
    if (!IsEmpty(record.name))
        PutText(request, k::k_name, record.name);
    if (PutCopy(request, k::k_criteria, record.criteria, true) != kDone)
        return kNoMemory;

    Container* properties = Container::create();
    if (properties == nullptr)
        return kNoMemory;
    properties->insertI64(k::k_flushAtQueueMemSizeBytes, Low32(record.flushAtQueueMemSizeBytes));
    properties->insertI64(k::k_flushAtQueueSize, record.flushAtQueueSize);
    properties->insertI64(k::k_periodicEventIntervalSeconds, record.periodicEventIntervalSeconds);
    properties->insertBool(k::k_shouldFlushAtQueueSize, (record.flags & TELEMETRY_FLUSH_AT_QUEUE_SIZE) != 0);
    properties->insertBool(k::k_shouldFlushAtQueueMemSize, (record.flags & TELEMETRY_FLUSH_AT_QUEUE_MEM_SIZE) != 0);
    properties->insertBool(k::k_shouldSendPeriodicEvents, (record.flags & TELEMETRY_SEND_PERIODIC_EVENTS) != 0);
    properties->insertI64(k::k_maxBufferBytes, Low32(record.maxBufferBytes));
    // Once inserted, the properties belong to the request and later failures need not destroy
    // them.
    if (request.insert(k::k_properties, properties) == Container::end()) {
        Container::destroy(properties);
        return kNoMemory;
    }

    Container* groups = Container::create();
    if (groups == nullptr)
        return kNoMemory;
    groups->m_isArray = 1;
    // The array is attached while still empty. From then on a failure in the loop has to destroy
    // only the one group not yet attached, and a record without groups sends an empty array
    // instead of no key.
    if (request.insert(k::k_eventDefGroupConfigDefs, groups) == Container::end()) {
        Container::destroy(groups);
        return kNoMemory;
    }
    // Null groups or a negative count give 0, so a count of 5 beside a null array sends no
    // entries.
    const int64_t count = record.groups != nullptr && record.groupCount > 0 ? record.groupCount : 0;
    for (int64_t i = 0; i < count; ++i) {
        const TelemetryEventDefGroupConfigDef& entry = record.groups[i];
        Container* group = Container::create();
        if (group == nullptr)
            return kNoMemory;
        if (entry.eventDefGroupId != nullptr)
            PutText(*group, k::k_eventDefGroupId, entry.eventDefGroupId);
        group->insertDouble(k::k_percentSampled, entry.percentSampled);
        group->insertI64(k::k_priority, entry.priority);
        if (groups->pushBackContainer(group) == Container::end()) {
            Container::destroy(group);
            return kRefused; // more entries than an array holds
        }
    }
    return kDone;
}

int32_t toRequest(const TelemetryEventDef& record, Container& request)
{
    // Both checks come before the first insert, so a refused record leaves the request untouched.
    // The other three ids are optional and are dropped when they are not id text.
    if (!isIdText(record.appGroupId) || IsEmpty(record.name))
        return kRefused;
    PutText(request, k::k_appGroupId, record.appGroupId);
    PutText(request, k::k_name, record.name);
    if (isIdText(record.eventDefId))
        PutText(request, k::k_eventDefId, record.eventDefId);
    if (isIdText(record.eventDefTemplateId))
        PutText(request, k::k_eventDefTemplateId, record.eventDefTemplateId);
    if (isIdText(record.eventDefGroupId))
        PutText(request, k::k_eventDefGroupId, record.eventDefGroupId);
    return PutCopy(request, k::k_schema, record.schema, false);
}

int32_t toRequest(const TelemetryEventDefGroup& record, Container& request)
{
    if (IsEmpty(record.name) || !isIdText(record.appGroupId))
        return kRefused;
    PutText(request, k::k_appGroupId, record.appGroupId);
    PutText(request, k::k_name, record.name);
    if (isIdText(record.eventDefGroupId))
        PutText(request, k::k_eventDefGroupId, record.eventDefGroupId);
    request.insertI64(k::k_version, record.version);
    return kDone;
}

int32_t toRequest(const TelemetryEventDefTemplate& record, Container& request)
{
    if (IsEmpty(record.name) || !isIdText(record.appGroupId))
        return kRefused;
    PutText(request, k::k_appGroupId, record.appGroupId);
    PutText(request, k::k_name, record.name);
    // Only null leaves the parent out; any other text is sent as given.
    if (record.parentEventDefTemplateId != nullptr)
        PutText(request, k::k_parentEventDefTemplateId, record.parentEventDefTemplateId);
    return PutCopy(request, k::k_schema, record.schema, true);
}

int32_t fromResponse(Container& response, TelemetryConfigDef& record)
{
    Container* properties = nullptr;
    const bool hasProperties =
        response.findContainer(k::k_properties, properties) != Container::end() && properties != nullptr;
    // Runs ahead of the first write to the record. A response with no properties container at all
    // passes, and those fields then keep their values.
    if (hasProperties)
        for (const staticstring* key : kProperties)
            if (!properties->exists(*key))
                return kRefused; // a partial answer changes nothing
    if (TakeTexts(response, {{&k::k_configDefId, &record.configDefId}, {&k::k_name, &record.name}}) != kDone)
        return kNoMemory;
    if (hasProperties)
        ReadProperties(*properties, record);
    Container* groups = nullptr;
    if (response.findContainer(k::k_eventDefGroupConfigDefs, groups) != Container::end() && groups != nullptr &&
        ReadGroups(*groups, record) != kDone) {
        Container_Free(record.criteria);
        record.criteria = nullptr;
        return kNoMemory;
    }
    int64_t priority = 0;
    if (response.findI64(k::k_priority, priority) != Container::end())
        record.priority = priority;
    return TakeContainer(response, k::k_criteria, record.criteria);
}

int32_t fromResponse(Container& response, TelemetryEventDef& record)
{
    if (TakeTexts(response, {{&k::k_appGroupId, &record.appGroupId},
                             {&k::k_eventDefId, &record.eventDefId},
                             {&k::k_eventDefTemplateId, &record.eventDefTemplateId},
                             {&k::k_eventDefGroupId, &record.eventDefGroupId},
                             {&k::k_name, &record.name}}) != kDone ||
        TakeContainer(response, k::k_schema, record.schema) != kDone) {
        // On failure the whole record goes to its free function. The group and template overloads
        // return without doing so, which leaves whatever was already filled in to their caller.
        Telemetry_FreeEventDef(&record);
        return kNoMemory;
    }
    return kDone;
}

int32_t fromResponse(Container& response, TelemetryEventDefGroup& record)
{
    if (TakeTexts(response, {{&k::k_appGroupId, &record.appGroupId},
                             {&k::k_eventDefGroupId, &record.eventDefGroupId},
                             {&k::k_name, &record.name}}) != kDone)
        return kNoMemory;
    int64_t version = 0;
    if (response.findI64(k::k_version, version) != Container::end())
        record.version = static_cast<int32_t>(version);
    return kDone;
}

int32_t fromResponse(Container& response, TelemetryEventDefTemplate& record)
{
    if (TakeTexts(response, {{&k::k_appGroupId, &record.appGroupId},
                             {&k::k_eventDefTemplateId, &record.eventDefTemplateId},
                             {&k::k_parentEventDefTemplateId, &record.parentEventDefTemplateId},
                             {&k::k_name, &record.name}}) != kDone)
        return kNoMemory;
    return TakeContainer(response, k::k_schema, record.schema);
}

} // namespace tamber::TelemetryRecords

// C callers compile against these layouts, so a field added, moved or resized must stop the build
// here. The numbers fit eight-byte pointers.
static_assert(sizeof(TelemetryConfigDef) == 80 && offsetof(TelemetryConfigDef, maxBufferBytes) == 40 &&
              offsetof(TelemetryConfigDef, criteria) == 72);
static_assert(sizeof(TelemetryEventDefGroupConfigDef) == 24 &&
              offsetof(TelemetryEventDefGroupConfigDef, priority) == 16);
// Five text pointers of 8 bytes each put the schema at 40, and its own 8 bytes make 48.
static_assert(sizeof(TelemetryEventDef) == 48 && offsetof(TelemetryEventDef, schema) == 40);
static_assert(sizeof(TelemetryEventDefGroup) == 32 && offsetof(TelemetryEventDefGroup, version) == 24);
static_assert(sizeof(TelemetryGeneratedConfig) == 16);

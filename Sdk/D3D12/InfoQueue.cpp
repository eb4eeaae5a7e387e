// The debug layer: the debug interface, the info queue with its filters, the debug device's
// live-object report, and names and private data of device objects.
#include "Internal.h"

#include <algorithm>
#include <cstring>
#include <mutex>

// Names and private data live beside the object, made on first use.
struct ID3D12Object::Data
{
    // Empty both when no name was set and when a null one was.
    std::u16string name;
    struct Entry
    {
        GUID guid;
        std::vector<uint8_t> bytes;
    };
    std::vector<Entry> entries;
};

// Defined here because Data is complete only in this source. Deleting null is fine for an object
// that never had a name or data.
ID3D12Object::~ID3D12Object()
{
    delete m_data;
}

void ID3D12Object::SetName(const char16_t* name)
{
    if (!m_data)
        m_data = new Data();
    m_data->name = name ? name : u"";
}

// The pointer belongs to the object: it is good until the next SetName or the object's end. Never
// returns null.
const char16_t* ID3D12Object::GetName() const
{
    return m_data ? m_data->name.c_str() : u"";
}

// Keeps a copy of the bytes, at most one entry per GUID: a second call with the same GUID replaces
// the first one's bytes.
HRESULT ID3D12Object::SetPrivateData(const GUID& guid, UINT size, const void* data)
{
    if (!m_data)
        m_data = new Data();
    auto& entries = m_data->entries;
    auto found = std::find_if(entries.begin(), entries.end(), [&](const Data::Entry& e) { return e.guid == guid; });
    // A zero size or null data removes the entry, and succeeds even when there was none.
    if (size == 0 || !data)
    {
        if (found != entries.end())
            entries.erase(found);
        return S_OK;
    }
    const auto* bytes = static_cast<const uint8_t*>(data);
    if (found == entries.end())
        entries.push_back({guid, std::vector<uint8_t>(bytes, bytes + size)});
    else
        found->bytes.assign(bytes, bytes + size);
    return S_OK;
}

// `size` is the buffer's capacity going in and the entry's size coming out. For a 16-byte entry,
// null data gives 16 and S_OK; a capacity of 8 gives 16 and DXGI_ERROR_MORE_DATA with nothing
// copied; a capacity of 32 copies 16 bytes and sets 16.
HRESULT ID3D12Object::GetPrivateData(const GUID& guid, UINT* size, void* data)
{
    if (!size)
        return E_INVALIDARG;
    if (m_data)
    {
        for (const Data::Entry& entry : m_data->entries)
        {
            if (!(entry.guid == guid))
                continue;
            UINT needed = UINT(entry.bytes.size());
            if (!data)
            {
                *size = needed;
                return S_OK;
            }
            if (*size < needed)
            {
                *size = needed;
                return DXGI_ERROR_MORE_DATA;
            }
            std::memcpy(data, entry.bytes.data(), needed);
            *size = needed;
            return S_OK;
        }
    }
    *size = 0;
    return DXGI_ERROR_NOT_FOUND;
}

namespace D3D12Internal
{
namespace
{
// Holds no state of its own: the switch lies outside the object, so releasing this interface does
// not turn the layer off.
class Debug final : public ID3D12Debug
{
public:
    void EnableDebugLayer() override { EnableDebugLayerForDevices(); }
};

// Allow and deny lists for one stage of the queue, storage or retrieval. It has no lock; InfoQueue
// guards it with its own.
struct Filter
{
    std::vector<UINT> allowSeverities, denySeverities, allowIds, denyIds, allowCategories, denyCategories;

    // Entries add up over calls and are never replaced. The first entry in an empty allow list
    // narrows the filter, since until then that list let every value through.
    void Add(const D3D12_INFO_QUEUE_FILTER& filter)
    {
        Append(allowCategories, filter.AllowList.pCategoryList, filter.AllowList.NumCategories);
        Append(denyCategories, filter.DenyList.pCategoryList, filter.DenyList.NumCategories);
        Append(allowSeverities, filter.AllowList.pSeverityList, filter.AllowList.NumSeverities);
        Append(denySeverities, filter.DenyList.pSeverityList, filter.DenyList.NumSeverities);
        Append(allowIds, filter.AllowList.pIDList, filter.AllowList.NumIDs);
        Append(denyIds, filter.DenyList.pIDList, filter.DenyList.NumIDs);
    }
    // A message must pass all three checks. With severity 1 allowed and id 5 denied, severity 1
    // with id 6 passes, severity 1 with id 5 does not, and neither does severity 2 with any id.
    bool Passes(UINT category, UINT severity, UINT id) const
    {
        return Check(allowCategories, denyCategories, category) && Check(allowSeverities, denySeverities, severity) &&
               Check(allowIds, denyIds, id);
    }

private:
    template <class T> static void Append(std::vector<UINT>& to, const T* values, UINT count)
    {
        // A null list adds nothing, whatever its count says.
        for (UINT i = 0; values && i < count; ++i)
            to.push_back(UINT(values[i]));
    }
    static bool Check(const std::vector<UINT>& allow, const std::vector<UINT>& deny, UINT value)
    {
        // An empty allow list allows everything; the deny list is asked afterwards, so it wins
        // over an allowed value.
        if (!allow.empty() && std::find(allow.begin(), allow.end(), value) == allow.end())
            return false;
        return std::find(deny.begin(), deny.end(), value) == deny.end();
    }
};

// No category is stored: the queue filters and reports every message as category 0.
struct StoredMessage
{
    D3D12_MESSAGE_SEVERITY severity;
    D3D12_MESSAGE_ID id;
    std::string text;
};

// Messages kept at most; the oldest go first, as the real queue does.
constexpr size_t kMaxStoredMessages = 1024;
} // namespace

// Messages enter through Deliver, past the storage filter, and are read through the retrieval
// filter, which hides but does not remove them. One lock covers both filters and the list. The
// class sits outside the unnamed namespace because Internal.h declares it.
class InfoQueue final : public ID3D12InfoQueue
{
public:
    // Registered in the constructor's body, when the lock and the lists already exist, so a
    // message may arrive at once.
    InfoQueue() { RegisterInfoQueue(this); }
    // The body runs before the members are destroyed, so the queue is taken off the register while
    // its lock is still usable.
    ~InfoQueue() override { UnregisterInfoQueue(this); }

    HRESULT AddStorageFilterEntries(const D3D12_INFO_QUEUE_FILTER* filter) override
    {
        if (!filter)
            return E_INVALIDARG;
        std::lock_guard<std::mutex> guard(m_lock);
        m_storage.Add(*filter);
        return S_OK;
    }
    HRESULT AddRetrievalFilterEntries(const D3D12_INFO_QUEUE_FILTER* filter) override
    {
        if (!filter)
            return E_INVALIDARG;
        std::lock_guard<std::mutex> guard(m_lock);
        m_retrieval.Add(*filter);
        return S_OK;
    }
    UINT64 GetNumStoredMessages() override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_messages.size();
    }
    UINT64 GetNumStoredMessagesAllowedByRetrievalFilter() override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Filtered at the time of the call, so a retrieval filter added later also hides messages
        // stored earlier.
        return UINT64(std::count_if(m_messages.begin(), m_messages.end(),
                                    [&](const StoredMessage& m) { return m_retrieval.Passes(0, m.severity, m.id); }));
    }
    // `index` counts only messages the retrieval filter passes. Callers ask for the size with a
    // null message, then call again with a buffer. The lock is not held between the two calls, so
    // new messages or a clear can change what an index names.
    HRESULT GetMessage(UINT64 index, D3D12_MESSAGE* message, size_t* byteLength) override
    {
        if (!byteLength)
            return E_INVALIDARG;
        std::lock_guard<std::mutex> guard(m_lock);
        UINT64 seen = 0;
        for (const StoredMessage& stored : m_messages)
        {
            // `seen` advances only for messages that pass, as the left test short-circuits. With
            // A, B, C stored and B hidden, index 1 skips A (seen becomes 1), ignores B and finds
            // C.
            if (!m_retrieval.Passes(0, stored.severity, stored.id) || seen++ != index)
                continue;
            // One block holds the structure and, right behind it, the text with its terminating
            // zero.
            size_t needed = sizeof(D3D12_MESSAGE) + stored.text.size() + 1;
            if (!message)
            {
                *byteLength = needed;
                return S_OK;
            }
            // Unlike the null-message call, this leaves *byteLength unchanged and does not report
            // the size needed.
            if (*byteLength < needed)
                return E_INVALIDARG;
            char* text = reinterpret_cast<char*>(message + 1);
            std::memcpy(text, stored.text.c_str(), stored.text.size() + 1);
            message->Category = 0;
            message->Severity = stored.severity;
            message->ID = stored.id;
            // Points into the caller's own buffer, so the description lives as long as that
            // buffer, and a copy of the structure alone still refers to it.
            message->pDescription = text;
            message->DescriptionByteLength = stored.text.size() + 1;
            return S_OK;
        }
        return E_INVALIDARG;
    }
    void ClearStoredMessages() override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_messages.clear();
    }

    void Deliver(D3D12_MESSAGE_SEVERITY severity, D3D12_MESSAGE_ID id, const std::string& text)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Tested before making room, so a message the storage filter refuses never pushes out an
        // older one. A refused message is gone for good, even if the filters change later.
        if (!m_storage.Passes(0, severity, id))
            return;
        if (m_messages.size() >= kMaxStoredMessages)
            m_messages.erase(m_messages.begin());
        m_messages.push_back({severity, id, text});
    }

private:
    std::mutex m_lock;
    Filter m_storage;
    Filter m_retrieval;
    std::vector<StoredMessage> m_messages;
};

// Lets sources that see only the forward declaration of InfoQueue deliver to one. The queue must
// not be null.
void DeliverToQueue(InfoQueue* queue, D3D12_MESSAGE_SEVERITY severity, D3D12_MESSAGE_ID id, const std::string& text)
{
    queue->Deliver(severity, id, text);
}

ID3D12InfoQueue* CreateInfoQueue()
{
    return new InfoQueue();
}

namespace
{
class DebugDevice final : public ID3D12DebugDevice
{
public:
    explicit DebugDevice(uint64_t deviceSerial) : m_deviceSerial(deviceSerial) {}
    // Raises one message per live object, so the report reaches the info queues and is subject to
    // their filters. S_FALSE means something was reported; it is a success code too, so a
    // SUCCEEDED test cannot tell the two apart.
    HRESULT ReportLiveDeviceObjects(UINT) override
    {
        bool any = false;
        for (const std::string& line : D3D12Test::ListLiveObjects(m_deviceSerial + 1))
        {
            // rfind from position 0 matches only at the line's start. The trailing space ends the
            // type name, so a longer name that begins the same way is still reported.
            if (line.rfind("DebugDevice ", 0) == 0 || line.rfind("InfoQueue ", 0) == 0)
                continue; // the layer's own objects
            any = true;
            RaiseMessage(D3D12_MESSAGE_SEVERITY_INFO, D3D12_MESSAGE_ID_LIVE_OBJECT, "Live " + line);
        }
        return any ? S_FALSE : S_OK;
    }

private:
    uint64_t m_deviceSerial;
};
} // namespace

ID3D12DebugDevice* CreateDebugDevice(uint64_t deviceSerial)
{
    return new DebugDevice(deviceSerial);
}
} // namespace D3D12Internal

// Each successful call makes a new object. The output is set to null before the other checks, so a
// caller sees null after any later failure, and an unknown interface id is refused before the
// injected failure is considered.
HRESULT D3D12GetDebugInterface(const IID& iid, void** debug)
{
    if (!debug)
        return E_POINTER;
    *debug = nullptr;
    if (!(iid == IID_ID3D12Debug))
        return E_NOINTERFACE;
    if (D3D12Internal::IsFailing(D3D12Test::Failure::DebugInterface))
        return DXGI_ERROR_UNSUPPORTED;
    *debug = static_cast<ID3D12Debug*>(new D3D12Internal::Debug());
    return S_OK;
}

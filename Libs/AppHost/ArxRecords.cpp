/*
 * Keeps the addresses of live records in one locked set, and frees a record only through its entry
 * there. NewArxRecord adds the entry; taking, discarding or the final clean-up removes it, so none
 * of them frees a record that another has already removed.
 */
#include "AppHost/ArxRecords.h"

#include "AppHost/MainWindow.h"

#include <mutex>
#include <new>
#include <unordered_set>

namespace AppHost
{
namespace
{
// The applet's callback thread makes records; the window's thread takes them.
struct LiveRecords
{
    std::mutex lock;
    std::unordered_set<uintptr_t> records;
};

LiveRecords& Live()
{
    static LiveRecords live;
    return live;
}
} // namespace

ArxMessage* NewArxRecord()
{
    auto* record = new (std::nothrow) ArxMessage();
    if (!record)
        return nullptr;
    LiveRecords& live = Live();
    std::lock_guard<std::mutex> guard(live.lock);
    live.records.insert(reinterpret_cast<uintptr_t>(record));
    return record;
}

void DiscardArxRecord(ArxMessage* record)
{
    // The local owner deletes the record on return; null or an address not in the set does
    // nothing.
    std::unique_ptr<ArxMessage> taken = TakeArxRecord(reinterpret_cast<uintptr_t>(record));
}

std::unique_ptr<ArxMessage> TakeArxRecord(uint64_t wParam)
{
    LiveRecords& live = Live();
    std::lock_guard<std::mutex> guard(live.lock);
    // The value is looked up as a plain number and becomes a pointer only after erase has found
    // it, so an unknown value is never dereferenced.
    if (wParam == 0 || live.records.erase(static_cast<uintptr_t>(wParam)) == 0)
        return nullptr;
    return std::unique_ptr<ArxMessage>(reinterpret_cast<ArxMessage*>(static_cast<uintptr_t>(wParam)));
}

void FreeLiveArxRecords()
{
    LiveRecords& live = Live();
    std::lock_guard<std::mutex> guard(live.lock);
    for (uintptr_t record : live.records)
        delete reinterpret_cast<ArxMessage*>(record);
    live.records.clear();
}

size_t LiveArxRecordCount()
{
    LiveRecords& live = Live();
    std::lock_guard<std::mutex> guard(live.lock);
    return live.records.size();
}
} // namespace AppHost

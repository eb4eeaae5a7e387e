#pragma once
// The Arx records posted to the window as the wParam of WM_APP + 1. Anyone can post that
// message, so the window procedure frees only a record this host made and has not freed
// yet; anything else is named and dropped.
#include <cstddef>
#include <cstdint>
#include <memory>

namespace AppHost
{
struct ArxMessage;

// A fresh record, live until taken or discarded; null when out of memory.
ArxMessage* NewArxRecord();
// A record whose post failed.
void DiscardArxRecord(ArxMessage* record);
// The live record a message carries, now owned by the caller; null for any other value.
std::unique_ptr<ArxMessage> TakeArxRecord(uint64_t wParam);
// Frees the records still waiting in the queue (the applet has stopped).
void FreeLiveArxRecords();
size_t LiveArxRecordCount();
} // namespace AppHost

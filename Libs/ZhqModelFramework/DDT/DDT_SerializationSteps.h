#pragma once
// Shared by the graph handlers, the registration and the document readers; not for callers.
#include <cstdint>

namespace DDT::Detail
{
// Selector levels and node levels (FirstChild) a read or write accepts.
inline constexpr uint32_t kMaxGraphDepth = 64;

// The handlers of the selector, the data node, the enumerations, arrays and pointers.
void RegisterGraphHandlers();

// A document read on this thread: reset before, asked after (depth, allocation failures).
void BeginRead();
bool ReadFailed();
void FailRead(void* context);
} // namespace DDT::Detail

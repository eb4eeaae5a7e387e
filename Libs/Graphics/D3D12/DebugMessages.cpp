/*
 * Reads the debug layer's stored messages in index order and passes their category, ID, severity
 * and text to the renderer log. Each message takes two GetMessage calls, the first for its size
 * and the second for its content. The queue is cleared after the loop, so indices stay valid
 * meanwhile.
 */
#include "Graphics/D3D12/DebugMessages.h"

#include "Graphics/RendererLog.h"

#include "D3D12/D3D12.h"

#include <cstdlib>

namespace Graphics
{
void DrainDebugMessages(ID3D12InfoQueue* infoQueue)
{
    if (!infoQueue)
        return;
    // One scratch block, grown as messages need, freed at the end.
    void* scratch = nullptr;
    size_t scratchSize = 0;
    for (UINT64 i = 0; i < infoQueue->GetNumStoredMessagesAllowedByRetrievalFilter(); ++i)
    {
        size_t size = 0;
        if (FAILED(infoQueue->GetMessage(i, nullptr, &size)) || size == 0)
            continue;
        if (size > scratchSize)
        {
            // A failed realloc leaves the old block valid, so scratch and scratchSize stay
            // unchanged and later, smaller messages can still use it.
            void* grown = std::realloc(scratch, size);
            if (!grown)
                continue;
            scratch = grown;
            scratchSize = size;
        }
        auto* message = static_cast<D3D12_MESSAGE*>(scratch);
        if (FAILED(infoQueue->GetMessage(i, message, &size)))
            continue;
        RendererLog::Info("D3D12 DEBUG LAYER(%u,%u,%u): %s", message->Category, message->ID,
                          unsigned(message->Severity), message->pDescription ? message->pDescription : "");
    }
    infoQueue->ClearStoredMessages();
    std::free(scratch);
}
} // namespace Graphics

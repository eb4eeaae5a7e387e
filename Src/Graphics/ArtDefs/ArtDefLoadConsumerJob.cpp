#include "Graphics/ArtDefs/ArtDefManagerRecords.h"

#include "Graphics/ArtDefs/ArtDocument.h"
#include "Platform/Log.h"
#include "Platform/Time.h"
#include "Platform/Utf.h"
#include "XMLSerialization/Element.h"
#include "XMLSerialization/ReadContext.h"

ArtDefManager::LoadConsumerJob::LoadConsumerJob(IArtDefConsumer* consumer, std::vector<std::u16string> files,
                                                bool resolveBlpEntries, ConsumerCompletion completion)
    : m_Buffer(&m_Allocator, 0), m_pConsumer(consumer), m_Files(std::move(files)), m_Completion(std::move(completion)),
      m_bResolveBlpEntries(resolveBlpEntries)
{
}

bool ArtDefManager::LoadConsumerJob::ReadAndMerge()
{
    // Each job starts at 64 KiB whatever the last one grew to.
    m_Buffer.Reset(&m_Allocator, kStartBufferBytes);
    bool ok = true;
    for (const std::u16string& file : m_Files)
    {
        XML::Element root;
        ArtDocumentResult result = ReadArtDocument(file.c_str(), "AssetObjects::ArtDefSet", m_Buffer, m_Document, root);
        if (result == ArtDocumentResult::Ok)
        {
            XMLSerialization::ReadContext context;
            AssetObjects::ArtDefSet incoming;
            if (AssetObjects::ReadArtDefSet(incoming, root, context))
            {
                AssetObjects::AssignIds(incoming, &AssetObjects::HashName);
                AssetObjects::MergeInto(incoming, m_Set);
                AssetObjects::AssignIds(m_Set, &AssetObjects::HashName);
            }
            else
                result = ArtDocumentResult::Unparsable;
        }
        if (result != ArtDocumentResult::Ok)
        {
            // The other files still merge; the consumer is not configured from a partial set.
            LogArtDocumentFailure(file.c_str(), result);
            ok = false;
        }
    }
    m_Document.Clear(true);
    return ok;
}

void ArtDefManager::LoadConsumerJob::Execute(int32_t)
{
    const double start = Platform::GetSeconds();
    if (ReadAndMerge())
    {
        AssetObjects::ResolveReferences(m_Set);
        if (m_bResolveBlpEntries)
            AssetObjects::ResolvePackageEntries(m_Set, m_Resolver);
        m_pConsumer->Configure(m_Set);
    }
    const int64_t milliseconds = int64_t((Platform::GetSeconds() - start) * 1000.0);
    ConsumerCompletion completion = std::move(m_Completion);
    IArtDefConsumer* consumer = m_pConsumer;
    delete this;
    if (completion)
        completion(consumer, milliseconds);
}

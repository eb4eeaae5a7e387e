/*
 * Loads an art file's text into the caller's buffer and parses it there, so the document and the
 * root element depend on that buffer staying unchanged. Each step that fails ends the read with
 * its own result, which the log function turns into words.
 */
#include "Graphics/ArtDefs/ArtDocument.h"

#include "Platform/FileOps.h"
#include "Platform/Log.h"
#include "Platform/MemoryBuffer.h"
#include "Platform/Utf.h"
#include "Platform/WholeFile.h"
#include "XMLSerialization/Document.h"
#include "XMLSerialization/Element.h"

#include <cstring>

const char* DescribeArtDocumentResult(ArtDocumentResult result)
{
    switch (result)
    {
    case ArtDocumentResult::Ok:
        return "read";
    case ArtDocumentResult::Unreadable:
        return "cannot be read";
    case ArtDocumentResult::Unparsable:
        return "is not well-formed XML";
    case ArtDocumentResult::WrongRoot:
        return "has the wrong root element";
    }
    return "failed";
}

ArtDocumentResult ReadArtDocument(const char16_t* path, const char* rootName, Platform::MemoryBuffer& buffer,
                                  XMLSerialization::Document& document, XML::Element& root)
{
    // The old document may still point into the buffer's text, so it is cleared before the buffer
    // is emptied.
    document.Clear(false);
    buffer.SetSize(0);
    Platform::FileInfo info{};
    // A size of UINT64_MAX is refused because adding 1 for the terminator would wrap to 0.
    if (path == nullptr || Platform::GetFileInfo(path, info) != 0 || info.m_uiSize == UINT64_MAX ||
        !buffer.Reserve(info.m_uiSize + 1))
        return ArtDocumentResult::Unreadable;
    // The size comparison catches a short read, or a file whose length changed after it was
    // queried.
    if (Platform::ReadCompleteFile(path, buffer) != 0 || buffer.Size() != info.m_uiSize)
        return ArtDocumentResult::Unreadable;
    const uint8_t terminator = 0;
    // Both the search below and the parser run until a NUL, which the file itself does not supply.
    if (!buffer.Reserve(buffer.Size() + 1) || !buffer.Append(&terminator, 1))
        return ArtDocumentResult::Unreadable;
    // The parser skips a document type declaration and expands none of its entities.
    if (std::strstr(reinterpret_cast<const char*>(buffer.Data()), "<!DOCTYPE") != nullptr)
        Platform::LogPrintf(u"ArtDef.log",
                            " Art file '%s' has a document type declaration; its entities are not expanded.\r\n",
                            Platform::Utf16ToUtf8(path).c_str());
    if (!document.Parse(reinterpret_cast<char*>(buffer.Data())) || !document.GetRootElement(root))
        return ArtDocumentResult::Unparsable;
    const char* name = nullptr;
    uint32_t length = 0;
    // The lengths are compared first, so memcmp stays inside both names and a root that merely
    // begins with the expected name is refused.
    if (!root.GetName(name, length) || length != std::strlen(rootName) || std::memcmp(name, rootName, length) != 0)
        return ArtDocumentResult::WrongRoot;
    return ArtDocumentResult::Ok;
}

void LogArtDocumentFailure(const char16_t* path, ArtDocumentResult result)
{
    Platform::LogPrintf(u"ArtDef.log", " Art file '%s' %s; it is skipped.\r\n",
                        Platform::Utf16ToUtf8(path ? path : u"").c_str(), DescribeArtDocumentResult(result));
}

#pragma once
// Reads one art document (".artdef" or ".dep") into a buffer and parses it, checking the root
// element's name. Shared by the provider's dependency files and the consumer jobs.
#include <cstdint>

namespace Platform
{
class MemoryBuffer;
}
namespace XMLSerialization
{
class Document;
}
namespace XML
{
class Element;
}

enum class ArtDocumentResult : uint8_t
{
    Ok,
    Unreadable, // missing, unreadable, short read or no memory for it
    Unparsable,
    WrongRoot,
};

// The text of a result for the log lines.
const char* DescribeArtDocumentResult(ArtDocumentResult result);

// Empties the buffer, reserves the file's size + 1, reads the file, appends a NUL and parses
// it in place. The buffer must outlive the document's use.
ArtDocumentResult ReadArtDocument(const char16_t* path, const char* rootName, Platform::MemoryBuffer& buffer,
                                  XMLSerialization::Document& document, XML::Element& root);

// One "ArtDef.log" line naming the file and what went wrong with it.
void LogArtDocumentFailure(const char16_t* path, ArtDocumentResult result);

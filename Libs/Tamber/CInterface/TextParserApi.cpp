// The rich-text parser behind a flat handle: each pull copies the segment and the style of
// that moment into the handle's record; the texts stay owned by the parser.
#include <new>

#include "Tamber/CInterface/TamberC.h"
#include "Tamber/Framework/Memory.h"
#include "Tamber/Framework/TextParser.h"

using tamber::TextParser;

extern "C" {

TextParserSegment* TextParser_Create(const char* text, size_t length)
{
    // An empty text yields no handle, so null does not necessarily mean that memory ran out.
    if (text == nullptr || length == 0)
        return nullptr;
    void* handleBlock = tamber::allocateWithRetry(sizeof(TextParserSegment));
    if (handleBlock == nullptr)
        return nullptr;
    auto* handle = new (handleBlock) TextParserSegment{};
    void* parserBlock = tamber::allocateWithRetry(sizeof(TextParser));
    if (parserBlock == nullptr) {
        // The handle is useless without a parser, so its block goes back before null is returned.
        tamber::freeMemory(handleBlock);
        return nullptr;
    }
    handle->parser = new (parserBlock) TextParser(text, length);
    return handle;
}

bool TextParser_Next(TextParserSegment* handle)
{
    // True means stop, so a loop that pulls until true also ends on a null handle.
    if (handle == nullptr || handle->parser == nullptr)
        return true;
    // The reset wipes the last segment or error, so the parser pointer is saved around it; losing
    // it would leak the parser.
    void* parser = handle->parser;
    *handle = TextParserSegment{};
    handle->parser = parser;
    handle->done = 1;

    const TextParser::Result& result = static_cast<TextParser*>(parser)->getNextSegment();
    if (result.state == -1) {
        handle->end = 1;
        handle->errorCode = result.errorCode;
        handle->errorPosition = static_cast<int64_t>(result.errorPosition);
        handle->errorExcerpt = result.errorExcerpt.c_str();
        return true;
    }
    // Any state but -1 fills the record, so the pull that returns true can still carry a segment.
    // The text pointers lead into the parser's strings: callers must not free them or use them
    // after TextParser_Destroy.
    const TextParser::Segment& segment = result.segment;
    const TextParser::Style& style = segment.getStyle();
    handle->kind = segment.kind;
    handle->red = style.colour.red;
    handle->green = style.colour.green;
    handle->blue = style.colour.blue;
    handle->flags = style.flags;
    handle->size = style.size;
    handle->face = style.face.c_str();
    handle->text = segment.text.c_str();
    handle->url = segment.url.c_str();
    handle->done = result.state != 0 ? 1 : 0;
    return result.state != 0;
}

void TextParser_Destroy(TextParserSegment** handle)
{
    if (handle == nullptr || *handle == nullptr)
        return;
    // The parser goes first, since the handle holds the only pointer to it.
    if (auto* parser = static_cast<TextParser*>((*handle)->parser)) {
        parser->~TextParser();
        tamber::freeMemory(parser);
    }
    (*handle)->~TextParserSegment();
    tamber::freeMemory(*handle);
    *handle = nullptr;
}

} // extern "C"

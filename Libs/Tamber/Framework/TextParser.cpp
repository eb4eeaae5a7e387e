#include "Tamber/Framework/TextParser.h"

#include <climits>
#include <cstring>
#include <utility>

#include "Tamber/Framework/Asserter.h"
#include "Tamber/Framework/MapImpl.h"
#include "Tamber/Framework/Utility.h"

namespace tamber {
namespace {

// The C library's isspace in the "C" locale, safe for bytes above 127.
bool isSpace(unsigned char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

char lowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

string lowered(const char* bytes, size_t length)
{
    string out;
    if (!out.Resize(length, false))
        return out;
    char* target = const_cast<char*>(out.c_str());
    for (size_t i = 0; i < length; ++i)
        target[i] = lowerAscii(bytes[i]);
    return out;
}

bool hasNul(const string& text)
{
    return std::memchr(text.c_str(), '\0', text.size()) != nullptr;
}

bool equalsNoCase(const char* bytes, size_t length, const char* word)
{
    size_t i = 0;
    for (; i < length; ++i)
        if (word[i] == '\0' || lowerAscii(bytes[i]) != word[i])
            return false;
    return word[i] == '\0';
}

// strtoll over a bounded range: optional sign, then base-10 digits up to the first other
// byte; saturates instead of overflowing. Accepted when non-zero or when it begins with '0'.
bool parseInteger(const char* bytes, size_t length, int64_t& out)
{
    size_t i = 0;
    bool negative = false;
    if (i < length && (bytes[i] == '+' || bytes[i] == '-'))
        negative = bytes[i++] == '-';
    int64_t value = 0;
    for (; i < length && bytes[i] >= '0' && bytes[i] <= '9'; ++i) {
        const int digit = bytes[i] - '0';
        if (value > (INT64_MAX - digit) / 10) {
            value = negative ? INT64_MIN : INT64_MAX;
            negative = false;
            for (; i < length && bytes[i] >= '0' && bytes[i] <= '9'; ++i) {
            }
            break;
        }
        value = value * 10 + digit;
    }
    out = negative ? -value : value;
    return out != 0 || (length > 0 && bytes[0] == '0');
}

// Style values keep whatever the markup gave, cut to 32 bits.
int32_t toInt32(int64_t value)
{
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value)));
}

constexpr TextParser::Token::Param kNoParam{0, 0};
constexpr TextParser::Token::Param kClosingParam{0, 1};

bool isNoParam(const TextParser::Token& token)
{
    return token.paramCount == 0 || (token.params[0].offset == 0 && token.params[0].length == 0);
}

bool isClosingParam(const TextParser::Token& token)
{
    return token.paramCount == 1 && token.params[0].offset == kClosingParam.offset &&
           token.params[0].length == kClosingParam.length;
}

bool sameStyle(const TextParser::Style& a, const TextParser::Style& b)
{
    return a.colour == b.colour && a.flags == b.flags && a.size == b.size && a.face == b.face;
}

} // namespace

const TextParser::Style& TextParser::Style::defaultStyle()
{
    static const Style shared;
    return shared;
}

const TextParser::Style& TextParser::Segment::getStyle() const
{
    if (m_style == nullptr) {
        Asserter::fail("m_style", __LINE__, __FILE__, "%s", "");
        return Style::defaultStyle();
    }
    return *m_style;
}

void TextParser::Segment::reset(TextParser& parser)
{
    kind = Text;
    m_style = &parser.style;
    // The reserved room is kept between segments: steady pulls do not allocate.
    if (text.getCapacity() < 4096 + 1)
        text.allocate(4096);
    else
        text.Resize(0, true);
    if (url.getCapacity() < 1024 + 1)
        url.allocate(1024);
    else
        url.Resize(0, true);
}

TextParser::TextParser(const char* text, size_t length) : input(text), inputLength(length)
{
    const std::pair<const char*, TagHandler> tags[] = {
        {"font", &fontTag}, {"color", &colorTag},     {"link", &linkTag},     {"image", &imageTag},
        {"bold", &boldTag}, {"-bold", &closeBoldTag}, {"italic", &italicTag}, {"-italic", &closeItalicTag},
    };
    for (const auto& [name, handler] : tags)
        tagTable.insertOrAssign(staticstring::literal(name), handler);

    const std::pair<Token::EType, TokenHandler> handlers[] = {
        {Token::ET_Text, &onText},   {Token::ET_OtherTag, &onOtherTag}, {Token::ET_Bold, &onFlag},
        {Token::ET_Italic, &onFlag}, {Token::ET_Font, &onFont},         {Token::ET_Color, &onColor},
        {Token::ET_Image, &onImage}, {Token::ET_Link, &onLink},
    };
    for (const auto& [type, handler] : handlers)
        tokenTable.insertOrAssign(type, handler);

    const std::pair<const char*, Style::Color> colours[] = {
        {"red", {255, 0, 0}},       {"green", {0, 255, 0}}, {"blue", {0, 0, 255}},
        {"white", {255, 255, 255}}, {"black", {0, 0, 0}},
    };
    for (const auto& [name, colour] : colours)
        colourTable.insertOrAssign(staticstring::literal(name), colour);
}

void TextParser::setError(size_t position, int32_t code)
{
    result.errorPosition = position;
    result.errorCode = code;
    result.state = -1;
    if (position < inputLength) {
        const size_t left = inputLength - position;
        result.errorExcerpt.assign(input + position, left < kExcerptLength ? left : kExcerptLength);
    } else {
        result.errorExcerpt.clear();
    }
}

bool TextParser::appendToken(const Token& token)
{
    if (!token.isStyle()) {
        lastNonStyle = tokens.getSize();
        anyNonStyle = true;
    }
    return tokens.push(token);
}

bool TextParser::tokenize()
{
    if (input == nullptr || inputLength == 0)
        return false;
    size_t pending = 0;
    size_t i = 0;
    while (i < inputLength) {
        if (input[i] != '$') {
            ++i;
            continue;
        }
        if (i > pending && !appendToken({Token::ET_Text, pending, i - pending, 0, {}}))
            return false;
        if (i + 1 >= inputLength || (input[i + 1] != '$' && input[i + 1] != '[')) {
            setError(i, 2);
            return false;
        }
        if (input[i + 1] == '$') {
            // The escaped text starts at the second dollar sign and runs to the next '$'.
            size_t next = i + 2;
            while (next < inputLength && input[next] != '$')
                ++next;
            if (!appendToken({Token::ET_Text, i + 1, next - (i + 1), 0, {}}))
                return false;
            i = next;
            pending = next;
            continue;
        }
        size_t close = i + 2;
        while (close < inputLength && input[close] != ']')
            ++close;
        if (close >= inputLength || !parseTag(i + 2, close)) {
            setError(i, 2);
            return false;
        }
        i = close + 1;
        pending = i;
    }
    if (inputLength > pending && !appendToken({Token::ET_Text, pending, inputLength - pending, 0, {}}))
        return false;
    return true;
}

bool TextParser::parseTag(size_t start, size_t end)
{
    size_t colon = end;
    for (size_t i = start; i < end; ++i) {
        const auto c = static_cast<unsigned char>(input[i]);
        if (isSpace(c) || c == '$')
            return false;
        if (c == ':') {
            if (colon != end)
                return false;
            colon = i;
        }
    }
    if (colon == start)
        return false;
    const string name = lowered(input + start, colon - start);
    if (name.size() != colon - start)
        return false;
    // A name holding a NUL names no tag of the table.
    TagMap::node_t* found = hasNul(name) ? nullptr : tagTable.find(staticstring::literal(name.c_str()), true);
    if (found != nullptr)
        return found->value(*this, start, end, colon);
    return appendToken({Token::ET_OtherTag, start, end - start, 0, {}});
}

bool TextParser::splitParams(size_t colon, size_t end, Token& token) const
{
    if (colon >= end)
        return false;
    size_t from = colon + 1;
    token.paramCount = 0;
    for (size_t i = from; i <= end; ++i) {
        if (i < end && input[i] != ',')
            continue;
        if (i == from || token.paramCount == Token::kMaxParams)
            return false;
        token.params[token.paramCount++] = {from, i - from};
        from = i + 1;
    }
    return true;
}

bool TextParser::fontTag(TextParser& parser, size_t start, size_t end, size_t colon)
{
    Token token{Token::ET_Font, start, end - start, 0, {}};
    int64_t size = 0;
    if (!parser.splitParams(colon, end, token) || token.paramCount != 2 ||
        !parseInteger(parser.at(token.params[1]), token.params[1].length, size))
        return false;
    return parser.appendToken(token);
}

bool TextParser::colorTag(TextParser& parser, size_t start, size_t end, size_t colon)
{
    Token token{Token::ET_Color, start, end - start, 0, {}};
    if (!parser.splitParams(colon, end, token))
        return false;
    if (token.paramCount == 1) {
        Style::Color colour;
        if (!parser.colourOf(token.params[0], colour))
            return false;
    } else if (token.paramCount == 3) {
        int64_t value = 0;
        for (size_t i = 0; i < 3; ++i)
            if (!parseInteger(parser.at(token.params[i]), token.params[i].length, value))
                return false;
    } else {
        return false;
    }
    return parser.appendToken(token);
}

bool TextParser::linkTag(TextParser& parser, size_t start, size_t end, size_t colon)
{
    Token token{Token::ET_Link, start, end - start, 0, {}};
    if (!parser.splitParams(colon, end, token) || token.paramCount != 2)
        return false;
    return parser.appendToken(token);
}

bool TextParser::imageTag(TextParser& parser, size_t start, size_t end, size_t colon)
{
    Token token{Token::ET_Image, start, end - start, 0, {}};
    if (!parser.splitParams(colon, end, token) || token.paramCount != 1)
        return false;
    return parser.appendToken(token);
}

bool TextParser::flagTag(TextParser& parser, Token::EType type, size_t start, size_t end, size_t colon)
{
    Token token{type, start, end - start, 1, {kNoParam}};
    // A colon with nothing after it counts as no parameter.
    if (colon + 1 < end) {
        const char* param = parser.input + colon + 1;
        const size_t length = end - colon - 1;
        if (!(length == 4 && equalsNoCase(param, 4, "true")) && !(length == 5 && equalsNoCase(param, 5, "false")))
            return false;
        token.params[0] = {colon + 1, length};
    }
    return parser.appendToken(token);
}

bool TextParser::closeFlagTag(TextParser& parser, Token::EType type, const char* name, size_t start, size_t end,
                              size_t colon)
{
    size_t nameLength = 0;
    while (name[nameLength] != '\0')
        ++nameLength;
    if (colon != end || end - start != nameLength)
        return false;
    return parser.appendToken({type, start, end - start, 1, {kClosingParam}});
}

bool TextParser::boldTag(TextParser& parser, size_t start, size_t end, size_t colon)
{
    return flagTag(parser, Token::ET_Bold, start, end, colon);
}

bool TextParser::closeBoldTag(TextParser& parser, size_t start, size_t end, size_t colon)
{
    return closeFlagTag(parser, Token::ET_Bold, "-bold", start, end, colon);
}

bool TextParser::italicTag(TextParser& parser, size_t start, size_t end, size_t colon)
{
    return flagTag(parser, Token::ET_Italic, start, end, colon);
}

bool TextParser::closeItalicTag(TextParser& parser, size_t start, size_t end, size_t colon)
{
    return closeFlagTag(parser, Token::ET_Italic, "-italic", start, end, colon);
}

bool TextParser::colourOf(const Token::Param& param, Style::Color& out)
{
    const string name = lowered(at(param), param.length);
    if (name.size() != param.length)
        return false;
    if (param.length > 0 && name.c_str()[0] == '#') {
        if (param.length != 7)
            return false;
        int red = 0, green = 0, blue = 0;
        const char* hex = name.c_str() + 1;
        if (!Utility::hexPairToInt(hex[0], hex[1], red) || !Utility::hexPairToInt(hex[2], hex[3], green) ||
            !Utility::hexPairToInt(hex[4], hex[5], blue))
            return false;
        out = {red, green, blue};
        return true;
    }
    ColourMap::node_t* found = hasNul(name) ? nullptr : colourTable.find(staticstring::literal(name.c_str()), true);
    if (found == nullptr)
        return false;
    out = found->value;
    return true;
}

void TextParser::onText(TextParser& parser, const Token& token, Style&)
{
    parser.result.segment.text.appendBytes(parser.input + token.start, token.length);
}

void TextParser::onOtherTag(TextParser& parser, const Token& token, Style&)
{
    string& text = parser.result.segment.text;
    text.appendChar('<');
    const string name = lowered(parser.input + token.start, token.length);
    text.appendBytes(name.c_str(), name.size());
    text.appendChar('>');
}

void TextParser::onFlag(TextParser& parser, const Token& token, Style& target)
{
    const uint64_t bit = token.type == Token::ET_Bold ? Style::kBold : Style::kItalic;
    bool on = isNoParam(token);
    if (!on && !isClosingParam(token))
        on = equalsNoCase(parser.at(token.params[0]), token.params[0].length, "true");
    target.flags = on ? (target.flags | bit) : (target.flags & ~bit);
}

void TextParser::onFont(TextParser& parser, const Token& token, Style& target)
{
    target.face = lowered(parser.at(token.params[0]), token.params[0].length);
    int64_t size = 0;
    parseInteger(parser.at(token.params[1]), token.params[1].length, size);
    target.size = toInt32(size);
}

void TextParser::onColor(TextParser& parser, const Token& token, Style& target)
{
    if (token.paramCount == 1) {
        parser.colourOf(token.params[0], target.colour);
        return;
    }
    int64_t values[3] = {};
    for (size_t i = 0; i < 3; ++i)
        parseInteger(parser.at(token.params[i]), token.params[i].length, values[i]);
    target.colour = {toInt32(values[0]), toInt32(values[1]), toInt32(values[2])};
}

void TextParser::onImage(TextParser& parser, const Token& token, Style&)
{
    parser.result.segment.kind = Segment::Image;
    Utility::urldecode(parser.at(token.params[0]), token.params[0].length, parser.result.segment.url);
}

void TextParser::onLink(TextParser& parser, const Token& token, Style&)
{
    Segment& segment = parser.result.segment;
    segment.kind = Segment::Link;
    Utility::urldecode(parser.at(token.params[0]), token.params[0].length, segment.text);
    Utility::urldecode(parser.at(token.params[1]), token.params[1].length, segment.url);
}

void TextParser::endSegment()
{
    // Only style tokens left (or none): they would change nothing visible.
    result.state = !anyNonStyle || cursor > lastNonStyle ? 1 : 0;
}

const TextParser::Result& TextParser::getNextSegment()
{
    if (result.state != 0)
        return result;
    if (!tokenized) {
        tokenized = true;
        if (!tokenize() || tokens.empty()) {
            result.state = -1;
            return result;
        }
    }
    if (cursor >= tokens.getSize()) {
        result.state = -1;
        return result;
    }
    Segment& segment = result.segment;
    segment.reset(*this);
    while (cursor < tokens.getSize()) {
        const Token& token = tokens[cursor];
        TokenMap::node_t* found = tokenTable.find(token.type, true);
        if (found == nullptr) {
            setError(token.start, 1);
            return result;
        }
        const TokenHandler handler = found->value;
        if (token.type == Token::ET_Link || token.type == Token::ET_Image) {
            // A link or image opens a segment of its own.
            if (!segment.text.empty()) {
                result.state = 0;
                return result;
            }
            handler(*this, token, style);
            ++cursor;
            if (!segment.text.empty() || !segment.url.empty()) {
                endSegment();
                return result;
            }
        } else if (!token.isStyle()) {
            handler(*this, token, style);
            ++cursor;
        } else {
            Style next = style;
            handler(*this, token, next);
            if (sameStyle(next, style)) {
                ++cursor;
            } else if (segment.text.empty()) {
                style = std::move(next);
                ++cursor;
            } else {
                // The change takes effect at the start of the next segment.
                endSegment();
                return result;
            }
        }
    }
    result.state = 1;
    return result;
}

} // namespace tamber

#pragma once
// Splits the SDK's small markup language into styled segments: runs of text with a face,
// size, colour and bold/italic flags, links and images. Texts come from the service, so the
// parser reads only the bytes it was given, parses numbers with bounds and runs in one pass
// without recursion. The input is never copied: it must outlive the parser.
#include <cstddef>
#include <cstdint>

#include "Tamber/Framework/Map.h"
#include "Tamber/Framework/StaticString.h"
#include "Tamber/Framework/String.h"
#include "Tamber/Framework/Vector.h"

namespace tamber {

class TextParser {
public:
    struct Style {
        struct Color {
            int32_t red = 255;
            int32_t green = 255;
            int32_t blue = 255;
            bool operator==(const Color&) const = default;
        };
        static constexpr uint64_t kItalic = 1;
        static constexpr uint64_t kBold = 2;

        Color colour;
        uint64_t flags = 0;
        int32_t size = 12;
        string face{"arial"};

        // Shared by segments that have no style of their own.
        static const Style& defaultStyle();
    };

    struct Token {
        enum EType : int32_t {
            ET_Text = 0,
            ET_OtherTag = 1,
            ET_Bold = 2,
            ET_Italic = 3,
            ET_Font = 4,
            ET_Color = 5,
            ET_Image = 6,
            ET_Link = 7,
        };
        struct Param {
            size_t offset = 0;
            size_t length = 0;
        };
        // No tag takes more than three parameters.
        static constexpr size_t kMaxParams = 3;

        EType type = ET_Text;
        size_t start = 0;
        size_t length = 0;
        size_t paramCount = 0;
        Param params[kMaxParams];

        bool isStyle() const { return type >= ET_Bold && type <= ET_Color; }
    };

    class Segment {
    public:
        enum Kind : int32_t { Text = 0, Link = 1, Image = 2 };
        virtual ~Segment() = default;
        // The style that applies; the shared default (with an assertion) when none is set.
        const Style& getStyle() const;
        void reset(TextParser& parser);

        int32_t kind = Text;
        const Style* m_style = nullptr;
        string text;
        string url;
    };

    struct Result {
        // 0 a segment and more follow; 1 the last segment; -1 none (end or error). 1 and -1 are final.
        int32_t state = 0;
        size_t errorPosition = 0;
        string errorExcerpt;
        // 0 none, 1 no handler for a token, 2 a markup syntax error.
        int32_t errorCode = 0;
        Segment segment;
    };

    using TagHandler = bool (*)(TextParser&, size_t start, size_t end, size_t colon);
    using TokenHandler = void (*)(TextParser&, const Token&, Style&);
    using TagMap = map<staticstring, TagHandler>;
    using TokenMap = map<int32_t, TokenHandler>;
    using ColourMap = map<staticstring, Style::Color>;

    static constexpr size_t kExcerptLength = 24;

    TextParser(const char* text, size_t length);
    TextParser(const TextParser&) = delete;
    TextParser& operator=(const TextParser&) = delete;

    const Result& getNextSegment();
    const Style& currentStyle() const { return style; }
    uint64_t tokenCount() const { return tokens.getSize(); }

private:
    bool tokenize();
    bool parseTag(size_t start, size_t end);
    // Splits what follows the colon at every ','; false for a missing colon, an empty
    // parameter or more than the wanted count.
    bool splitParams(size_t colon, size_t end, Token& token) const;
    void setError(size_t position, int32_t code);
    void endSegment();
    bool appendToken(const Token& token);

    static bool fontTag(TextParser&, size_t start, size_t end, size_t colon);
    static bool colorTag(TextParser&, size_t start, size_t end, size_t colon);
    static bool linkTag(TextParser&, size_t start, size_t end, size_t colon);
    static bool imageTag(TextParser&, size_t start, size_t end, size_t colon);
    static bool boldTag(TextParser&, size_t start, size_t end, size_t colon);
    static bool closeBoldTag(TextParser&, size_t start, size_t end, size_t colon);
    static bool italicTag(TextParser&, size_t start, size_t end, size_t colon);
    static bool closeItalicTag(TextParser&, size_t start, size_t end, size_t colon);
    static bool flagTag(TextParser&, Token::EType type, size_t start, size_t end, size_t colon);
    static bool closeFlagTag(TextParser&, Token::EType type, const char* name, size_t start, size_t end, size_t colon);

    static void onText(TextParser&, const Token&, Style&);
    static void onOtherTag(TextParser&, const Token&, Style&);
    static void onFlag(TextParser&, const Token&, Style&);
    static void onFont(TextParser&, const Token&, Style&);
    static void onColor(TextParser&, const Token&, Style&);
    static void onImage(TextParser&, const Token&, Style&);
    static void onLink(TextParser&, const Token&, Style&);

    // The colour a single colour parameter names, when it names one.
    bool colourOf(const Token::Param& param, Style::Color& out);
    const char* at(const Token::Param& param) const { return input + param.offset; }

    Style style;
    const char* input = nullptr;
    size_t inputLength = 0;
    uint64_t cursor = 0;
    bool tokenized = false;
    // Tokens past this index are all style tokens (kNone: every token is one).
    uint64_t lastNonStyle = 0;
    bool anyNonStyle = false;
    Result result;
    vector<Token> tokens{16};
    TagMap tagTable;
    TokenMap tokenTable;
    ColourMap colourTable;
};

} // namespace tamber

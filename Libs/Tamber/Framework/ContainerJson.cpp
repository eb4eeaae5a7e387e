#include "Tamber/Framework/ContainerJson.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <jansson.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Tamber/Framework/Container.h"
#include "Tamber/Framework/Logger.h"
#include "Tamber/Framework/MapImpl.h"
#include "Tamber/Framework/Memory.h"
#include "Tamber/Framework/Utility.h"

namespace tamber {
namespace {

using MapNode = map<staticstring, ContainerNode>::node_t;

constexpr int32_t kMaxIndentLevels = 16;

void Indent(string& out, const JsonWriter& writer)
{
    if (!writer.pretty)
        return;
    static const char kSpaces[] = "                                                                ";
    const int32_t level = writer.depth < 0 ? 0 : (writer.depth > kMaxIndentLevels ? kMaxIndentLevels : writer.depth);
    const int32_t width = writer.indentWidth < 0 ? 0 : (writer.indentWidth > 4 ? 4 : writer.indentWidth);
    out.appendBytes(kSpaces, static_cast<uint64_t>(level * width));
}

void Newline(string& out, const JsonWriter& writer)
{
    if (writer.pretty)
        out.appendBytes(writer.newline, std::strlen(writer.newline));
}

// Quote, backslash, CR and LF as the SDK always wrote them; the other control characters as
// \u00XX, which a reader needs (raw they make the whole text invalid).
void AppendEscaped(string& out, const char* text, uint64_t length)
{
    static const char kHex[] = "0123456789abcdef";
    uint64_t plain = 0;
    for (uint64_t i = 0; i < length; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c != '"' && c != '\\' && c >= 0x20)
            continue;
        out.appendBytes(text + plain, i - plain);
        plain = i + 1;
        if (c == '\n') {
            out.appendBytes("\\n", 2);
        } else if (c == '\r') {
            out.appendBytes("\\r", 2);
        } else if (c == '"' || c == '\\') {
            const char pair[2] = {'\\', static_cast<char>(c)};
            out.appendBytes(pair, 2);
        } else {
            const char code[6] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 15]};
            out.appendBytes(code, 6);
        }
    }
    out.appendBytes(text + plain, length - plain);
}

void AppendKey(string& out, const char* key, uint64_t length, bool binaryPrefix, const JsonWriter& writer)
{
    if (writer.inArray)
        return;
    out.appendChar('"');
    if (binaryPrefix)
        out.appendChar('_');
    AppendEscaped(out, key, length);
    out.appendChar('"');
    out.appendBytes(writer.separator, std::strlen(writer.separator));
}

void AppendValue(string& out, ContainerNode& node, const JsonWriter& writer)
{
    if (node.isOfType(Container::T_Real) && !std::isfinite(node.AsDouble())) {
        out.appendBytes("null", 4); // JSON has no text for them
        return;
    }
    const string text = node.toString();
    const bool quoted = node.isOfType(Container::T_String) || node.isOfType(Container::T_Binary);
    if (quoted)
        out.appendChar('"');
    if (node.isOfType(Container::T_String) && !writer.rawStrings)
        AppendEscaped(out, text.c_str(), text.size());
    else
        out.appendBytes(text.c_str(), text.size());
    if (quoted)
        out.appendChar('"');
}

// nested: binary keys take their "_" (everywhere below the top of a text).
void WriteMembers(Container& container, string& out, JsonWriter& writer, bool nested);

bool WriteMember(ContainerNode& node, const staticstring& key, string& out, JsonWriter& writer, bool nested)
{
    if (!node.hasValue())
        return false;
    Indent(out, writer);
    if (!node.isOfType(Container::T_Container)) {
        AppendKey(out, key.c_str(), key.size(), nested && node.isOfType(Container::T_Binary), writer);
        AppendValue(out, node, writer);
        return true;
    }
    Container* child = node.AsContainer();
    if (child == nullptr)
        return false;
    AppendKey(out, key.c_str(), key.size(), false, writer);
    out.appendChar(child->m_isArray != 0 ? '[' : '{');
    Newline(out, writer);
    const bool wasInArray = writer.inArray;
    ++writer.depth;
    writer.inArray = child->m_isArray != 0;
    WriteMembers(*child, out, writer, true);
    writer.inArray = wasInArray;
    --writer.depth;
    Indent(out, writer);
    Newline(out, writer);
    Indent(out, writer);
    out.appendChar(child->m_isArray != 0 ? ']' : '}');
    return true;
}

void WriteMembers(Container& container, string& out, JsonWriter& writer, bool nested)
{
    bool first = true;
    for (MapNode* node = container.m_nodes.begin(); node != nullptr; node = container.m_nodes.next(node)) {
        if (!node->value.hasValue())
            continue;
        if (!first) {
            out.appendChar(',');
            Newline(out, writer);
        }
        first = !WriteMember(node->value, node->key, out, writer, nested) && first;
    }
}

// The members of a jansson value into the container; false (with a level-2 line) for a text
// nested deeper or holding a longer array than the SDK takes.
bool Convert(json_t* value, Container& into, int32_t depth);

bool ConvertChild(json_t* value, Container& child, int32_t depth)
{
    child.m_isArray = json_is_array(value) ? 1 : 0;
    return Convert(value, child, depth + 1);
}

bool StoreScalar(json_t* value, Container& into, const staticstring* key)
{
    Container::iterator stored;
    switch (json_typeof(value)) {
    case JSON_STRING:
        if (key == nullptr) {
            stored = into.pushBackString(json_string_value(value));
            break;
        }
        if (key->size() > 0 && key->c_str()[0] == '_') {
            const char* text = json_string_value(value);
            const staticstring plain(key->c_str() + 1, key->size() - 1);
            if (plain.size() > 0 && plain.c_str()[0] == '_')
                return true;
            const uint64_t room = Utility::base64DecodedLength(text);
            void* bytes = allocateWithRetry(room + 1);
            if (bytes == nullptr)
                return false;
            const uint64_t decoded = Utility::base64Decode(text, static_cast<uint8_t*>(bytes));
            into.insertBinary(plain, bytes, decoded);
            freeMemory(bytes);
            return true;
        }
        stored = into.insertString(*key, json_string_value(value));
        break;
    case JSON_INTEGER:
        stored = key == nullptr ? into.pushBackI64(json_integer_value(value))
                                : into.insertI64(*key, json_integer_value(value));
        break;
    case JSON_REAL:
        stored = key == nullptr ? into.pushBackDouble(json_real_value(value))
                                : into.insertDouble(*key, json_real_value(value));
        break;
    case JSON_TRUE:
    case JSON_FALSE:
        stored = key == nullptr ? into.pushBackBool(json_is_true(value)) : into.insertBool(*key, json_is_true(value));
        break;
    default:
        break;
    }
    (void)stored; // refused members ("_" keys) are dropped
    return true;
}

bool Convert(json_t* value, Container& into, int32_t depth)
{
    if (depth > kJsonMaxDepth) {
        Logger::log(2, "Container::parseJson(): text nested deeper than %d levels refused.", kJsonMaxDepth);
        return false;
    }
    if (json_is_array(value)) {
        if (json_array_size(value) > kJsonMaxArray) {
            Logger::log(2, "Container::parseJson(): array of %zu elements refused (at most %llu).",
                        json_array_size(value), static_cast<unsigned long long>(kJsonMaxArray));
            return false;
        }
        size_t index = 0;
        json_t* element = nullptr;
        json_array_foreach(value, index, element)
        {
            if (json_is_null(element))
                continue;
            if (json_is_object(element) || json_is_array(element)) {
                Container* child = Container::create();
                if (child == nullptr)
                    return false;
                if (into.pushBackContainer(child) == nullptr) {
                    Container::destroy(child);
                    continue;
                }
                if (!ConvertChild(element, *child, depth))
                    return false;
            } else if (!StoreScalar(element, into, nullptr)) {
                return false;
            }
        }
        return true;
    }
    const char* name = nullptr;
    json_t* member = nullptr;
    json_object_foreach(value, name, member)
    {
        if (json_is_null(member))
            continue;
        const staticstring key(name);
        if (json_is_object(member) || json_is_array(member)) {
            Container* child = Container::create();
            if (child == nullptr)
                return false;
            if (into.insert(key, child) == nullptr) {
                Container::destroy(child); // a "_" key: dropped with its contents
                continue;
            }
            if (!ConvertChild(member, *child, depth))
                return false;
        } else if (!StoreScalar(member, into, &key)) {
            return false;
        }
    }
    return true;
}

string ErrnoText(int error)
{
    char buffer[256];
    return string(strerror_r(error, buffer, sizeof(buffer)));
}

} // namespace

bool writeJson(ContainerNode& node, const staticstring& key, string& out, JsonWriter& writer)
{
    return WriteMember(node, key, out, writer, false);
}

bool Container::parseJson(const char* text, uint64_t length)
{
    clear(kOwnedBySdk, false);
    m_isArray = 0;
    if (text == nullptr || length == 0)
        return false;
    GetMemoryFunctions(); // jansson's memory hooks are set on first use
    json_error_t error;
    json_t* root = json_loadb(text, static_cast<size_t>(length), 0, &error);
    if (root == nullptr)
        return false;
    m_isArray = json_is_array(root) ? 1 : 0;
    const bool converted = Convert(root, *this, 1);
    json_decref(root);
    if (!converted) {
        clear(kOwnedBySdk, false);
        m_isArray = 0;
    }
    return converted;
}

bool Container::parseJson(const char* text)
{
    return parseJson(text, text != nullptr ? std::strlen(text) : 0);
}

Container* Container::fromJsonText(const char* text)
{
    Container* made = create();
    if (made != nullptr && !made->parseJson(text)) {
        destroy(made);
        return nullptr;
    }
    return made;
}

uint64_t Container::estimateJsonSize()
{
    uint64_t estimate = 80;
    for (MapNode* node = m_nodes.begin(); node != nullptr; node = m_nodes.next(node)) {
        ContainerNode& value = node->value;
        if (value.isOfType(T_Undefined))
            continue;
        estimate += node->key.size() + 40;
        if (value.isOfType(T_String))
            estimate += 40 + value.AsString().size();
        else if (value.isOfType(T_Binary))
            estimate += value.AsBinary().size() + 32;
        else if (value.isOfType(T_Container))
            estimate += value.AsContainer() != nullptr ? value.AsContainer()->estimateJsonSize() : 0;
        else
            estimate += 16;
    }
    return estimate;
}

bool Container::toJson(string& out, bool pretty, bool rawStrings)
{
    const uint64_t current = out.size();
    const uint64_t wanted = ((current + estimateJsonSize()) / 256 + 1) * 256 - 1;
    if (out.Resize(wanted, true))
        out.Resize(current, true);
    JsonWriter writer;
    writer.pretty = pretty;
    writer.rawStrings = rawStrings;
    writer.inArray = m_isArray != 0;
    out.appendChar(m_isArray != 0 ? '[' : '{');
    writer.depth = 1;
    Newline(out, writer);
    WriteMembers(*this, out, writer, false);
    writer.depth = 0;
    Newline(out, writer);
    out.appendChar(m_isArray != 0 ? ']' : '}');
    return true;
}

bool Container::loadFromFile(const char* path)
{
    clear(kOwnedBySdk, false);
    m_isArray = 0;
    const int fd = path != nullptr ? ::open(path, O_RDONLY | O_CLOEXEC) : -1;
    if (fd < 0) {
        const int error = path != nullptr ? errno : ENOENT;
        Logger::log(2, "Container::loadFromFile(): error opening file %s for read. Errno=%s(%d)",
                    path != nullptr ? path : "", ErrnoText(error).c_str(), error);
        return false;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return false;
    }
    const auto size = static_cast<uint64_t>(info.st_size);
    char* text = static_cast<char*>(allocateWithRetry(size + 1));
    if (text == nullptr) {
        ::close(fd);
        return false;
    }
    uint64_t got = 0;
    while (got < size) {
        const ssize_t n = ::read(fd, text + got, static_cast<size_t>(size - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            Logger::log(3, "Container::loadFromFile(): error in fread: %d", errno);
            freeMemory(text);
            ::close(fd);
            return false;
        }
        if (n == 0)
            break;
        got += static_cast<uint64_t>(n);
    }
    text[got] = '\0';
    ::close(fd);
    bool parsed = parseJson(text, got);
    freeMemory(text);
    if (parsed && m_isArray != 0) {
        clear(kOwnedBySdk, false);
        m_isArray = 0;
        parsed = false;
    }
    if (!parsed)
        Logger::log(2, "Container::loadFromFile(): file %s holds no readable JSON text.", path);
    return parsed;
}

bool Container::saveToFile(const char* path, bool rawStrings)
{
    // Private: the SDK's files may hold account data.
    const int fd = path != nullptr ? ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600) : -1;
    if (fd < 0) {
        const int error = path != nullptr ? errno : ENOENT;
        Logger::log(3, "Container::saveToFile(): error opening file %s for write. Errno=%s(%d)",
                    path != nullptr ? path : "", ErrnoText(error).c_str(), error);
        return false;
    }
    string text;
    toJson(text, true, rawStrings);
    text.appendChar('\n');
    uint64_t written = 0;
    while (written < text.size()) {
        const ssize_t n = ::write(fd, text.c_str() + written, static_cast<size_t>(text.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const int error = errno;
            Logger::log(3, "Container::saveToFile(): error writing to file %s. Errno=%s(%d)", path,
                        ErrnoText(error).c_str(), error);
            break;
        }
        written += static_cast<uint64_t>(n);
    }
    ::close(fd);
    return true;
}

} // namespace tamber

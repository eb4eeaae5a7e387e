#pragma once
// The JSON text form of containers: the writer (compact or pretty, strings escaped or raw)
// and the node-level entry that writes one member at a given depth. Reading goes through
// jansson (Container::parseJson); the conversion and the whole writer are the SDK's own.
#include <cstdint>

#include "Tamber/Framework/String.h"

namespace tamber {

class ContainerNode;
class staticstring;

struct JsonWriter {
    bool quote = true;
    const char* separator = ":";
    const char* newline = "\n";
    int32_t indentWidth = 4;
    // An array member is written without its key.
    bool inArray = false;
    int32_t depth = 0;
    bool pretty = false;
    // String values unescaped (keys are always escaped: a key must never break the text).
    bool rawStrings = false;
};

// Appends one member at the writer's depth; false when the node has no value to write.
bool writeJson(ContainerNode& node, const staticstring& key, string& out, JsonWriter& writer);

// The deepest nesting a text may have, and the most elements an array in it may hold.
inline constexpr int32_t kJsonMaxDepth = 512;
inline constexpr uint64_t kJsonMaxArray = 10000;

} // namespace tamber

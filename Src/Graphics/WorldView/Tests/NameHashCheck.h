#pragma once
// Checks a list of (literal, name hash) rows with the independent Python script: the rows go
// to a JSON file, the script recomputes every hash.
#include "Graphics/Common/Tests/PythonOracle.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace WorldViewTest
{
inline std::string JsonText(const char* text)
{
    std::string out = "\"";
    for (const char* p = text; *p; ++p)
    {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c == '"' || c == '\\')
            out += '\\';
        if (c < 0x20)
        {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
            continue;
        }
        out += static_cast<char>(c);
    }
    return out + "\"";
}

// The script's output, and status 0 when every row matches.
inline std::string CheckNameHashes(const std::vector<std::pair<const char*, uint32_t>>& rows, const char* script,
                                   int& status)
{
    const std::string path = "/tmp/aurevant-names-" + std::to_string(getpid()) + ".json";
    {
        std::ofstream out(path, std::ios::binary);
        out << "[";
        for (size_t i = 0; i < rows.size(); ++i)
            out << (i ? ",\n" : "\n") << "{\"literal\": " << JsonText(rows[i].first) << ", \"hash\": " << rows[i].second
                << "}";
        out << "\n]\n";
    }
    const std::string python = PythonWith("json");
    if (python.empty())
    {
        status = -1;
        return "no python3";
    }
    const std::string output = RunCapturingOutput(python + " '" + script + "' '" + path + "'", status);
    std::remove(path.c_str());
    return output;
}
} // namespace WorldViewTest

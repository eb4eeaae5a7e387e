#pragma once
// Effect-definition blobs from the independent writer (make_definition_blob.py): the bytes and
// the offsets of the structures it labels ("data EmitterA", "list EmitterA", ...).
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace BlobFixture
{
struct Blob
{
    std::vector<uint8_t> bytes;
    std::map<std::string, size_t> labels;

    size_t At(const std::string& label) const
    {
        const auto found = labels.find(label);
        return found != labels.end() ? found->second : size_t(-1);
    }
    uint8_t* Data() { return bytes.data(); }
    size_t Size() const { return bytes.size(); }
};

// The argument is a version ("118") or the writer's JSON (no single quotes). Each argument
// runs the writer once per process; callers get their own copy of the bytes.
inline Blob Write(const std::string& argument)
{
    static std::map<std::string, Blob> written;
    const auto found = written.find(argument);
    if (found != written.end())
        return found->second;
    const std::string command = "python3 '" PARTICLE_FIXTURES_DIR "/make_definition_blob.py' '" + argument + "'";
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r"))
    {
        char buffer[4096];
        for (size_t n; (n = fread(buffer, 1, sizeof(buffer), pipe)) > 0;)
            output.append(buffer, n);
        pclose(pipe);
    }
    Blob blob;
    std::istringstream lines(output);
    std::string hex;
    std::getline(lines, hex);
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        blob.bytes.push_back(uint8_t(std::stoul(hex.substr(i, 2), nullptr, 16)));
    for (std::string line; std::getline(lines, line);)
    {
        const size_t space = line.rfind(' ');
        if (space != std::string::npos)
            blob.labels[line.substr(0, space)] = std::stoul(line.substr(space + 1));
    }
    if (!blob.bytes.empty())
        written[argument] = blob;
    return blob;
}
} // namespace BlobFixture

#pragma once
// Runs a Python reference script of Tests/Fixtures with arguments and returns what it wrote to
// the file named as its last argument (empty when it did not run).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace TextureTestSupport
{
inline std::vector<uint8_t> RunPythonReference(const char* scriptName, const std::string& arguments)
{
    std::vector<uint8_t> bytes;
    char path[] = "/tmp/texture_reference_XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0)
        return bytes;
    close(fd);
    const std::string script = (std::filesystem::path(__FILE__).parent_path() / "Fixtures" / scriptName).string();
    const std::string command = "python3 '" + script + "' " + arguments + " " + path;
    if (std::system(command.c_str()) == 0)
    {
        if (FILE* file = std::fopen(path, "rb"))
        {
            std::fseek(file, 0, SEEK_END);
            const long size = std::ftell(file);
            std::fseek(file, 0, SEEK_SET);
            if (size > 0)
            {
                bytes.resize(size_t(size));
                if (std::fread(bytes.data(), 1, bytes.size(), file) != bytes.size())
                    bytes.clear();
            }
            std::fclose(file);
        }
    }
    unlink(path);
    return bytes;
}

// Sequential reader over the reference's little-endian records.
struct RecordReader
{
    const std::vector<uint8_t>& bytes;
    size_t at = 0;
    template <class T> bool Read(T& value)
    {
        if (at + sizeof(T) > bytes.size())
            return false;
        std::memcpy(&value, bytes.data() + at, sizeof(T));
        at += sizeof(T);
        return true;
    }
    const uint8_t* Take(size_t count)
    {
        if (at + count > bytes.size())
            return nullptr;
        const uint8_t* p = bytes.data() + at;
        at += count;
        return p;
    }
};
} // namespace TextureTestSupport

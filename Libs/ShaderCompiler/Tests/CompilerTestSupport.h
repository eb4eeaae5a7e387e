#pragma once
// Shared by the compiler's tests: capture of both output streams, and a temporary working
// folder that the test runs inside.
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace ShaderCompilerTest
{

// Sends stdout and stderr into files while alive; Stop hands back what each received.
class OutputCapture
{
public:
    OutputCapture()
    {
        std::fflush(stdout);
        std::fflush(stderr);
        m_out = std::tmpfile();
        m_err = std::tmpfile();
        m_savedOut = dup(1);
        m_savedErr = dup(2);
        dup2(fileno(m_out), 1);
        dup2(fileno(m_err), 2);
    }
    ~OutputCapture() { Stop(); }

    void Stop()
    {
        if (!m_out)
            return;
        std::fflush(stdout);
        std::fflush(stderr);
        dup2(m_savedOut, 1);
        dup2(m_savedErr, 2);
        close(m_savedOut);
        close(m_savedErr);
        m_stdout = ReadAll(m_out);
        m_stderr = ReadAll(m_err);
        m_out = m_err = nullptr;
    }

    const std::string& Stdout()
    {
        Stop();
        return m_stdout;
    }
    const std::string& Stderr()
    {
        Stop();
        return m_stderr;
    }

private:
    static std::string ReadAll(std::FILE* file)
    {
        std::string text;
        std::rewind(file);
        char buffer[4096];
        size_t count = 0;
        while ((count = std::fread(buffer, 1, sizeof(buffer), file)) > 0)
            text.append(buffer, count);
        std::fclose(file);
        return text;
    }

    std::FILE* m_out = nullptr;
    std::FILE* m_err = nullptr;
    int m_savedOut = -1;
    int m_savedErr = -1;
    std::string m_stdout;
    std::string m_stderr;
};

// A fresh folder under the system's temporary folder, made the working directory while
// alive, removed afterwards with everything in it.
class TemporaryWorkingFolder
{
public:
    TemporaryWorkingFolder()
    {
        m_previous = std::filesystem::current_path();
        std::string pattern = (std::filesystem::temp_directory_path() / "vykc-XXXXXX").string();
        m_path = mkdtemp(pattern.data());
        std::filesystem::current_path(m_path);
    }
    ~TemporaryWorkingFolder()
    {
        std::filesystem::current_path(m_previous);
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }

    // Goes down through new folders until the working directory is exactly length bytes
    // long (at least the current length plus 2).
    void DescendToLength(size_t length)
    {
        std::string current = std::filesystem::current_path().string();
        while (current.size() < length)
        {
            const size_t room = length - current.size() - 1; // one byte for the '/'
            if (room == 0)
                break;
            const size_t take = room > 100 ? 100 : room;
            const std::string name(take, 'd');
            std::filesystem::create_directory(name);
            std::filesystem::current_path(name);
            current += "/" + name;
        }
    }

    const std::filesystem::path& Path() const { return m_path; }

private:
    std::filesystem::path m_previous;
    std::filesystem::path m_path;
};

} // namespace ShaderCompilerTest

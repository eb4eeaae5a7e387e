#include "OmbrelLive/Core/File.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace OmbrelLive::File
{
namespace
{
// The format reads a 32-bit size.
constexpr uint64_t kLargestFile = 0xFFFFFFFFull;

bool StatFile(const char* fileName, struct stat& info)
{
    return fileName && *fileName && ::stat(fileName, &info) == 0 && !S_ISDIR(info.st_mode);
}

class Descriptor
{
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor() { Close(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return m_fd; }
    bool Close()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd < 0 || ::close(fd) == 0;
    }

private:
    int m_fd;
};

// Unique within the process; O_EXCL refuses a name another process holds.
std::string TemporaryName(const char* fileName)
{
    static std::atomic<uint32_t> counter{0};
    return std::string(fileName) + ".tmp" + std::to_string(::getpid()) + "." + std::to_string(counter.fetch_add(1));
}

bool WriteAll(int fd, const uint8_t* data, size_t length)
{
    while (length > 0)
    {
        const ssize_t written = ::write(fd, data, length);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        length -= size_t(written);
    }
    return true;
}
} // namespace

Result Load(const char* fileName, std::vector<uint8_t>& bytes)
{
    if (!fileName || !*fileName)
        return Result::Format("Invalid param 'filename' specified");
    struct stat info;
    if (!StatFile(fileName, info))
        return Result::Format("File Does Not Exist");
    Descriptor file(::open(fileName, O_RDONLY | O_CLOEXEC));
    if (file.Get() < 0)
        return Result::FromLastError("File::Load(CreateFile)-");
    if (::fstat(file.Get(), &info) != 0)
        return Result::FromLastError("File::Load(GetFileSize)-");
    if (uint64_t(info.st_size) > kLargestFile)
        return Result::Format("File::Load(GetFileSize)-File of 4 GiB or more refused");
    ::posix_fadvise(file.Get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    const size_t size = size_t(info.st_size);
    bytes.resize(size);
    size_t done = 0;
    while (done < size)
    {
        const ssize_t got = ::read(file.Get(), bytes.data() + done, size - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return Result::FromLastError("File::Load(ReadFile)-");
        if (got == 0)
            return Result::Format("File::Load(ReadFile)-Short read");
        done += size_t(got);
    }
    return Result::kOK;
}

Result Write(const char* fileName, const uint8_t* data, size_t length)
{
    if (!fileName || !*fileName)
        return Result::Format("Invalid param 'filename' specified");
    if (!data)
        return Result::Format("The 'data' param is NULL");
    struct stat info;
    if (StatFile(fileName, info) && !(info.st_mode & S_IWUSR) &&
        ::chmod(fileName, (info.st_mode & 07777) | S_IWUSR) != 0)
        return Result::FromLastError("Write::Can't reset read only file attribute!-");

    const std::string temporary = TemporaryName(fileName);
    Descriptor file(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (file.Get() < 0)
        return Result::FromLastError("File::Write(CreateFile)-");
    Result result = Result::kOK;
    if (!WriteAll(file.Get(), data, length) || !file.Close())
        result = Result::FromLastError("File::Write(WriteFile)-");
    else if (::rename(temporary.c_str(), fileName) != 0)
        result = Result::FromLastError("File::Write(CreateFile)-");
    if (!result.ok)
        ::unlink(temporary.c_str());
    return result;
}

Result WriteVector(const char* fileName, const std::vector<uint8_t>& bytes)
{
    // A vector's data may be null when it is empty; an empty file is still a file.
    static const uint8_t kNothing = 0;
    return Write(fileName, bytes.empty() ? &kNothing : bytes.data(), bytes.size());
}

bool Exists(const char* fileName)
{
    struct stat info;
    return StatFile(fileName, info);
}
} // namespace OmbrelLive::File

/*
 * Checks that an asynchronous read reports back through a handler on the thread that issued it,
 * and not before that thread enters Platform::Sleep. Each read test opens the same 100-byte file,
 * sets the handler after Open, issues a read and then sleeps so that the completion can run.
 * RecordingFile derives from AsyncFile, so the handler can store what it saw in the object it is
 * given.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "FilesTestSupport.h"
#include "Platform/AsyncFile.h"
#include "Platform/SystemQueries.h"

using namespace Platform;

namespace
{

struct RecordingFile : AsyncFile
{
    int m_iCalls = 0;
    bool m_bFailed = false;
    uint64_t m_uiBytes = 0;
    std::thread::id m_Thread;
};

// The cast holds because the tests set this handler on RecordingFile objects only. During a
// completion m_uiSize carries the bytes transferred, not the file length: the 40-byte read below
// records 40 although Open had reported 100.
void OnRead(AsyncFile* file, bool failed)
{
    auto* self = static_cast<RecordingFile*>(file);
    ++self->m_iCalls;
    self->m_bFailed = failed;
    self->m_uiBytes = file->m_uiSize;
    self->m_Thread = std::this_thread::get_id();
}

class AsyncFileTest : public FilesTest::TempFolderTest
{
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        FilesTest::WriteText(Path("data.bin"), std::string(100, 'd'));
        m_Path = WidePath("data.bin");
    }
    std::u16string m_Path;
};

TEST_F(AsyncFileTest, CompletionWaitsForTheAlertableSleep)
{
    RecordingFile file;
    ASSERT_EQ(IO_OK, AsyncFile::Open(m_Path.c_str(), file, true, false));
    EXPECT_EQ(FILE_MODE_READ, file.m_uiOpenMode);
    EXPECT_EQ(100u, file.m_uiSize);
    file.m_pfnHandler = OnRead;
    char buffer[64] = {};
    ASSERT_EQ(IO_OK, file.ReadAsync(buffer, 10, 40));
    EXPECT_EQ(0, file.m_iCalls) << "nothing runs before the issuing thread waits";
    EXPECT_EQ(IO_FAIL, file.ReadAsync(buffer, 0, 1)) << "one request per file at a time";

    // Another thread's wait does not run this thread's completions.
    uint32_t otherResult = 99;
    // The start value 99 shows that the 0 checked next was returned by this call.
    std::thread([&] { otherResult = Platform::Sleep(0); }).join();
    EXPECT_EQ(0u, otherResult);
    EXPECT_EQ(0, file.m_iCalls);

    EXPECT_EQ(kWaitIoCompletion, Platform::Sleep(0));
    EXPECT_EQ(1, file.m_iCalls);
    EXPECT_FALSE(file.m_bFailed);
    EXPECT_EQ(40u, file.m_uiBytes);
    EXPECT_EQ(std::this_thread::get_id(), file.m_Thread);
    EXPECT_EQ(std::string(40, 'd'), std::string(buffer, 40));
    EXPECT_EQ(0u, Platform::Sleep(0)) << "nothing left to run";
    EXPECT_TRUE(file.IsOpen());

    // Cut short by the end: a success with fewer bytes. At the end: a failure.
    ASSERT_EQ(IO_OK, file.ReadAsync(buffer, 90, 20));
    EXPECT_EQ(kWaitIoCompletion, Platform::Sleep(0));
    EXPECT_FALSE(file.m_bFailed);
    EXPECT_EQ(10u, file.m_uiBytes);
    // Offset 100 is exactly the file length. The request is still accepted; the failure reaches
    // only the handler, with 0 bytes.
    ASSERT_EQ(IO_OK, file.ReadAsync(buffer, 100, 10));
    EXPECT_EQ(kWaitIoCompletion, Platform::Sleep(0));
    EXPECT_TRUE(file.m_bFailed);
    EXPECT_EQ(0u, file.m_uiBytes);
    EXPECT_EQ(IO_OK, file.Close());
    // Close clears the handler, so it has to be set again after another Open.
    EXPECT_EQ(nullptr, file.m_pfnHandler);
}

TEST_F(AsyncFileTest, CloseAfterReadClosesTheFile)
{
    RecordingFile file;
    ASSERT_EQ(IO_OK, AsyncFile::Open(m_Path.c_str(), file, false, true));
    EXPECT_EQ(17u, file.m_uiOpenMode);
    EXPECT_EQ(0u, file.m_uiSize);
    file.m_pfnHandler = OnRead;
    char buffer[100];
    ASSERT_EQ(IO_OK, file.ReadAsync(buffer, 0, 100));
    EXPECT_EQ(kWaitIoCompletion, Platform::Sleep(0));
    EXPECT_EQ(1, file.m_iCalls);
    EXPECT_EQ(100u, file.m_uiBytes);
    // The last Open argument was true, so the completion itself closed the file and no Close call
    // is needed.
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(IO_FAIL, file.ReadAsync(buffer, 0, 1));
}

TEST_F(AsyncFileTest, CloseDropsAPendingCompletion)
{
    RecordingFile first, second;
    ASSERT_EQ(IO_OK, AsyncFile::Open(m_Path.c_str(), first, true, false));
    ASSERT_EQ(IO_OK, AsyncFile::Open(m_Path.c_str(), second, true, false));
    first.m_pfnHandler = second.m_pfnHandler = OnRead;
    char a[8], b[8];
    ASSERT_EQ(IO_OK, first.ReadAsync(a, 0, 8));
    ASSERT_EQ(IO_OK, second.ReadAsync(b, 0, 8));
    EXPECT_EQ(IO_OK, first.Close());
    // The return value alone proves little here, since the second file's completion is enough to
    // produce it. The two call counts show which handler ran.
    EXPECT_EQ(kWaitIoCompletion, Platform::Sleep(0));
    EXPECT_EQ(0, first.m_iCalls);
    EXPECT_EQ(1, second.m_iCalls);
    second.Close();

    RecordingFile missing;
    EXPECT_EQ(IO_FAIL, AsyncFile::Open(WidePath("none").c_str(), missing, true, false));
    EXPECT_FALSE(missing.IsOpen());
}

} // namespace

#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "win32.h"

namespace {

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    directory_ = std::filesystem::temp_directory_path() / ("tolvane-files-" + std::to_string(getpid()));
    std::filesystem::create_directories(directory_);
  }
  void TearDown() override { std::filesystem::remove_all(directory_); }
  std::string Path(const char* name) const { return (directory_ / name).string(); }
  std::string Seed(const char* name, const char* text) const {
    std::string path = Path(name);
    FILE* file = fopen(path.c_str(), "w");
    fputs(text, file);
    fclose(file);
    return path;
  }

  std::filesystem::path directory_;
};

TEST_F(FilesTest, WriteThenReadThroughBinaryStreams) {
  std::string path = Path("data.bin");
  HANDLE out = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(out, INVALID_HANDLE_VALUE);
  FILE* stream = _fdopen(_open_osfhandle(reinterpret_cast<intptr_t>(out), _O_BINARY), "wb");
  ASSERT_NE(stream, nullptr);
  const char bytes[] = "a\r\nb\0c\n";
  fwrite(bytes, 1, sizeof bytes - 1, stream);
  fclose(stream);

  HANDLE in = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  ASSERT_NE(in, INVALID_HANDLE_VALUE);
  char back[32];
  DWORD got = 0;
  ASSERT_TRUE(ReadFile(in, back, sizeof back, &got, nullptr));
  ASSERT_EQ(got, sizeof bytes - 1);
  EXPECT_EQ(memcmp(back, bytes, got), 0);
  ASSERT_TRUE(ReadFile(in, back, sizeof back, &got, nullptr));  // end of a file is an empty read
  EXPECT_EQ(got, 0u);
  CloseHandle(in);
}

TEST_F(FilesTest, AFileBeingReadCannotBeTruncatedByAnExclusiveWriter) {
  std::string path = Seed("input.txt", "keep me\n");
  HANDLE in = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(in, INVALID_HANDLE_VALUE);
  HANDLE second = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_NE(second, INVALID_HANDLE_VALUE) << "readers share";
  HANDLE out = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  EXPECT_EQ(out, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  EXPECT_EQ(std::filesystem::file_size(path), 8u);
  CloseHandle(in);
  CloseHandle(second);
}

// Whatever name reaches the file being read, a writer that would truncate it is refused.
TEST_F(FilesTest, EveryNameOfAFileBeingReadIsRefusedToAnExclusiveWriter) {
  std::string path = Seed("input.txt", "keep me\n");
  std::filesystem::create_hard_link(path, Path("hard-link.txt"));
  std::filesystem::create_symlink(path, Path("symbolic-link.txt"));
  std::filesystem::create_directories(Path("sub"));
  const std::string names[] = {path, Path("hard-link.txt"), Path("symbolic-link.txt"), Path("sub/../input.txt")};
  HANDLE in = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(in, INVALID_HANDLE_VALUE);
  for (const auto& name : names) {
    SCOPED_TRACE(name);
    EXPECT_EQ(CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_EQ(std::filesystem::file_size(path), 8u);
  }
  CloseHandle(in);
}

// The share mode lasts as long as the file is open, however it is closed: by its handle, or by
// the C stream made on it.
TEST_F(FilesTest, AClosedReaderNoLongerHoldsItsShareMode) {
  std::string path = Seed("input.txt", "old\n");
  for (bool throughStream : {false, true}) {
    SCOPED_TRACE(throughStream ? "closed by fclose" : "closed by CloseHandle");
    HANDLE in = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(in, INVALID_HANDLE_VALUE);
    if (throughStream)
      fclose(_fdopen(_open_osfhandle(reinterpret_cast<intptr_t>(in), _O_BINARY), "rb"));
    else
      CloseHandle(in);
    HANDLE out = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    EXPECT_NE(out, INVALID_HANDLE_VALUE);
    if (out != INVALID_HANDLE_VALUE) CloseHandle(out);
  }
}

// Another process (another user, as far as the file is concerned) holding the file locked or
// open for writing cannot make this process's open fail.
TEST_F(FilesTest, AnotherProcessCannotBlockAnOpen) {
  std::string path = Seed("shared.txt", "text\n");
  for (int lock : {LOCK_EX, LOCK_SH}) {
    SCOPED_TRACE(lock == LOCK_EX ? "exclusive lock" : "shared lock");
    int ready[2], finish[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(finish), 0);
    pid_t holder = fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
      close(finish[1]);
      int fd = open(path.c_str(), O_RDWR);
      char byte = fd >= 0 && flock(fd, lock) == 0 ? 'y' : 'n';
      (void)!write(ready[1], &byte, 1);
      (void)!read(finish[0], &byte, 1);  // holds the lock until the parent is done
      _exit(0);
    }
    char held = 0;
    ASSERT_EQ(read(ready[0], &held, 1), 1);
    ASSERT_EQ(held, 'y');
    HANDLE in = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(in, INVALID_HANDLE_VALUE) << "error " << GetLastError();
    if (in != INVALID_HANDLE_VALUE) CloseHandle(in);
    HANDLE out = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, 0, nullptr);
    EXPECT_NE(out, INVALID_HANDLE_VALUE) << "error " << GetLastError();
    if (out != INVALID_HANDLE_VALUE) CloseHandle(out);
    for (int fd : {ready[0], ready[1], finish[1], finish[0]}) close(fd);
    int status = 0;
    waitpid(holder, &status, 0);
  }
}

TEST_F(FilesTest, MissingFilesAndDirectoriesAreRefusedWithTheirCodes) {
  EXPECT_EQ(CreateFileA(Path("absent").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ENOENT));
  EXPECT_EQ(CreateFileA(directory_.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(EISDIR));
  char* text = nullptr;
  ASSERT_GT(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER, nullptr, ENOENT, 0,
                           reinterpret_cast<LPSTR>(&text), 0, nullptr),
            0u);
  EXPECT_STREQ(text, strerror(ENOENT));
  LocalFree(text);
}

TEST_F(FilesTest, PipeReadAfterTheWriterIsGoneIsABrokenPipe) {
  HANDLE readEnd, writeEnd;
  ASSERT_TRUE(CreatePipe(&readEnd, &writeEnd, nullptr, 0));
  EXPECT_GE(reinterpret_cast<intptr_t>(readEnd), 3);
  DWORD count = 0;
  ASSERT_TRUE(WriteFile(writeEnd, "xy", 2, &count, nullptr));
  EXPECT_TRUE(FlushFileBuffers(writeEnd));
  CloseHandle(writeEnd);
  char buffer[8];
  ASSERT_TRUE(ReadFile(readEnd, buffer, sizeof buffer, &count, nullptr));
  EXPECT_EQ(count, 2u);
  EXPECT_FALSE(ReadFile(readEnd, buffer, sizeof buffer, &count, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BROKEN_PIPE));
  CloseHandle(readEnd);
}

TEST_F(FilesTest, CurrentDirectoryReportsTheSizeItNeeds) {
  char small[2];
  DWORD needed = GetCurrentDirectoryA(sizeof small, small);
  char full[4096];
  DWORD length = GetCurrentDirectoryA(sizeof full, full);
  EXPECT_EQ(needed, length + 1);
  EXPECT_EQ(std::string(full), std::filesystem::current_path().string());
}

TEST_F(FilesTest, ModuleFileNameIsTheExecutable) {
  char name[4096];
  DWORD length = GetModuleFileNameA(nullptr, name, sizeof name);
  ASSERT_GT(length, 0u);
  EXPECT_EQ(std::string(name), std::filesystem::read_symlink("/proc/self/exe").string());
  char tiny[4];
  EXPECT_EQ(GetModuleFileNameA(nullptr, tiny, sizeof tiny), 4u);  // cut and terminated
  EXPECT_EQ(strlen(tiny), 3u);
}

TEST_F(FilesTest, LoadingLibrariesReportsWhatWentWrong) {
  EXPECT_EQ(LoadLibraryA(Path("nothing-here.so").c_str()), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  std::string notALibrary = Path("text.so");
  FILE* f = fopen(notALibrary.c_str(), "w");
  fputs("not an object", f);
  fclose(f);
  EXPECT_EQ(LoadLibraryA(notALibrary.c_str()), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_EXE_FORMAT));
  HMODULE libm = LoadLibraryA("libm.so.6");
  ASSERT_NE(libm, nullptr);
  EXPECT_NE(GetProcAddress(libm, "cos"), nullptr);
  EXPECT_EQ(GetProcAddress(libm, "no_such_function"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
}

}  // namespace

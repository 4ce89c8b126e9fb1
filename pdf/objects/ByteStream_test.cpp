/*
 * MemoryStream reading, overwriting, seeking past the end, truncating and clearing, and a
 * FileStream round trip: the file is created, partly overwritten, then reopened for reading in a
 * temporary folder named after the process id.
 */
#include "pdf/objects/ByteStream.h"
#include "testing/ErrorExpectations.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace sarvane::pdf {
namespace {

TEST(ClassesTest, MemoryStreamReadWriteSeek) {
  MemoryStream m("hello");
  char buf[8] = {};
  EXPECT_EQ(m.Read(buf, 3), 3);
  EXPECT_EQ(std::string(buf, 3), "hel");
  EXPECT_EQ(m.Read(buf, 8), 2);
  EXPECT_EQ(m.Read(buf, 8), 0);
  // 5 bytes minus 2 gives 3; "LO!" then overwrites "lo" and appends "!".
  EXPECT_EQ(m.Seek(-2, soEnd), 3);
  m.Write("LO!");
  EXPECT_EQ(m.Bytes(), "helLO!");
  m.Seek(8, soBeginning);  // past the end: the gap is filled with zeros
  m.Write("x");
  EXPECT_EQ(m.Bytes(), std::string("helLO!\0\0x", 9));
  m.SetSize(2);
  // Truncating to 2 from position 9 pulls the position back to 2.
  EXPECT_EQ(m.Position(), 2);
  EXPECT_EQ(m.Bytes(), "he");
  // 2 - 10 clamps to 0.
  EXPECT_EQ(m.Seek(-10, soCurrent), 0);
  m.Clear();
  EXPECT_EQ(m.Size(), 0);
}

TEST(ClassesTest, FileStream) {
  const auto dir = std::filesystem::temp_directory_path() / ("sarvane-classes-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "f.bin").string();
  {
    FileStream f(path, FileStream::fmCreate);
    f.Write("hello world");
    f.Seek(6, soBeginning);
    f.Write("W");
    f.Flush();
    EXPECT_EQ(f.Size(), 11);
    // One byte written at 6 leaves the position at 7; the overwrite does not change the size of
    // 11.
    EXPECT_EQ(f.Position(), 7);
  }
  {
    FileStream f(path, FileStream::fmOpenRead);
    EXPECT_EQ(f.ReadBytes(100), "hello World");
    // 11 - 5 = 6, the offset of "W".
    EXPECT_EQ(f.Seek(-5, soEnd), 6);
    EXPECT_EQ(f.ReadBytes(1), "W");
  }
  EXPECT_THROW(FileStream((dir / "missing.bin").string(), FileStream::fmOpenRead), Exception);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace sarvane::pdf

#include "platform/FileBytes.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

namespace sarvane {
namespace {

namespace fs = std::filesystem;

TEST(FileBytes, ReadsSmallAndLargeRegularFilesWhole) {
  const fs::path dir = fs::path(::testing::TempDir()) / "file-bytes-test";
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string small("%PDF-1.4\r\n\0\xFF end", 17);
  // Past the size read into huge-page memory, and not a multiple of a page.
  std::string large(3 * 1024 * 1024 + 123, '\0');
  for (size_t i = 0; i < large.size(); ++i) large[i] = static_cast<char>(i * 7 + i / 4096);
  std::ofstream(dir / "small.pdf", std::ios::binary) << small;
  std::ofstream(dir / "large.pdf", std::ios::binary) << large;
  std::ofstream(dir / "empty.pdf", std::ios::binary);

  struct Case {
    const char* name;
    const std::string& expected;
  } const cases[] = {{"small.pdf", small}, {"large.pdf", large}, {"empty.pdf", std::string()}};
  for (const Case& c : cases) {
    const auto bytes = FileBytes::Read((dir / c.name).string());
    ASSERT_NE(bytes, nullptr) << c.name;
    EXPECT_TRUE(bytes->View() == c.expected) << c.name;
  }

  // The copy is private: the file may shrink afterwards.
  const auto held = FileBytes::Read((dir / "large.pdf").string());
  fs::resize_file(dir / "large.pdf", 10);
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(held->View().size(), large.size());
  EXPECT_EQ(held->View().back(), large.back());

  errno = 0;
  EXPECT_EQ(FileBytes::Read((dir / "missing.pdf").string()), nullptr);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(FileBytes::Read(dir.string()), nullptr);
  EXPECT_EQ(errno, EISDIR);
  fs::remove_all(dir);
}

TEST(FileBytes, TellsWhetherTheFileChangedSinceItWasRead) {
  const fs::path dir = fs::path(::testing::TempDir()) / "file-bytes-changed";
  fs::remove_all(dir);
  fs::create_directories(dir);
  // A small file is copied, a very large one mapped (sparse here: its pages
  // are holes, so the test costs no disk).
  struct Case {
    const char* name;
    uintmax_t size;
  } const cases[] = {{"small.pdf", 100}, {"copied.pdf", 3u << 20}, {"mapped.pdf", 64u << 20}};
  for (const Case& c : cases) {
    const fs::path path = dir / c.name;
    std::ofstream(path, std::ios::binary) << "%PDF-1.4\n";
    fs::resize_file(path, c.size);
    const auto bytes = FileBytes::Read(path.string());
    ASSERT_NE(bytes, nullptr) << c.name;
    EXPECT_EQ(bytes->View().size(), c.size) << c.name;
    EXPECT_EQ(bytes->View().substr(0, 8), "%PDF-1.4") << c.name;
    EXPECT_FALSE(bytes->Changed()) << c.name;
    // Another file put in its place under the name (as a save over it does)
    // leaves what was read as it was.
    const fs::path other = dir / "other.pdf";
    std::ofstream(other, std::ios::binary) << "%PDF-1.7\n";
    fs::rename(other, path);
    EXPECT_FALSE(bytes->Changed()) << c.name;
    EXPECT_EQ(bytes->View().size(), c.size) << c.name;
    EXPECT_EQ(bytes->View().substr(0, 8), "%PDF-1.4") << c.name;
    // Written to in place: what was read is no longer what the file holds.
    const auto again = FileBytes::Read(path.string());
    ASSERT_NE(again, nullptr) << c.name;
    std::ofstream(path, std::ios::binary | std::ios::app) << "more";
    EXPECT_TRUE(again->Changed()) << c.name;
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace sarvane

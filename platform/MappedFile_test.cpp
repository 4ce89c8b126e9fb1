#include "platform/MappedFile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace sarvane {
namespace {

namespace fs = std::filesystem;

struct MappedFixture {
  fs::path Path;
  std::string Bytes;
  std::unique_ptr<MappedFile> File;

  explicit MappedFixture(const char* name) : Path(fs::path(::testing::TempDir()) / name) {
    // Several pages and a partial last one, each byte telling its place.
    Bytes.resize(5 * 4096 + 321);
    for (size_t i = 0; i < Bytes.size(); ++i) Bytes[i] = static_cast<char>('a' + i % 23);
    std::ofstream(Path, std::ios::binary) << Bytes;
    const int fd = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC);
    File = MappedFile::Map(fd, Bytes.size());
  }
  ~MappedFixture() {
    File.reset();
    fs::remove(Path);
  }
};

TEST(MappedFile, ReadsTheFileAndGivesPagesBackWithoutLosingThem) {
  MappedFixture f("mapped-read.bin");
  ASSERT_NE(f.File, nullptr);
  EXPECT_TRUE(f.File->View() == f.Bytes);
  MappedFile::ReleasePagesOf(f.File->View().substr(100, 3 * 4096));
  // Partly covered pages too, the last one's tail past the file's end included.
  MappedFile::ReleasePagesAround(f.File->View().substr(4000, 200));
  MappedFile::ReleasePagesAround(f.File->View().substr(f.Bytes.size() - 10));
  // A view outside every mapping is left alone: dropping ordinary memory
  // would lose it.
  const std::string copy = f.Bytes;
  MappedFile::ReleasePagesOf(f.Bytes);
  MappedFile::ReleasePagesAround(f.Bytes);
  EXPECT_EQ(f.Bytes, copy);
  EXPECT_TRUE(f.File->View() == f.Bytes);
  EXPECT_FALSE(f.File->Changed());
}

TEST(MappedFile, AFileThatShrinksOrIsRewrittenUnderTheMappingIsNoticedNotFatal) {
  constexpr size_t kShrunk = 4096 + 10;
  struct Case {
    const char* name;
    void (*change)(const fs::path&, const std::string&);
    // What reading the mapping gives afterwards.
    std::string (*seen)(const std::string& bytes);
  } const cases[] = {
      // Past the new end, the lost pages read as zeros.
      {"shrunk", [](const fs::path& p, const std::string&) { fs::resize_file(p, kShrunk); },
       [](const std::string& b) { return b.substr(0, kShrunk) + std::string(b.size() - kShrunk, '\0'); }},
      {"emptied", [](const fs::path& p, const std::string&) { fs::resize_file(p, 0); },
       [](const std::string& b) { return std::string(b.size(), '\0'); }},
      // The same size, other bytes, a later time: only the time tells.
      {"rewritten",
       [](const fs::path& p, const std::string& bytes) {
         std::ofstream(p, std::ios::binary | std::ios::in) << std::string(bytes.size(), 'x');
         struct timespec later[2] = {{0, UTIME_OMIT}, {2000000000, 0}};
         ::utimensat(AT_FDCWD, p.c_str(), later, 0);
       },
       [](const std::string& b) { return std::string(b.size(), 'x'); }},
  };
  for (const Case& c : cases) {
    MappedFixture f((std::string("mapped-") + c.name + ".bin").c_str());
    ASSERT_NE(f.File, nullptr) << c.name;
    c.change(f.Path, f.Bytes);
    // Reading every byte, past the new end too, must not end the process.
    const std::string seen(f.File->View());
    EXPECT_TRUE(seen == c.seen(f.Bytes)) << c.name;
    EXPECT_TRUE(f.File->Changed()) << c.name;
  }
}

}  // namespace
}  // namespace sarvane

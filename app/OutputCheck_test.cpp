/*
 * Exercises CheckOutputCopy against real files written by the library. Each case describes an
 * intact encrypted or plain work file, may change what the job asked for, damages a byte copy of
 * the file and compares the check's answer with the reason it should give. Most damage keeps the
 * file's length, so the cases past the size check reach the later steps in the order
 * CheckOutputCopy takes them.
 */
#include "app/OutputCheck.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>

#include "app/AppResStrings.h"
#include "testing/AppTestSupport.h"
#include "pdf/document/Document.h"
#include "platform/Exception.h"

namespace sarvane::app {
namespace {

using namespace sarvane::app::testing;
using sarvane::pdf::doc::Document;

std::string FixturePath() { return std::string(SARVANE_TEST_SOURCE_DIR) + "/tests/fixtures/lock_three_pages.pdf"; }

// The three-page fixture written by the library, encrypted or not.
std::string Written(const std::string& name, bool encrypted) {
  // EXPECT_TRUE rather than ASSERT, since a fatal assertion cannot leave a function that returns a
  // value.
  Document doc;
  EXPECT_TRUE(doc.LoadDocument(FixturePath()));
  doc.Encryption().SetEnabled(encrypted);
  if (encrypted) doc.Encryption().SetOwnerPassword("owner");
  doc.SaveDocument(name, 2);
  return name;
}

// Any byte other than '0' becomes '0', so a flipped byte always differs from the original and the
// length stays the same.
void Flip(std::string& bytes, size_t at) { bytes[at] = bytes[at] == '0' ? '1' : '0'; }

TEST(OutputCheck, FindsEveryWayACopyDiffersFromWhatWasWritten) {
  TempHome home;
  const std::string encrypted = Written(home.Dir() + "enc.pdf", true);
  const std::string plain = Written(home.Dir() + "plain.pdf", false);
  struct Case {
    const char* name;
    const std::string& file;
    std::function<void(std::string& bytes)> damage;   // to the copy
    std::function<void(WrittenOutput& w)> expect;     // changes what was asked for
    std::function<std::string(const WrittenOutput& w)> reason;  // empty: no fault
  };
  auto none = [](std::string&) {};
  auto asWritten = [](WrittenOutput&) {};
  auto ok = [](const WrittenOutput&) { return std::string(); };
  // Each damage below that replaces bytes keeps their count, so the size check passes and the
  // intended later step is the one that fails.
  const Case cases[] = {
      {"encrypted, intact", encrypted, none, asWritten, ok},
      {"plain, intact", plain, none, asWritten, ok},
      {"truncated", encrypted, [](std::string& b) { b.resize(b.size() - 100); }, asWritten,
       [](const WrittenOutput& w) { return Format(kSCheckSize, w.Size - 100, w.Size); }},
      {"empty", encrypted, [](std::string& b) { b.clear(); }, asWritten,
       [](const WrittenOutput& w) { return Format(kSCheckSize, 0, w.Size); }},
      {"longer", plain, [](std::string& b) { b += "\r\n"; }, asWritten,
       [](const WrittenOutput& w) { return Format(kSCheckSize, w.Size + 2, w.Size); }},
      // The header step was to write 1.3.
      {"header version", plain, none, [](WrittenOutput& w) { w.Version = "1.3"; },
       [](const WrittenOutput&) { return Format(kSCheckHeader, "1.3"); }},
      {"no %%EOF at the end", plain, [](std::string& b) { b.replace(b.rfind("%%EOF"), 5, "%%EOX"); }, asWritten,
       [](const WrittenOutput&) { return Format(kSCheckFileEnd); }},
      // startxref names a place that holds no table.
      {"startxref moved", plain, [](std::string& b) { Flip(b, b.rfind("%%EOF") - 3); }, asWritten,
       [](const WrittenOutput&) { return Format(kSCheckXRef); }},
      {"unencrypted though asked", plain, none, [](WrittenOutput& w) { w.Encrypted = true; },
       [](const WrittenOutput&) { return Format(kSCheckNotEncrypted); }},
      {"encrypted though not asked", encrypted, none, [](WrittenOutput& w) { w.Encrypted = false; },
       [](const WrittenOutput&) { return Format(kSCheckEncrypted); }},
      {"input had more pages", encrypted, none, [](WrittenOutput& w) { w.PageCount = 4; },
       [](const WrittenOutput&) { return Format(kSCheckPageCount, 3, 4); }},
      {"page tree root unreadable", plain,
       [](std::string& b) { b.replace(b.find("/Count 3"), 8, "/Cou_t 3"); }, asWritten,
       [](const WrittenOutput&) { return Format(kSCheckPageTree); }},
      // Same size and shape, another identifier: another file.
      {"other identifier", encrypted, [](std::string& b) { Flip(b, b.find('<', b.rfind("/ID")) + 1); },
       asWritten, [](const WrittenOutput&) { return Format(kSCheckTrailer); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WrittenOutput written;
    written.Version = "1.4";
    // c.file is a reference to one of the two locals, so comparing addresses tells which file the
    // case uses.
    written.Encrypted = &c.file == &encrypted;
    written.PageCount = 3;
    // Size and Trailer come from the undamaged file, before expect and damage apply, so the reason
    // lambdas compute from the true written size, for example w.Size - 100 for the truncated copy.
    ASSERT_EQ(DescribeWrittenFile(c.file, written), "");
    c.expect(written);
    std::string bytes = ReadFileBytes(c.file);
    c.damage(bytes);
    // Every case rewrites the same copy path, overwriting the previous case's bytes.
    const std::string copy = home.Dir() + "copy.pdf";
    WriteFileBytes(copy, bytes);
    EXPECT_EQ(CheckOutputCopy(copy, written), c.reason(written));
  }
  WrittenOutput written;
  const std::string missing = home.Dir() + "missing.pdf";
  // Opening fails and errno is left at ENOENT, which Unreadable passes to strerror; the default
  // Size of -1 is never reached.
  EXPECT_EQ(CheckOutputCopy(missing, written), Format(kSCheckUnreadable, missing, std::strerror(ENOENT)));
  // A work file with no trailer at its end cannot be described.
  WriteFileBytes(home.Dir() + "bad.pdf", "%PDF-1.4\r\nnothing else");
  // TrailerStart finds no "trailer" keyword, so the file-end reason comes back before Size or
  // Trailer are filled.
  EXPECT_EQ(DescribeWrittenFile(home.Dir() + "bad.pdf", written), Format(kSCheckFileEnd));
}

}  // namespace
}  // namespace sarvane::app

#include "pdf/document/FileObjectReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/DocumentTestSupport.h"

namespace sarvane::pdf::doc {
namespace {

using testutil::PdfBuilder;

// A stream whose length is held in an object that is itself (or leads back
// to it) makes every read of it ask for another: the reads stop at the
// nesting limit and the data is found by its "endstream" instead.
TEST(FileObjectReader, ALengthThatLeadsBackToItsStreamEndsAtTheNestingLimit) {
  PdfBuilder b;
  b.AddObject(1, "<< /Type /Catalog >>");
  const int64_t at = b.AddObject(2, "<< /Length 2 0 R >>\nstream\nabcdef\nendstream");
  Parser file(1, b.Data());

  int lengthReads = 0;
  std::vector<Warning> warnings;
  FileObjectReader* self = nullptr;
  FileObjectReader::Services services;
  services.IndirectLength = [&](Reference&, bool) -> std::optional<int64_t> {
    ++lengthReads;
    const FileObjectReader::ReadResult inner = self->ReadAt(at, 2);
    if (!inner.Object) return std::nullopt;
    return IntegerOf(inner.Object->Value());  // a stream: no integer
  };
  services.Warn = [&](const Warning& w) { warnings.push_back(w); };
  FileObjectReader reader(file, services);
  self = &reader;

  const FileObjectReader::ReadResult read = reader.ReadAt(at, 2);

  ASSERT_NE(read.Object, nullptr);
  EXPECT_EQ(read.Object->Value()->As<StreamObject>()->DataBytes(), "abcdef");
  EXPECT_TRUE(read.LengthRepaired);
  EXPECT_FALSE(read.DataMissing);
  EXPECT_EQ(lengthReads, FileObjectReader::kMaxReadDepth);
  // One repair warning for each read that got as far as measuring its data.
  EXPECT_EQ(warnings.size(), static_cast<size_t>(FileObjectReader::kMaxReadDepth));
}

// What the reader decides alone, with no document behind it: where an
// object is not, and data it cannot find.
TEST(FileObjectReader, ReadsWithoutADocumentBehindIt) {
  PdfBuilder b;
  b.AddObject(1, "<< /Type /Catalog >>");
  const int64_t indirect = b.AddObject(2, "<< /Length 9 0 R >>\nstream\nxyz\nendstream");
  const int64_t noKeyword = b.AddObject(3, "<< >>\nstream\nxyz\nendstrem");
  Parser file(1, b.Data());
  std::vector<Warning> warnings;
  FileObjectReader::Services services;
  services.Warn = [&](const Warning& w) { warnings.push_back(w); };
  FileObjectReader reader(file, services);

  struct Case {
    const char* name;
    int64_t position;
    int32_t expected;
    bool found;
    std::string data;
    bool missing;
    ErrorCode warning;
  } const cases[] = {
      {"offset 0", 0, -1, false, "", false, ErrorCode::Damaged},
      {"past the end", b.Size() + 10, 2, false, "", false, ErrorCode::CrossReference},
      {"another object's header", indirect, 3, false, "", false, ErrorCode::CrossReference},
      {"indirect length and nobody to ask", indirect, 2, true, "xyz", false, ErrorCode::Damaged},
      {"no data to be found", noKeyword, 3, true, "", true, ErrorCode::Damaged},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    warnings.clear();
    const FileObjectReader::ReadResult read = reader.ReadAt(c.position, c.expected);
    ASSERT_EQ(read.Object != nullptr, c.found);
    if (c.position == 0) {
      EXPECT_TRUE(warnings.empty());
      continue;
    }
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].Code, c.warning);
    if (!c.found) continue;
    EXPECT_EQ(read.Object->Value()->As<StreamObject>()->DataBytes(), c.data);
    EXPECT_TRUE(read.LengthRepaired);
    EXPECT_EQ(read.DataMissing, c.missing);
  }
}

}  // namespace
}  // namespace sarvane::pdf::doc

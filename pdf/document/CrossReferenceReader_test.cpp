#include "pdf/document/CrossReferenceReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdf/document/Messages.h"
#include "testing/DocumentTestSupport.h"
#include "testing/ErrorExpectations.h"

namespace sarvane::pdf::doc {
namespace {

using testutil::PdfBuilder;

// The reader over a file held in memory, with no object layer behind it:
// what it finds must come from the file's bytes alone.
struct Reading {
  Parser file;
  XRefTable entries;
  TrailerInfo trailer;
  std::vector<Warning> warnings;
  CrossReferenceReader reader;

  explicit Reading(std::string bytes)
      : file(1, std::move(bytes)), reader(file, entries, trailer, WarningsInto(warnings)) {}

  static CrossReferenceReader::Services WarningsInto(std::vector<Warning>& list) {
    CrossReferenceReader::Services services;
    services.Warn = [&list](const Warning& warning) { list.push_back(warning); };
    return services;
  }
};

PdfBuilder ThreeObjects(const std::string& third) {
  PdfBuilder b;
  b.AddObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
  b.AddObject(2, "<< /Type /Pages /Kids [] /Count 0 >>");
  b.AddObject(3, third);
  return b;
}

TEST(CrossReferenceReader, NewerSectionsWinAndTheNewestTrailerEntriesAreTaken) {
  PdfBuilder b = ThreeObjects("(old)");
  const int64_t original = b.OffsetOf(3);
  const int64_t first = b.FinishTable("/Size 4 /Root 1 0 R /ID [(old) (old)]");
  b.AddObject(3, "(new)");
  b.AddObject(4, "(added)");
  b.FinishTable("/Size 5 /Root 1 0 R /Prev " + std::to_string(first) + " /ID [(new) (new)]", false);

  Reading r(b.Data());
  r.reader.Read();

  EXPECT_NE(b.OffsetOf(3), original);
  EXPECT_EQ(r.entries.ObjectOffset(3), b.OffsetOf(3));
  EXPECT_EQ(r.entries.ObjectOffset(2), b.OffsetOf(2));
  EXPECT_EQ(r.entries.ObjectOffset(4), b.OffsetOf(4));
  EXPECT_EQ(r.trailer.RootNumber, 1);
  EXPECT_EQ(r.reader.LargestSize(), 5);
  const ObjectPtr identifier = r.reader.TakeIdentifier();
  ASSERT_TRUE(identifier && identifier->IsArray());
  EXPECT_NE(identifier->ToText().find("new"), std::string::npos) << identifier->ToText();
  EXPECT_TRUE(r.warnings.empty());
}

// A chain that leads back to itself or nowhere is read as far as it goes,
// and says where it broke.
TEST(CrossReferenceReader, ABrokenPrevLinkIsWarnedAndTheRestIsRead) {
  struct Case {
    const char* name;
    bool loop;  // else /Prev points past every section
    std::string_view warning;
  };
  const Case cases[] = {
      {"loop", true, res::kXRefLoop},
      {"nowhere", false, res::kXRefNotFound},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PdfBuilder b = ThreeObjects("(only)");
    const int64_t table = b.Size();
    const int64_t prev = c.loop ? table : 2;  // inside "%PDF": no section there
    b.FinishTable("/Size 4 /Root 1 0 R /Prev " + std::to_string(prev));

    Reading r(b.Data());
    r.reader.Read();

    EXPECT_EQ(r.entries.ObjectOffset(3), b.OffsetOf(3));
    ASSERT_EQ(r.warnings.size(), 1u);
    EXPECT_EQ(r.warnings[0].Code, ErrorCode::CrossReference);
    EXPECT_EQ(r.warnings[0].Message, Format(c.warning, prev));
  }
}

// Files whose cross-reference cannot be used are rebuilt from the object
// headers; the catalog is the one the trailer names, else the last object
// that says it is one.
TEST(CrossReferenceReader, RebuildFindsTheObjectsAndTheCatalogByScanning) {
  struct Case {
    const char* name;
    std::string bytes;
    int32_t root;  // -1: no catalog to be found
  };
  PdfBuilder wrongStart = ThreeObjects("(x)");
  wrongStart.FinishTable("/Size 4 /Root 1 0 R");
  std::string pastEnd = wrongStart.Data();
  pastEnd.replace(pastEnd.rfind("startxref\n") + 10, std::string::npos, "999999\n%%EOF\n");

  PdfBuilder cutShort = ThreeObjects("(x)");
  cutShort.AddObject(4, "<< /Type /Catalog /Pages 2 0 R >>");

  PdfBuilder noCatalog;
  noCatalog.AddObject(1, "<< /Type /Pages /Kids [] /Count 0 >>");

  const Case cases[] = {
      {"startxref past the end", pastEnd, 1},
      {"no table, two catalogs", cutShort.Data(), 4},
      {"no catalog at all", noCatalog.Data(), -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reading r(c.bytes);
    std::optional<Error> cause;
    try {
      r.reader.Read();
    } catch (const Error& e) {
      cause = e;
    }
    ASSERT_TRUE(cause.has_value());
    EXPECT_EQ(cause->Code(), ErrorCode::CrossReference);

    if (c.root < 0) {
      EXPECT_PDF_ERROR(r.reader.Rebuild(*cause), ErrorCode::Damaged);
      continue;
    }
    r.reader.Rebuild(*cause);
    EXPECT_EQ(r.trailer.RootNumber, c.root);
    EXPECT_GT(r.entries.ObjectOffset(3), 0);
    ASSERT_EQ(r.warnings.size(), 1u);
    EXPECT_EQ(r.warnings[0].Message, Format(res::kFileRepaired, cause->Message()));
  }
}

}  // namespace
}  // namespace sarvane::pdf::doc

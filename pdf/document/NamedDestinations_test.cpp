/*
 * Tests ReadNameDictionary on name trees written in PDF syntax, using an ObjectStore built from
 * numbered objects all parsed under one document number. One test reads a tree whole and checks
 * the sorted names, which of two equal names Find returns, and a name that is absent. The other
 * runs four damaged trees and checks the error code each one raises.
 */
#include "pdf/document/NamedDestinations.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdf/objects/Parser.h"
#include "testing/ErrorExpectations.h"

namespace sarvane::pdf::doc {
namespace {

// References in the parsed text carry this number, so they match the stored objects only because
// both use the same value.
constexpr int32_t kDocument = 7;

ObjectPtr Parsed(const std::string& text) { return Parser(kDocument, text).ReadObject(); }

// A store of the given numbered objects, written in PDF syntax.
struct Objects {
  // Each object is stored under its number with generation 0.
  ObjectStore store;
  explicit Objects(const std::vector<std::pair<int32_t, std::string>>& objects) {
    for (const auto& [number, text] : objects)
      store.Store(std::make_unique<IndirectObject>(kDocument, Parsed(text), 0, number, true));
  }
};

// Lists the names in table order, so a test can check the sort.
std::vector<std::string> Names(const NamedDestinations& table) {
  std::vector<std::string> names;
  for (const auto& entry : table.Entries()) names.push_back(entry.first);
  return names;
}

// A tree of kids, values given directly or as dictionaries with /D, and a
// kid met twice: every name once, sorted, found by its plain name.
TEST(NamedDestinations, ATreeIsReadWholeAndFoundByName) {
  // Object 11 is listed twice and read once, and the null kid is skipped. The reading order is b,
  // a (page 4), c, a (page 6), and "skipped" is dropped because its value is null. The stable sort
  // then gives a, a, b, c.
  Objects o({{10, "<< /Kids [ 11 0 R 12 0 R 11 0 R null ] >>"},
             {11, "<< /Names [ (b) [ 3 0 R /Fit ] (a) << /D [ 4 0 R /XYZ 0 0 0 ] >> ] >>"},
             {12, "<< /Names [ /c [ 5 0 R /Fit ] (a) [ 6 0 R /Fit ] (skipped) null ] >>"}});
  NamedDestinations table;
  ObjectPtr names = Parsed("<< /Dests 10 0 R >>");
  table.ReadNameDictionary(o.store, kDocument, names.get());

  EXPECT_EQ(Names(table), (std::vector<std::string>{"a", "a", "b", "c"}));
  const auto* a = ObjectAs<ArrayObject>(table.Find("a"));
  ASSERT_NE(a, nullptr);
  // Page 4 comes from object 11, which is read before object 12.
  EXPECT_EQ(a->ItemAt(0)->As<Reference>()->ObjectNumber(), 4) << "the first read wins";
  EXPECT_NE(table.Find("c"), nullptr);
  EXPECT_EQ(table.Find("d"), nullptr);
}

TEST(NamedDestinations, ADamagedTreeIsRefused) {
  struct Case {
    const char* name;
    std::vector<std::pair<int32_t, std::string>> objects;
    ErrorCode code;
  } const cases[] = {
      {"a kid that leads back", {{10, "<< /Kids [ 11 0 R ] >>"}, {11, "<< /Kids [ 10 0 R ] >>"}}, ErrorCode::Damaged},
      {"a kid that is no reference", {{10, "<< /Kids [ 5 ] >>"}}, ErrorCode::WrongKind},
      {"a node that is no dictionary", {{10, "[ 1 2 ]"}}, ErrorCode::WrongKind},
      {"a value that is no destination", {{10, "<< /Names [ (a) 5 ] >>"}}, ErrorCode::Internal},
  };
  // Each case gets a fresh store and table, so no names carry over between cases.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Objects o(c.objects);
    NamedDestinations table;
    ObjectPtr names = Parsed("<< /Dests 10 0 R >>");
    EXPECT_PDF_ERROR(table.ReadNameDictionary(o.store, kDocument, names.get()), c.code);
  }
}

}  // namespace
}  // namespace sarvane::pdf::doc

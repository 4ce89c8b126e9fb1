/*
 * Checks that document numbers come from one increasing counter that stays unique when four
 * threads draw from it at once. It also checks that a new Document starts with no file, no
 * encryption, version pvPDF14 and no objects.
 */
#include "pdf/document/Document.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>


namespace sarvane::pdf::doc {
namespace {

TEST(Document, DocumentNumbersAreUniqueAcrossThreads) {
  Document first;
  EXPECT_GT(first.DocumentNumber(), 100);
  std::vector<std::vector<int32_t>> drawn(4);
  std::vector<std::thread> threads;
  for (auto& list : drawn) {
    threads.emplace_back([&list] {
      for (int i = 0; i < 1000; ++i) list.push_back(Document::NextDocumentNumber());
    });
  }
  for (auto& t : threads) t.join();
  std::set<int32_t> all;
  for (const auto& list : drawn) all.insert(list.begin(), list.end());
  // 4 threads × 1000 draws: a number handed out twice would leave the set below 4000.
  EXPECT_EQ(all.size(), 4000u);
  EXPECT_GT(*all.begin(), first.DocumentNumber());
  // A fresh document state takes a new number.
  const int32_t before = first.DocumentNumber();
  // Clearing and re-initialising draws from the same counter.
  first.ClearDocument();
  first.InitDocument();
  EXPECT_GT(first.DocumentNumber(), *all.rbegin());
  EXPECT_NE(first.DocumentNumber(), before);
}

TEST(Document, FreshStateIsEmpty) {
  Document doc;
  EXPECT_FALSE(doc.IsLoaded());
  EXPECT_FALSE(doc.IsEncrypted());
  EXPECT_EQ(doc.PDFVersion(), pvPDF14);
  EXPECT_EQ(doc.Trailer().RootNumber, -1);
  EXPECT_EQ(doc.Objects().ObjectCount(), 0);
  EXPECT_EQ(doc.Reader(), nullptr);
}

}  // namespace
}  // namespace sarvane::pdf::doc

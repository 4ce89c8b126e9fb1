/*
 * Checks the Japanese failure and repair messages, comparing each whole text with an expected text
 * built from the same resource strings. The cases throw real exceptions and catch them as
 * std::exception, so ExplainFailure sees each object's true type just as it does in the job.
 */
#include "app/FailureText.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>

#include "app/AppResStrings.h"
#include "platform/Exception.h"

namespace sarvane::app {
namespace {

using sarvane::pdf::Error;
using sarvane::pdf::ErrorCode;
using sarvane::pdf::Warning;

// Every failure a user meets says, in Japanese, what the step was, what kind
// of failure it was and, beneath, the library's own words.
TEST(FailureText, ExplainsEachFailureInJapaneseWithTheDetailBeneath) {
  struct Case {
    const char* what;
    FailedStep step;
    std::function<void()> raise;
    std::string expected;
  };
  // Shared heading of the reading cases, newline included.
  const std::string read = "a.pdf を読み込めませんでした。\n";
  const Case cases[] = {
      {"damaged past repair", FailedStep::Reading,
       [] { throw Error(ErrorCode::Damaged, "File is corrupted (no catalog)"); },
       read + kSFailDamaged + "\n\n詳細: File is corrupted (no catalog)"},
      {"file gone", FailedStep::Reading, [] { throw Error(ErrorCode::FileNotFound, "File Not Found (/x/a.pdf)"); },
       read + kSFailFileNotFound + "\n\n詳細: File Not Found (/x/a.pdf)"},
      {"wrong kind of object", FailedStep::Reading, [] { throw Error(ErrorCode::WrongKind, "Wrong kind of object (Dictionary Object expected, Integer Object found)"); },
       read + kSFailWrongKind + "\n\n詳細: Wrong kind of object (Dictionary Object expected, Integer Object found)"},
      {"cut short", FailedStep::Locking, [] { throw Error(ErrorCode::Incomplete, "object 7 missing"); },
       std::string("a.pdf をロックできませんでした。\n") + kSFailIncomplete + "\n\n詳細: object 7 missing"},
      // Two limits, one sentence: both stop a copy from growing without end.
      {"expansion", FailedStep::Locking, [] { throw Error(ErrorCode::Expansion, "too big"); },
       std::string("a.pdf をロックできませんでした。\n") + kSFailTooLarge + "\n\n詳細: too big"},
      // The tool's own messages are Japanese already: no second sentence.
      {"the tool's own words", FailedStep::Locking, [] { throw Exception("テンプレートを読み込めません"); },
       "a.pdf をロックできませんでした。\nテンプレートを読み込めません"},
      {"memory", FailedStep::Reading, [] { throw std::bad_alloc(); },
       read + "a.pdf の処理でメモリが足りなくなりました"},
      {"anything else", FailedStep::Reading, [] { throw std::runtime_error("boom"); },
       read + kSFailOther + "\n\n詳細: boom"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      c.raise();
      // A raise that throws nothing must not pass silently.
      FAIL() << "nothing raised";
    } catch (const std::exception& e) {
      // Catching by reference keeps the dynamic type, so the dynamic_casts inside ExplainFailure
      // pick the right branch.
      EXPECT_EQ(ExplainFailure(c.step, "a.pdf", e), c.expected);
    }
  }
}

// No code is left without a sentence of its own kind.
TEST(FailureText, EveryCodeHasASentence) {
  // Walks the codes from 0 up to Internal as plain integers.
  for (int code = 0; code <= static_cast<int>(ErrorCode::Internal); ++code) {
    SCOPED_TRACE(code);
    // STRNE compares the texts, so a code that fell through to kSFailOther is caught even if
    // another string held the same words.
    EXPECT_STRNE(FailureSentence(static_cast<ErrorCode>(code)), kSFailOther);
    EXPECT_NE(std::string(RepairSentence(static_cast<ErrorCode>(code))), "");
  }
}

TEST(FailureText, RepairsMakeOneMessageWithTheFirstAndACount) {
  const std::string heading = "a.pdf は壊れていたため、修復して読み込みました。\n";
  // Two warnings of different codes, used to show which one decides the sentence.
  const Warning xref{ErrorCode::CrossReference, "cross-reference rebuilt", -1, 9};
  const Warning length{ErrorCode::Damaged, "stream 4 length repaired", 4, -1};
  EXPECT_EQ(ExplainRepairs("a.pdf", {}), "");
  EXPECT_EQ(ExplainRepairs("a.pdf", {xref}),
            heading + kSRepairCrossReference + "\n\n詳細: cross-reference rebuilt");
  // The Damaged warning comes first, so it picks the sentence and the detail even though two
  // cross-reference warnings follow; those two become the count.
  EXPECT_EQ(ExplainRepairs("a.pdf", {length, xref, xref}),
            heading + kSRepairDamaged + "\n\n詳細: stream 4 length repaired\n(ほかに警告 2 件)");
}

}  // namespace
}  // namespace sarvane::app

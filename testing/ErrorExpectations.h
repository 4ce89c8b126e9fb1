#pragma once
// Expectations on the library's errors for the unit tests: which code a call
// raises, and with which message. Tests compare codes; a message is compared
// where its wording is what the test is about.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>
#include <string>

#include "pdf/objects/Error.h"

namespace sarvane::pdf {

inline void PrintTo(ErrorCode code, std::ostream* out) { *out << ErrorCodeName(code); }

namespace testing {

// The code of the Error that call raises; nullopt when it raises none. Any
// other exception passes on and fails the test.
inline std::optional<ErrorCode> RaisedCode(const std::function<void()>& call) {
  try {
    call();
  } catch (const Error& e) {
    return e.Code();
  }
  return std::nullopt;
}

}  // namespace testing

// "this call raises this message": an Error of that code with exactly that text.
inline void ExpectRaises(ErrorCode code, const std::function<void()>& call, const std::string& message) {
  try {
    call();
    ADD_FAILURE() << "no error, expected: " << message;
  } catch (const Error& e) {
    EXPECT_EQ(e.Code(), code) << e.what();
    EXPECT_EQ(std::string(e.what()), message);
  }
}

}  // namespace sarvane::pdf

#define EXPECT_PDF_ERROR(statement, code)                                    \
  EXPECT_EQ(::sarvane::pdf::testing::RaisedCode([&] { statement; }), \
            std::optional<::sarvane::pdf::ErrorCode>(code))
#define ASSERT_PDF_ERROR(statement, code)                                    \
  ASSERT_EQ(::sarvane::pdf::testing::RaisedCode([&] { statement; }), \
            std::optional<::sarvane::pdf::ErrorCode>(code))

#pragma once
// The user's words for what went wrong: a Japanese sentence for each kind of
// library failure or repair, decided on the error's code, with the library's
// own text beneath it for whoever needs the detail (object numbers, offsets).
#include <exception>
#include <string>
#include <vector>

#include "pdf/objects/Error.h"

namespace sarvane::app {

// What the step was doing when it failed.
enum class FailedStep { Reading, Locking };

// The sentence for an error code.
const char* FailureSentence(sarvane::pdf::ErrorCode code);
// The sentence for a repair the reader made.
const char* RepairSentence(sarvane::pdf::ErrorCode code);

// "<name> を読み込めませんでした。" (or ロックできませんでした), the sentence
// for the error's kind, a blank line and "詳細: <the library's message>".
// An exception that is not the library's gets the general sentence.
std::string ExplainFailure(FailedStep step, const std::string& fileName, const std::exception& e);

// One message for the repairs of a step: that the input was repaired, what
// the first repair was with its detail, and how many more there were.
std::string ExplainRepairs(const std::string& fileName, const std::vector<sarvane::pdf::Warning>& warnings);

}  // namespace sarvane::app

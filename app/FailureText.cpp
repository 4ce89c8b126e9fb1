/*
 * Turns library errors and repair warnings into Japanese messages for a message box.
 * FailureSentence and RepairSentence each map an error code to one sentence. ExplainFailure puts a
 * heading chosen by the failed step above the sentence for the exception's kind, and
 * ExplainRepairs puts the repair heading above the first warning. Both then add the library's own
 * text as a detail line.
 */
#include "app/FailureText.h"

#include <new>

#include "app/AppResStrings.h"
#include "platform/Exception.h"

namespace sarvane::app {

using sarvane::pdf::ErrorCode;

const char* FailureSentence(ErrorCode code) {
  switch (code) {
    case ErrorCode::Syntax: return kSFailSyntax;
    case ErrorCode::CrossReference: return kSFailCrossReference;
    case ErrorCode::Damaged: return kSFailDamaged;
    case ErrorCode::Incomplete: return kSFailIncomplete;
    case ErrorCode::WrongKind: return kSFailWrongKind;
    case ErrorCode::Unsupported: return kSFailUnsupported;
    case ErrorCode::Filter: return kSFailFilter;
    // Both decoding limits share one sentence: to a user either means the data grew too large.
    case ErrorCode::DecodeLimit:
    case ErrorCode::Expansion: return kSFailTooLarge;
    case ErrorCode::FileNotFound: return kSFailFileNotFound;
    case ErrorCode::Read: return kSFailRead;
    case ErrorCode::Password: return kSFailPassword;
    case ErrorCode::Write: return kSFailWrite;
    case ErrorCode::SourceChanged: return kSFailSourceChanged;
    case ErrorCode::NoFormFields:
    case ErrorCode::FieldNotFound: return kSFailForms;
    // Index, Page and Internal point to a fault inside the tool rather than in the file, so all
    // three get the internal-error sentence.
    case ErrorCode::Index:
    case ErrorCode::Page:
    case ErrorCode::Internal: return kSFailInternal;
  }
  // Reached only by a value that no case names.
  return kSFailOther;
}

const char* RepairSentence(ErrorCode code) {
  switch (code) {
    case ErrorCode::CrossReference: return kSRepairCrossReference;
    case ErrorCode::Syntax: return kSRepairSyntax;
    case ErrorCode::WrongKind:
    case ErrorCode::Unsupported: return kSRepairSkipped;
    // Every code not named above counts as a repaired damaged part.
    default: return kSRepairDamaged;
  }
}

std::string ExplainFailure(FailedStep step, const std::string& fileName, const std::exception& e) {
  std::string text = Format(step == FailedStep::Reading ? kSCannotRead : kSCannotLock, fileName) + "\n";
  // The order matters: library errors get a sentence by code; bad_alloc gets its own line; any
  // other non-Exception gets the general sentence; the tool's Exception text is used as it stands,
  // with no detail line.
  if (const auto* error = dynamic_cast<const sarvane::pdf::Error*>(&e)) {
    text += FailureSentence(error->Code());
  } else if (dynamic_cast<const std::bad_alloc*>(&e)) {
    // The library's bare "std::bad_alloc" says nothing to a user.
    return text + Format(kSOutOfMemory, fileName);
  } else if (!dynamic_cast<const Exception*>(&e)) {
    text += kSFailOther;
  } else {
    // The tool's own exceptions are worded for the user already.
    return text + e.what();
  }
  // For Error(Damaged, "no catalog") while reading a.pdf: the reading heading, a newline,
  // kSFailDamaged, a blank line, then "詳細: no catalog".
  return text + "\n\n" + Format(kSDetail, e.what());
}

std::string ExplainRepairs(const std::string& fileName, const std::vector<sarvane::pdf::Warning>& warnings) {
  // An empty string lets the caller skip the message box when nothing was repaired.
  if (warnings.empty()) return {};
  std::string text = Format(kSInputRepaired, fileName);
  text += '\n';
  // Only the first warning picks the sentence and the detail; the others are only counted.
  text += RepairSentence(warnings.front().Code);
  text += "\n\n";
  text += Format(kSDetail, warnings.front().Message);
  // Appended piece by piece: gcc 12 at -O3 takes "\n" + a temporary for an
  // overlapping copy (-Wrestrict) and the warning is an error here.
  if (warnings.size() > 1) {
    text += '\n';
    // Three warnings add "(ほかに警告 2 件)"; the count is cast to int to match %d.
    text += Format(kSMoreWarnings, static_cast<int>(warnings.size() - 1));
  }
  return text;
}

}  // namespace sarvane::app

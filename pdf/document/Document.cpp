/*
 * Sets up and releases a Document's state, and hands out document numbers from one counter that
 * the whole process shares under a mutex. It also builds the corrupted-file error, turns a version
 * into its header text, and passes status and warning messages on to the assigned handlers, doing
 * nothing when none is assigned.
 */
#include "pdf/document/Document.h"

#include <mutex>

namespace sarvane::pdf::doc {

namespace {
std::mutex& DocumentNumberLock() {
  static std::mutex lock;
  return lock;
}
// Pre-incremented, so the first number handed out is 101.
int32_t documentNumberCounter = 100;
}  // namespace

int32_t Document::NextDocumentNumber() {
  std::lock_guard<std::mutex> guard(DocumentNumberLock());
  return ++documentNumberCounter;
}

Document::Document() { InitDocument(); }

Document::~Document() { ClearDocument(); }

void Document::InitDocument() {
  // Each call takes a fresh number, so a re-initialised document never keeps its old one.
  documentNumber_ = NextDocumentNumber();
  isLoaded_ = false;
  isEncrypted_ = false;
  pdfVersion_ = pvPDF14;
  store_ = std::make_unique<ObjectStore>();
  trailer_.Clear();
  xref_.Clear();
  ReleaseReader();
  objectStreamsPending_ = false;
  fileSize_ = 0;
  readingObjects_.clear();
  repaired_ = false;
  unreadableStreams_.clear();
  expansionBudget_ = expansionLimit_ = kExpansionAllowance;
  ResetWriterState();
  InitLoadingState();
}

void Document::ClearDocument() {
  ReleaseReader();
  source_.reset();
  trailer_.Clear();
  xref_.Clear();
  store_.reset();
  isLoaded_ = false;
  isEncrypted_ = false;
  objectStreamsPending_ = false;
  ResetWriterState();
  ClearLoadingState();
  formFields_.reset();
  formFieldsRead_ = false;
}

void Document::ReleaseReader() {
  // objectReader_ reads through reader_, so it is released first.
  objectReader_.reset();
  reader_.reset();
}

Error CorruptedFileError(ErrorCode code, std::string reason, int32_t objectNumber, int64_t offset) {
  return Error::Framed(code, res::kFileCorruptedBecause, std::move(reason)).At(objectNumber, offset);
}

std::string_view PDFVersionText(PdfVersion version) {
  static constexpr std::string_view kTexts[] = {"1.0", "1.1", "1.2", "1.3", "1.4",
                                                "1.5", "1.6", "1.7", "1.8", "2.0"};
  // A version past pvPDF20 reads as 1.4.
  return version <= pvPDF20 ? kTexts[version] : kTexts[pvPDF14];
}

void Document::StatusMessage(std::string_view text) {
  if (OnStatusMessage) OnStatusMessage(std::string(text));
}

void Document::Warn(ErrorCode code, std::string message, int32_t objectNumber, int64_t offset) {
  if (OnWarning) OnWarning(sarvane::pdf::Warning{code, std::move(message), objectNumber, offset});
}

// OnWarning as it stands when a warning comes, not when the sink is made.
WarningSink Document::ForwardedWarnings() {
  // The lambda holds this, so the sink must not be used after the document is gone.
  return [this](const Warning& warning) {
    if (OnWarning) OnWarning(warning);
  };
}

}  // namespace sarvane::pdf::doc

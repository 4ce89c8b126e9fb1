#include "app/LockJob.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>
#include <system_error>

#include "app/AppFiles.h"
#include "app/AppResStrings.h"
#include "app/ViewLimit.h"
#include "platform/Exception.h"
#include "platform/Paths.h"
#include "platform/ReplacingFile.h"

namespace sarvane::app {

namespace fs = std::filesystem;
using sarvane::pdf::PermissionSet;
using namespace sarvane::pdf::doc;

namespace {

// Thrown from a progress point when the user asked the step to stop. It is
// no library error, so the library lets it pass (its cleanup runs) and the
// job catches it before anything else does.
struct StepCancelled {};

// A file whose head has no PDF header where the reader looks for one is
// something else, whatever its name.
bool HasPdfMarker(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  char head[sarvane::pdf::Parser::kMaxHeaderOffset + 5];
  in.read(head, sizeof head);
  return sarvane::pdf::Parser::FindHeader(std::string_view(head, static_cast<size_t>(in.gcount()))) >= 0;
}

}  // namespace

// --------------------------------------------------------------- helpers

const char* StageName(JobStage stage) {
  switch (stage) {
    case JobStage::Reading: return kSStageReading;
    case JobStage::Limiting: return kSStageLimiting;
    case JobStage::Writing: return kSStageWriting;
  }
  return "";
}

PermissionSet PermissionsFromSettings(const AppSettings& s) {
  using namespace sarvane::pdf;
  PermissionSet p = PermissionSet::All();
  if (s.DenyPrinting) {
    p.Exclude(AllowPrint);
    p.Exclude(AllowHighResPrint);
  }
  if (s.DenyChanging) p.Exclude(AllowModify);
  if (s.DenyCopying) p.Exclude(AllowCopy);
  if (s.DenyAnnotating) p.Exclude(AllowAnnotation);
  if (s.DenyAssembly) p.Exclude(AllowDocAssembly);
  if (s.DenyFormFilling) p.Exclude(AllowFormFill);
  if (s.DenyAccessibility) p.Exclude(AllowAccessibility);
  return p;
}

std::string VersionText(PdfVersion version) { return std::string(sarvane::pdf::doc::PDFVersionText(version)); }

// ------------------------------------------------------------------ job

LockJob::LockJob(LockJobHost& host, const AppSettings& settings)
    : host_(host), settings_(settings), PDFDoc_(std::make_unique<Document>()) {
  Document& doc = *PDFDoc_;
  doc.SetOpenAfterSave(false);
  doc.SetPDFVersion(pvPDF14);
  doc.SetPageMode(pmNone);
  doc.SetPageLayout(plNone);
  doc.Encryption().SetLevel(sarvane::pdf::el40bit);
  doc.OnPassword = [this](std::string& password, bool& continueAsking, int tries) {
    PDFDocPassword(password, continueAsking, tries);
  };
  // A repaired input is the user's to know about, even when nothing was lost.
  doc.OnWarning = [this](const sarvane::pdf::Warning& warning) { host_.ShowWarning(warning); };
  doc.OnIOProgress = [this](int percent) { Progress(percent); };
  CreateWorkFolder();
}

LockJob::~LockJob() = default;

void LockJob::Status(const std::string& input, const char* suffix) {
  host_.ShowStatus(FileNameOf(input) + suffix);
}

std::string LockJob::OutputFolder() const {
  // An empty folder would join the name to the current directory.
  const std::string& folder = settings_.OutPath.empty() ? DefaultOutputFolder() : settings_.OutPath;
  return WithTrailingSlash(folder);
}

std::string LockJob::OutputFileName(const std::string& input) const {
  return OutputFolder() + FileNameOf(input);
}

void LockJob::DropInput() {
  selectedInput_.clear();
  PDFDoc_->CloseDocument();
}

Failure LockJob::Fail(const std::string& fileName, const std::string& reason) {
  host_.ShowErrorMessage(Format(kSOutputCheckFailed, fileName, reason));
  return fFailed;
}

Failure LockJob::FailBecause(std::string reason) {
  failureReason_ = std::move(reason);
  return fFailed;
}

void LockJob::BeginStage(const std::string& input, JobStage stage) {
  stageInput_ = FileNameOf(input);
  stage_ = stage;
  stagePercent_ = -1;
  Progress(0);
}

void LockJob::Progress(int percent) {
  if (cancelRequested_) throw StepCancelled{};
  // The reader's points do not rise steadily (10, 75, 30, ...): what is
  // shown only rises.
  percent = std::clamp(percent, 0, 100);
  if (percent <= stagePercent_) return;
  stagePercent_ = percent;
  host_.ShowProgress(stageInput_, stage_, percent);
  if (OnProgressPoint) OnProgressPoint(stage_, percent);
}

bool LockJob::Cancelled(const std::string& input, const char* suffix) {
  // Answered: the next step runs unless it is asked to stop in turn.
  cancelRequested_ = false;
  failure_ = fCancelled;
  DropInput();
  Status(input, suffix);
  return false;
}

Failure LockJob::LoadInputDocument(const std::string& fileName, const std::string& firstPassword) {
  passwordOffered_ = false;
  passwordDeclined_ = false;
  firstPassword_ = firstPassword;
  failure_ = fNone;
  const bool loaded = PDFDoc_->LoadDocument(fileName);
  // The password handler marks a refused unlock password as a failure.
  if (loaded && failure_ == fNone) return fNone;
  return passwordDeclined_ ? fCancelled : fFailed;
}

void LockJob::PDFDocPassword(std::string& password, bool& continueAsking, int tries) {
  if (!passwordOffered_) {
    password = firstPassword_;
    passwordOffered_ = true;
    continueAsking = true;
    return;
  }
  // Asked again in the same load: the password offered last was refused.
  if (host_.CanAskPassword()) {
    const PasswordRequest request{FileNameOf(currentInput_),
                                  tries <= 1 && firstPassword_.empty() ? PasswordRequest::Needed
                                                                       : PasswordRequest::Wrong};
    if (std::optional<std::string> answer = host_.AskPassword(request)) {
      password = *answer;
      continueAsking = true;
      return;
    }
    passwordDeclined_ = true;
  }
  password = firstPassword_;
  passwordOffered_ = false;
  failure_ = fFailed;
  continueAsking = false;
}

// ------------------------------------------------------- selection step

bool LockJob::LoadInputFile(const std::string& path) {
  currentInput_ = path;
  // Whatever happens now, the document of an earlier selection must not be
  // locked in this input's name.
  DropInput();

  Status(path, kSProcessStart);
  host_.ProcessMessages();
  if (std::string refusal = InputRefusal(path); !refusal.empty()) {
    failure_ = fFailed;
    Status(path, kSReadError);
    host_.ShowErrorMessage(refusal);
    return false;
  }
  try {
    BeginStage(path, JobStage::Reading);
    failure_ = SelectInput(path);
  } catch (const StepCancelled&) {
    return Cancelled(path, kSReadCancelled);
  } catch (const std::bad_alloc&) {
    return SelectionRaised(path, Exception(Format(kSOutOfMemory, FileNameOf(path))));
  } catch (const std::exception& e) {
    return SelectionRaised(path, e);
  }
  if (failure_ == fCancelled) return Cancelled(path, kSReadCancelled);
  // A refused selection keeps nothing of the input.
  if (failure_ != fNone) DropInput();
  bool ok = failure_ == fNone;
  Status(path, ok ? kSReadDone : kSReadError);
  // The status says the outcome first; the message box then says why.
  if (failure_ == fFailed) host_.ShowErrorMessage(kSWrongPassword);
  if (failure_ == fUserRights) host_.ShowErrorMessage(kSUserRightsOnly);
  host_.ProcessMessages();
  if (ok) selectedInput_ = path;
  return ok;
}

bool LockJob::SelectionRaised(const std::string& path, const std::exception& e) {
  failure_ = fFailed;
  DropInput();
  Status(path, kSReadError);
  host_.ReportException(e);
  return false;
}

std::string LockJob::InputRefusal(const std::string& path) {
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  if (ec || !fs::exists(status)) return {};
  if (!fs::is_regular_file(status)) return Format(fs::is_directory(status) ? kSInputIsFolder : kSInputNotFile, path);
  // Said before the reader's "Invalid PDF Header", which means nothing to
  // someone who dropped a document of another kind.
  if (!HasPdfMarker(path)) return Format(kSInputNotPdf, FileNameOf(path));
  return {};
}

Failure LockJob::SelectInput(const std::string& path) {
  if (Failure failure = LoadInputDocument(path, settings_.Open); failure != fNone) return failure;
  if (Failure failure = OpenAsOwner(path); failure != fNone) return failure;
  recordedVersion_ = PDFDoc_->PDFVersion();
  inputPageCount_ = PDFDoc_->PageCount();
  return fNone;
}

Failure LockJob::OpenAsOwner(const std::string& path) {
  // An input opened with its user password only: its protection is not
  // ours to change unless the owner password comes.
  while (!PDFDoc_->Encryption().ChangeAllowed()) {
    if (!host_.CanAskPassword()) return fUserRights;
    std::optional<std::string> owner =
        host_.AskPassword(PasswordRequest{FileNameOf(path), PasswordRequest::OwnerNeeded});
    if (!owner) return fCancelled;
    BeginStage(path, JobStage::Reading);
    if (Failure failure = LoadInputDocument(path, *owner); failure != fNone) return failure;
  }
  return fNone;
}

// ---------------------------------------------------------- create press

bool LockJob::CreatePress() {
  std::string input = currentInput_;
  if (input.empty() || !IsRegularFile(input)) return false;
  bool ok = CreatePress(input);
  if (!lastPressRaised_) currentInput_.clear();
  return ok;
}

bool LockJob::CreatePress(const std::string& input) {
  lastPressRaised_ = false;
  if (input.empty() || !IsRegularFile(input)) return false;
  auto raised = [&](const std::exception& e) {
    lastPressRaised_ = true;
    failure_ = fFailed;
    Status(input, kSJobFailed);
    host_.ReportException(e);
    return false;
  };
  try {
    RunLockJob(input);
  } catch (const StepCancelled&) {
    passwordOffered_ = false;
    return Cancelled(input, kSJobCancelled);
  } catch (const std::bad_alloc&) {
    return raised(Exception(Format(kSOutOfMemory, FileNameOf(input))));
  } catch (const std::exception& e) {
    return raised(e);
  }
  Status(input, failure_ == fNone ? kSJobDone : kSJobFailed);
  if (failure_ != fNone && !failureReason_.empty()) host_.ShowErrorMessage(failureReason_);
  passwordOffered_ = false;
  host_.ProcessMessages();
  return failure_ == fNone;
}

std::string LockJob::OutputRefusal(const std::string& input) const {
  std::string output = OutputFileName(input);
  std::error_code ec;
  if (fs::exists(output, ec) && fs::equivalent(input, output, ec) && !ec) return Format(kSOutputIsInput, output);
  auto same = [&](const std::string& a, const std::string& b) {
    std::error_code ea, eb;
    fs::path pa = fs::weakly_canonical(a, ea), pb = fs::weakly_canonical(b, eb);
    return !ea && !eb && pa == pb;
  };
  if (same(input, output)) return Format(kSOutputIsInput, output);
  // Output in the work folder would land among the jobs' private files,
  // which a later start removes.
  std::error_code ew, eo;
  std::string folder = OutputFolder(), work = WorkFolder();
  folder.pop_back();
  work.pop_back();
  const fs::path outDir = fs::weakly_canonical(folder, eo), workDir = fs::weakly_canonical(work, ew);
  if (eo || ew) return {};
  if (std::mismatch(workDir.begin(), workDir.end(), outDir.begin(), outDir.end()).first != workDir.end()) return {};
  return Format(kSOutputInWorkFolder, OutputFolder());
}

std::string LockJob::RefusalBeforeLoading(const std::string& input) const {
  if (std::string refusal = LockSettingsRefusal(settings_); !refusal.empty()) return refusal;
  // An address limit without an address would lock a copy without the
  // limit asked for; one the scripts cannot hold is refused before
  // anything is read.
  if (settings_.LockURLOn && settings_.LockURL.empty()) return kSNoLimitURL;
  if (settings_.LockURLOn && !IsSafeLimitURL(settings_.LockURL)) return Format(kSUnsafeLimitURL, settings_.LockURL);
  if (std::string refusal = OutputRefusal(input); !refusal.empty()) return refusal;
  // Said as a failed write of the copy would say it: the path and the
  // system's reason.
  if (::access(OutputFolder().c_str(), W_OK | X_OK) != 0)
    return Format(kSCannotWriteFileBecause, OutputFileName(input), std::strerror(errno));
  return {};
}

bool LockJob::RunLockJob(const std::string& input) {
  failure_ = fNone;
  failureReason_.clear();
  // The loaded document is the input decrypted, and a job changes it: it
  // goes with the job, whatever the job came to.
  struct DropWhenDone {
    LockJob& job;
    ~DropWhenDone() { job.DropInput(); }
  } dropWhenDone{*this};
  try {
    failure_ = RunSteps(input);
  } catch (const StepCancelled&) {
    failure_ = fCancelled;
    throw;
  } catch (...) {
    failure_ = fFailed;
    throw;
  }
  return failure_ == fNone;
}

Failure LockJob::RunSteps(const std::string& input) {
  // The document belongs to the last successful selection of this input;
  // the job uses it up, so a new job needs a new selection.
  const bool selected = !selectedInput_.empty() && selectedInput_ == input && PDFDoc_->IsLoaded();
  selectedInput_.clear();
  if (!selected) return FailBecause(Format(kSNotLoaded, FileNameOf(input)));
  if (std::string refusal = RefusalBeforeLoading(input); !refusal.empty()) return FailBecause(std::move(refusal));
  BeginStage(input, JobStage::Limiting);
  if (Failure failure = ApplyViewLimits(); failure != fNone) return failure;
  Status(input, kSWriteStart);
  ApplySecurity();
  BeginStage(input, JobStage::Writing);
  if (Failure failure = SaveOutput(input); failure != fNone) return failure;
  host_.RefreshOutputList();
  Status(input, kSJobDone);
  host_.ProcessMessages();
  return fNone;
}

Failure LockJob::SaveOutput(const std::string& input) {
  const std::string output = OutputFileName(input);
  // Copies that killed runs left half written in the output folder.
  ReplacingFile::RemoveStale(FolderOf(output));
  written_ = WrittenOutput{};
  written_.Version = VersionText(recordedVersion_);
  written_.Encrypted = settings_.UseSecurity;
  written_.PageCount = inputPageCount_;
  // The copy is checked under its temporary name, against what the writer
  // says it wrote, so that a wrong copy never replaces an earlier file in
  // the output folder.
  std::string refused;
  auto check = [&](const std::string& copy, const Document::SavedFile& saved) {
    written_.Size = saved.Size;
    written_.Trailer = saved.Trailer;
    if (OnOutputCopied) OnOutputCopied(copy);
    refused = CheckOutputCopy(copy, written_);
    return refused.empty();
  };
  try {
    if (!PDFDoc_->SaveDocument(output, Document::naKeep, check, true)) return Fail(output, refused);
  } catch (const sarvane::pdf::Error& e) {
    switch (e.Code()) {
      case sarvane::pdf::ErrorCode::SourceChanged:
        // What was selected is no longer what the file holds: locking either
        // version would not be what the user chose.
        return FailBecause(Format(kSInputChanged, input));
      case sarvane::pdf::ErrorCode::Write:
        // Said with the path and the system's reason, as the job says it
        // wherever the output folder fails it.
        return FailBecause(Format(kSCannotWriteFileBecause, output, std::strerror(e.SystemError())));
      default:
        throw;
    }
  }
  return fNone;
}

Failure LockJob::ApplyViewLimits() {
  int failure = fNone;
  ViewLimits limits(*PDFDoc_, failure);
  limits.OnProgress = [this](int percent) { Progress(percent); };
  limits.ApplyViewLimits(settings_, settings_.LimitDate);
  if (failure == fNone) return fNone;
  return FailBecause(std::string(kSViewLimitFailed) + "\n\n" + Format(kSDetail, limits.FailureDetail()));
}

void LockJob::ApplySecurity() {
  Document& doc = *PDFDoc_;
  // The writer's encryption handler and file identifier are made anew from
  // the settings below.
  doc.ResetWriterState();
  doc.SetOutputVersion(recordedVersion_);
  auto& encryption = doc.Encryption();
  if (!settings_.UseSecurity) {
    encryption.SetEnabled(false);
    return;
  }
  encryption.SetEnabled(true);
  encryption.SetLevel(EncryptionLevelOf(settings_.EncryptionChoice));
  encryption.SetOwnerPassword(settings_.Owner);
  encryption.SetUserPassword(settings_.UseUserPassword ? settings_.User : std::string());
  encryption.SetUserPermissions(PermissionsFromSettings(settings_));
}

}  // namespace sarvane::app

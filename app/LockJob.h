#pragma once
// The lock job: between choosing an input PDF and finding its locked copy in
// the output folder.
//
// Two halves run at different moments. The selection step (LoadInputFile)
// runs as soon as a file is chosen: it loads the input, unlocking it with the
// unlock password (or one the host asks for) when it is encrypted, and
// records its PDF version and page count; the loaded document is kept. The create press (CreatePress, which
// runs RunLockJob) adds the view limit to that document, sets the chosen
// passwords, level and permissions, and saves it once, straight into the
// output folder under the input's file name, with the input's header
// version. The copy is checked (app/OutputCheck.h) under its temporary name
// before it replaces a file of that name and before success is shown.
//
// Nothing of the input is written anywhere else: a decrypted document lives
// only in memory, and a large input's stream data stays in the input file
// until it is written out (platform/MappedFile.h). An input that changes on
// disk between the selection and the save fails the job.
//
// One job object serves one thread at a time; jobs in several threads or
// processes at once share no files but their outputs. Only RequestCancel
// may be called from another thread while a step runs.
//
// The job talks to its surroundings only through LockJobHost: status line,
// progress, password questions, error message boxes, repaint points, the
// output file list and the default exception report. Every status text is
// the input's file name followed by one of the status suffixes of
// app/AppResStrings.h.
#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "app/AppResStrings.h"
#include "app/LockJobHost.h"
#include "app/OutputCheck.h"
#include "app/SettingsFile.h"
#include "pdf/crypt/SecurityHandler.h"
#include "pdf/document/Document.h"

namespace sarvane::app {

// The failure flag: why the last step did not succeed.
enum Failure : int {
  fNone = 0,        // no failure
  fFailed = 1,      // wrong password, or a failed step of the job
  fUserRights = 2,  // the input opened with its user password only
  fCancelled = 3    // stopped by the user: the cancel button or a declined password
};

// The permission set of the output from the seven "disabled" boxes: all
// eight permissions, less what each checked box disables (print also takes
// high-resolution print with it).
sarvane::pdf::PermissionSet PermissionsFromSettings(const AppSettings& settings);

// "1.0" … "1.8" and "2.0" for pvPDF10 … pvPDF20.
std::string VersionText(sarvane::pdf::doc::PdfVersion version);

class LockJob {
 public:
  // The settings stay the owner's (the window hands a copy taken when each
  // step starts; the command line fills them once); the job only reads
  // them. Creates the work folder.
  LockJob(LockJobHost& host, const AppSettings& settings);
  ~LockJob();
  LockJob(const LockJob&) = delete;
  LockJob& operator=(const LockJob&) = delete;

  // The one document component all document work goes through.
  sarvane::pdf::doc::Document& PDFDoc() { return *PDFDoc_; }

  // --- the two entry points (what the open/drop and create handlers run) ---

  // The selection step: makes path the current input and opens it. True
  // when no failure. An exception (a missing or damaged input) goes to the
  // host's exception report and gives false. An encrypted input that the
  // unlock password does not open (or opens with user rights only) is
  // asked for through the host's AskPassword until it opens or the person
  // declines (fCancelled); where the host cannot ask, the wrong password
  // and the user rights are said in an error message.
  bool LoadInputFile(const std::string& path);
  // The create press on the current input: nothing at all when it is empty
  // or names no existing file; otherwise runs the job and shows name +
  // "の処理完了" or "の処理異常", then clears the current input. True only
  // when the job ran and succeeded. An exception ends the press where it
  // happened: it goes to the exception report, the current input stays.
  bool CreatePress();
  // The same on the given input, for a window that keeps its own current
  // input: the caller clears that after a true or false return unless
  // LastPressRaised().
  bool CreatePress(const std::string& input);

  // --- the job itself ---

  // Why a lock of input must not run, whatever the document holds: the
  // settings (LockSettingsRefusal), an output file that would be the input
  // file itself or lie in the work folder, an output folder that cannot be
  // written. Empty when it may run. A caller that can ask before the
  // selection step (the command line) does, so that a refused input is
  // never decrypted into a work file.
  std::string RefusalBeforeLoading(const std::string& input) const;

  // Runs the lock job on the document loaded for input. Refused (failure)
  // unless the last selection step succeeded for this very input, and for
  // RefusalBeforeLoading's reasons. The copy in the output folder is checked
  // before it takes the output's name; a refused copy is shown in an error
  // message box with the reason and is a failure. The loaded document goes
  // with the job, after a failure and an exception too. Exceptions pass on.
  bool RunLockJob(const std::string& input);
  // The steps of the job. Each returns what it came to: fNone, or the kind
  // of failure; a failure whose reason is known leaves it in
  // FailureReason. Exceptions pass on.
  //
  // The view-limit overlay on the loaded document: removes earlier
  // view-limit fields and page-open actions and adds the new overlay and
  // scripts when a date or address limit is active.
  [[nodiscard]] Failure ApplyViewLimits();
  // Applies the encryption settings to the loaded document (or switches
  // encryption off) and the input's header version to its writer.
  void ApplySecurity();
  // Saves the document into the output folder, checks the copy under its
  // temporary name against what the writer wrote (WrittenOutput) and only
  // then gives it the output's name. A file that cannot be created or
  // written is a failure with the path and the system's reason.
  [[nodiscard]] Failure SaveOutput(const std::string& input);

  // The OnPassword handler: offers the unlock password (or the one a
  // question gave) first; asked again, the host is asked for another, and
  // without one the load gives up (failure).
  void PDFDocPassword(std::string& password, bool& continueAsking, int tries);

  // Asks the running step to stop at its next progress point; callable from
  // any thread. The step ends as cancelled (fCancelled): a selection keeps
  // nothing of its input, a lock leaves no copy and no temporary file. A
  // request made before a step starts stops it at its first point; one
  // that came too late for its step is dropped with ClearCancelRequest.
  void RequestCancel() { cancelRequested_ = true; }
  void ClearCancelRequest() { cancelRequested_ = false; }

  // --- state ---
  const std::string& CurrentInput() const { return currentInput_; }
  void SetCurrentInput(const std::string& path) { currentInput_ = path; }
  int FailureFlag() const { return failure_; }
  // Why the last create press failed, when the job knows more than the
  // status says (shown after the status); empty otherwise.
  const std::string& FailureReason() const { return failureReason_; }
  sarvane::pdf::doc::PdfVersion RecordedVersion() const { return recordedVersion_; }
  bool PasswordOffered() const { return passwordOffered_; }
  // Whether the last create press ended in an exception.
  bool LastPressRaised() const { return lastPressRaised_; }
  // The output folder with its trailing "/", and the output file for input.
  std::string OutputFolder() const;
  std::string OutputFileName(const std::string& input) const;
  // Whether a selected input's document is loaded (from a successful
  // selection until its job ends).
  bool HoldsInput() const { return !selectedInput_.empty(); }
  // The page count of the input of the last successful selection.
  int InputPageCount() const { return inputPageCount_; }
  // What the last SaveOutput wrote.
  const WrittenOutput& Written() const { return written_; }

  // Test hook: runs on the finished copy in the output folder (under its
  // temporary name) right before it is checked.
  std::function<void(const std::string& copy)> OnOutputCopied;
  // Test hook: runs on the job's thread at each progress point the host
  // was told of, right after it was.
  std::function<void(JobStage stage, int percent)> OnProgressPoint;

 private:
  [[nodiscard]] Failure SelectInput(const std::string& path);
  // An exception in the selection step: reported, nothing of the input kept.
  bool SelectionRaised(const std::string& path, const std::exception& e);
  [[nodiscard]] Failure RunSteps(const std::string& input);
  // Loads fileName into the document: fFailed when the load gave up or the
  // unlock password was refused.
  [[nodiscard]] Failure LoadInputDocument(const std::string& fileName, const std::string& firstPassword);
  // Forgets the selected input and closes its document.
  void DropInput();
  // A refused output check, shown in a message box at once; returns fFailed.
  [[nodiscard]] Failure Fail(const std::string& fileName, const std::string& reason);
  // Why the output of input may not be written (it is the input itself, or
  // lies in the work folder); empty when it may.
  std::string OutputRefusal(const std::string& input) const;
  // Why path cannot be an input: no regular file, or no PDF marker in its
  // first kilobyte; empty otherwise (a missing file is the loader's to report).
  static std::string InputRefusal(const std::string& path);
  // The input did not open as its owner: asks for the owner password and
  // loads again until it does (fNone) or the person declines.
  [[nodiscard]] Failure OpenAsOwner(const std::string& path);
  // A progress point of the running stage: stops the step when a cancel
  // was asked for, else tells the host when the percentage rose.
  void Progress(int percent);
  void BeginStage(const std::string& input, JobStage stage);
  // Ends a cancelled step: status and what the step held.
  bool Cancelled(const std::string& input, const char* suffix);
  // A failure whose reason is shown after the failure status; returns fFailed.
  [[nodiscard]] Failure FailBecause(std::string reason);
  void Status(const std::string& input, const char* suffix);

  LockJobHost& host_;
  const AppSettings& settings_;
  std::unique_ptr<sarvane::pdf::doc::Document> PDFDoc_;

  std::string currentInput_;
  int failure_ = fNone;
  std::string failureReason_;
  sarvane::pdf::doc::PdfVersion recordedVersion_ = sarvane::pdf::doc::pvPDF14;
  int inputPageCount_ = 0;
  WrittenOutput written_;
  bool passwordOffered_ = false;
  // The input whose selection step loaded the present document; empty when
  // the last selection failed or its job used the document up.
  std::string selectedInput_;
  bool lastPressRaised_ = false;
  // The password offered first in a load, and whether the host declined to
  // give another.
  std::string firstPassword_;
  bool passwordDeclined_ = false;
  std::atomic<bool> cancelRequested_{false};
  std::string stageInput_;
  JobStage stage_ = JobStage::Reading;
  int stagePercent_ = -1;
};

}  // namespace sarvane::app

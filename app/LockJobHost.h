#pragma once
// What the lock job needs from its surroundings. The main window implements
// it with Qt; sarvane-cli implements it on the terminal. The job itself never
// touches a user interface toolkit.
//
// The job may run on a thread of its own (the window runs it off its
// user-interface thread): a host that does so must accept every call below
// from that thread.
#include <exception>
#include <optional>
#include <string>

#include "pdf/objects/Error.h"

namespace sarvane::app {

// The parts of a job whose progress is reported, in the order they run.
enum class JobStage {
  Reading,   // the selection step loads the input
  Limiting,  // the create press adds the view limit
  Writing,   // the create press writes the locked copy
};

// The stage's word as the progress display shows it ("読み込み", ...).
const char* StageName(JobStage stage);

// Why the job asks for the input's password.
struct PasswordRequest {
  enum Reason {
    Needed,         // the input is encrypted and the unlock password is empty
    Wrong,          // the password offered last did not open the input
    OwnerNeeded,    // the input opened with its user password only
  };
  std::string FileName;  // the input's name, without its folder
  Reason Why = Needed;
};

class LockJobHost {
 public:
  virtual ~LockJobHost() = default;
  // The status line: the input's file name followed by a fixed suffix.
  virtual void ShowStatus(const std::string& text) = 0;
  // An error message box with one OK button.
  virtual void ShowErrorMessage(const std::string& text) = 0;
  // Lets the user interface repaint at the job's status points. Must not let
  // user input re-enter the job.
  virtual void ProcessMessages() = 0;
  // The output folder's file list changed.
  virtual void RefreshOutputList() = 0;
  // An exception that no step handles: shown the way the application's
  // default exception report shows it (its message in a message box).
  virtual void ReportException(const std::exception& e) = 0;
  // What the document reported while the job goes on (a damaged input that
  // was repaired): shown, and the job continues. Ignored unless overridden.
  virtual void ShowWarning(const sarvane::pdf::Warning& /*warning*/) {}
  // How far the stage has come, 0 to 100, rising within a stage. Ignored
  // unless overridden.
  virtual void ShowProgress(const std::string& /*fileName*/, JobStage /*stage*/, int /*percent*/) {}
  // Whether AskPassword puts the question to a person.
  virtual bool CanAskPassword() const { return false; }
  // Asks for a password to open the input; empty when the person declined.
  virtual std::optional<std::string> AskPassword(const PasswordRequest& /*request*/) { return std::nullopt; }
};

}  // namespace sarvane::app

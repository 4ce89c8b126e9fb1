#pragma once
// The main window: every setting of a lock job, the file selection, the
// create button with its status line and progress, and the list of PDF files
// already in the output folder.
//
// The lock job's two steps (the selection and the create press) run on a
// thread of their own, one at a time, so that the window stays responsive
// however long a large input takes: the status line and the progress bar
// follow the job, the cancel button stops it, and the messages a step gives
// are shown once it has ended, after its final status. The job reads a copy
// of the settings taken when the step started; changes made meanwhile apply
// to the next step.
#include <QListWidget>
#include <QPointer>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/FailureText.h"
#include "app/LockJob.h"
#include "app/LockJobHost.h"
#include "app/SettingsFile.h"

class QButtonGroup;
class QCalendarWidget;
class QCheckBox;
class QCloseEvent;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QMessageBox;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QToolButton;

namespace sarvane::app {

class FileDrop;
class FolderDialog;
class SingleInstance;

inline constexpr char kApplicationTitle[] = "Sarvane";
inline constexpr char kSingleInstanceName[] = "Ident2592";
inline constexpr char kLimitDateFormat[] = "yyyy/MM/dd";
// The About tab's version: "Ver" and the version the build was made as.
inline constexpr char kVersionText[] = "Ver" SARVANE_VERSION;
// The window's size when it first opens: the layout was drawn for it.
inline constexpr int kDefaultWidth = 557;
inline constexpr int kDefaultHeight = 411;

// The file open dialog: a filter in the "description|pattern|..." form and a
// default extension, as the tool states them.
class OpenDialog : public QObject {
  Q_OBJECT

 public:
  explicit OpenDialog(QWidget* owner);

  std::string Title;
  std::string Filter;
  std::string DefaultExt;
  // The chosen file (local path) after a successful Execute.
  std::string FileName;

  bool Execute();

 private:
  QPointer<QWidget> owner_;
};

// "desc|pattern|desc|pattern" as Qt name filters: "desc (pattern)", with
// ";"-separated patterns joined by spaces; a description that already ends
// with its pattern in parentheses is kept as it is.
QStringList QtNameFilters(const std::string& filter);

// The files of one folder that match a mask, sorted by name.
class FileListBox : public QListWidget {
  Q_OBJECT

 public:
  explicit FileListBox(QWidget* parent);

  // The listed folder (local path, with a trailing "/").
  const std::string& Directory() const { return directory_; }
  void SetDirectory(const std::string& value);
  // A shell pattern matched without regard to case ("*.pdf" lists x.PDF).
  const QString& Mask() const { return mask_; }
  void SetMask(const QString& value);
  // Reads the folder again.
  void Update();
  // The item's full path: the folder followed by its name.
  std::string ItemPath(int index) const;

 private:
  std::string directory_;
  QString mask_ = "*.*";
};

// Whether a window whose frame would stand at pos with the given size can be
// reached on one of the screens (its title-bar corner is on a screen); when
// not, the nearest position that puts it on the first screen.
QPoint ClampToScreens(QPoint pos, QSize frameSize, const QList<QRect>& screens);

class MainWindow : public QWidget, public LockJobHost {
  Q_OBJECT

 public:
  explicit MainWindow(QWidget* parent = nullptr);
  // Stops a running step (it ends as cancelled) and waits for its thread.
  ~MainWindow() override;

  // True in a second copy: it asked the first copy to come to the front,
  // built no window and must end without showing anything.
  bool Terminated() const { return terminated_; }

  // --- state ---
  const AppSettings& Settings() const { return settings_; }
  // The selected input (local path); empty when none.
  const std::string& CurrentInput() const { return currentInput_; }
  // The view limit's date as "yyyy/MM/dd".
  const std::string& LimitDate() const { return limitDate_; }
  // True while a selection step or a create press runs.
  bool Busy() const { return busy_; }
  // The job all document work goes through; it lives as long as the window.
  LockJob& Job() { return *lockJob_; }

  // --- the lock job's two entry points ---
  // What a step came to. A raised step has reported its exception; after a
  // raised create press the input stays selected.
  enum StepResult { Done, Failed, Raised, Cancelled };
  // Both run on the job's thread. The constructor connects them to Job();
  // tests may put others in their place. The selection step opens the
  // input; the create press locks it and shows the outcome on the status
  // line.
  std::function<StepResult(const std::string& path)> OnLoadInputFile;
  std::function<StepResult(const std::string& input)> OnCreatePress;

  // --- LockJobHost: callable from the job's thread ---
  // Texts are UTF-8.
  void ShowStatus(const std::string& text) override;
  // Held while a step runs and shown when it has ended, in order.
  void ShowErrorMessage(const std::string& text) override;
  // Nothing to do: the window repaints on its own thread while the job runs.
  void ProcessMessages() override;
  void RefreshOutputList() override;
  // Held like an error message, in Japanese words for the failure's kind
  // with the library's detail beneath (app/FailureText.h).
  void ReportException(const std::exception& e) override;
  // Held while a step runs and shown once, in one message box, when the
  // step has succeeded: a repair the library warns about several times is
  // still one event to the user, and a step that failed has said why.
  void ShowWarning(const sarvane::pdf::Warning& warning) override;
  void ShowProgress(const std::string& fileName, JobStage stage, int percent) override;
  bool CanAskPassword() const override { return true; }
  // The password dialog (app/PasswordDialog.h), shown on the window's
  // thread while the job waits for the answer.
  std::optional<std::string> AskPassword(const PasswordRequest& request) override;

  // How the window's message boxes (errors and warnings) reach the user;
  // tests replace it. An empty function restores the message box.
  static void SetErrorMessagePresenter(std::function<void(const std::string&)> presenter);
  // How a yes/no question reaches the user; tests replace it. The presenter
  // gets the box as it would be shown and returns the button pressed
  // (QMessageBox::StandardButton). An empty function restores the box.
  static void SetQuestionPresenter(std::function<int(QMessageBox&)> presenter);

  // The file the program was started to open (an absolute path), set before
  // the window is made: the window selects it as a drop would, or hands it
  // to the copy already running.
  static void SetFileToOpen(const std::string& path);
  // Selects path as a drop of it would.
  void OpenFile(const QString& path);

 signals:
  // A selection step or a create press has ended; its status, list refresh
  // and messages have been shown.
  void StepFinished();

 protected:
  // A close while a step runs cancels the step; the window closes once the
  // step has ended.
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  enum class Step { Selection, Lock };

  // --- building ---
  void BuildControls();
  QWidget* BuildSecurityTab();
  QWidget* BuildLimitsTab();
  QWidget* BuildAboutTab();
  QWidget* BuildOutputList();
  QFrame* BuildStatusPanel();
  void CreateComponents();
  void ConnectHandlers();
  void ApplyStoredSettings();

  // --- handlers ---
  void OnBrowseInputClicked();
  void OnFilesDropped(int count, const QStringList& files);
  void OnCreateClicked();
  void OnCancelClicked();
  void OnExpiryDateChanged();
  void OnBrowseOutputFolderClicked();
  void OnOpenOutputFolderClicked();
  void OnOutputListDoubleClicked();
  void OnDeleteSelected();
  void OnDeleteAll();

  // --- the steps ---
  // Makes path the current input and starts its selection step.
  void SelectInput(const std::string& path);
  // Runs the step on the job's thread with a copy of the settings.
  void StartStep(Step step, const std::string& path);
  // On the window's thread once the step's thread is done.
  void FinishStep(StepResult result);
  void ShowRunning(bool running);
  // Whether the create press may start on the current input; says why not.
  bool ReadyToLock();

  // --- helpers ---
  void SetOutputFolder(const std::string& folder);
  void SetStatusText(const QString& text);
  void ShowMessage(const std::string& text);
  // Asks a yes/no question; true for yes. The default answer is no.
  bool Ask(const QString& question);
  // Writes the settings with the window's position; throws when they cannot
  // be written.
  void SaveSettings();
  // Runs a handler so that no exception leaves it: an exception ends the
  // handler and is shown by the default exception report.
  template <typename F>
  void Guarded(F&& handler);
  bool OnWindowThread() const;
  bool PlatformReportsPositions() const;
  static bool IsPdfName(const std::string& path);
  static std::string& FileToOpen();

  // --- controls, by role ---
  QTabWidget* tabs_ = nullptr;
  QWidget* securityTab_ = nullptr;
  QWidget* limitsTab_ = nullptr;
  QWidget* aboutTab_ = nullptr;
  QLineEdit* inputPath_ = nullptr;
  QToolButton* browseInput_ = nullptr;
  QCheckBox* useSecurity_ = nullptr;
  QLineEdit* unlockPassword_ = nullptr;
  QLineEdit* ownerPassword_ = nullptr;
  QCheckBox* useUserPassword_ = nullptr;
  QLineEdit* userPassword_ = nullptr;
  QCheckBox* denyPrinting_ = nullptr;
  QCheckBox* denyChanging_ = nullptr;
  QCheckBox* denyCopying_ = nullptr;
  QCheckBox* denyAnnotating_ = nullptr;
  QCheckBox* denyAssembly_ = nullptr;
  QCheckBox* denyFormFilling_ = nullptr;
  QCheckBox* denyAccessibility_ = nullptr;
  QButtonGroup* encryptionChoice_ = nullptr;
  QCheckBox* useExpiry_ = nullptr;
  QCalendarWidget* expiryCalendar_ = nullptr;
  QCheckBox* useAllowedUrl_ = nullptr;
  QLineEdit* allowedUrl_ = nullptr;
  QLineEdit* outputFolder_ = nullptr;
  QPushButton* browseOutputFolder_ = nullptr;
  QLabel* status_ = nullptr;
  QProgressBar* progress_ = nullptr;
  QToolButton* create_ = nullptr;
  QToolButton* cancel_ = nullptr;
  FileListBox* outputList_ = nullptr;
  QToolButton* openOutputFolder_ = nullptr;
  OpenDialog* inputDialog_ = nullptr;
  QMenu* listMenu_ = nullptr;
  QAction* deleteSelected_ = nullptr;
  QAction* deleteAll_ = nullptr;
  FolderDialog* outputFolderDialog_ = nullptr;
  FileDrop* fileDrop_ = nullptr;
  SingleInstance* singleInstance_ = nullptr;

  // --- state ---
  bool terminated_ = false;
  bool created_ = false;
  std::atomic<bool> busy_ = false;
  bool closeAfterStep_ = false;
  AppSettings settings_;
  // What the running step reads: settings_ as it was when the step started.
  AppSettings jobSettings_;
  std::unique_ptr<LockJob> lockJob_;
  std::string currentInput_;
  std::string limitDate_;
  // The full status text; the label shows it shortened to its width.
  QString statusText_;

  // --- the running step ---
  Step step_ = Step::Selection;
  std::string stepInput_;
  std::thread worker_;
  // What the step said while it ran, shown when it has ended.
  std::mutex heldMutex_;
  std::vector<std::string> heldErrors_;
  std::vector<sarvane::pdf::Warning> heldWarnings_;
  // A password question the job's thread waits on; answered empty when the
  // window goes.
  struct PendingAnswer;
  std::mutex questionMutex_;
  std::shared_ptr<PendingAnswer> pendingAnswer_;
  bool closing_ = false;
};

}  // namespace sarvane::app

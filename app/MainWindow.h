#pragma once
// The main window: every setting of a lock job, the file selection, the
// create button with its status line, and the list of PDF files already in
// the output folder.
#include <QCalendarWidget>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <QPushButton>
#include <QButtonGroup>
#include <QFrame>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/FolderDialog.h"
#include "app/LockJob.h"
#include "app/LockJobHost.h"
#include "app/FileDrop.h"
#include "app/SettingsFile.h"
#include "app/SingleInstance.h"

class QCloseEvent;
class QMessageBox;

namespace sarvane::app {

inline constexpr char kVersionText[] = "Ver0.11b";
inline constexpr char kApplicationTitle[] = "Sarvane";
inline constexpr char kSingleInstanceName[] = "Ident2592";
inline constexpr char kLimitDateFormat[] = "yyyy/MM/dd";

// A label that reports clicks (the About tab's links).
class LinkLabel : public QLabel {
  Q_OBJECT

 public:
  using QLabel::QLabel;

 signals:
  void clicked();

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
};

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
  ~MainWindow() override;

  // True in a second copy: it asked the first copy to come to the front,
  // built no window and must end without showing anything.
  bool Terminated() const { return terminated_; }

  // --- controls (designer names) ---
  QTabWidget* PageControl1 = nullptr;
  QWidget* TabSheet1 = nullptr;
  QGroupBox* GroupBox3 = nullptr;
  QLabel* Label2 = nullptr;
  QLineEdit* EditPDF = nullptr;
  QToolButton* SpeedButtonLoad = nullptr;
  QCheckBox* CheckBox11 = nullptr;
  QLabel* Label5 = nullptr;
  QLineEdit* EditOpenPW = nullptr;
  QGroupBox* GroupBox1 = nullptr;
  QLabel* Label1 = nullptr;
  QLineEdit* EditOwnerPW = nullptr;
  QCheckBox* CheckBox1 = nullptr;
  QLineEdit* EditUserPW = nullptr;
  QGroupBox* GroupBox2 = nullptr;
  QCheckBox* CheckBox2 = nullptr;
  QCheckBox* CheckBox3 = nullptr;
  QCheckBox* CheckBox4 = nullptr;
  QCheckBox* CheckBox5 = nullptr;
  QCheckBox* CheckBox6 = nullptr;
  QCheckBox* CheckBox7 = nullptr;
  QCheckBox* CheckBox8 = nullptr;
  QGroupBox* RadioGroup1 = nullptr;
  QButtonGroup* RadioGroup1Buttons = nullptr;
  QWidget* TabSheet2 = nullptr;
  QGroupBox* GroupBox4 = nullptr;
  QCheckBox* CheckBoxLockDate = nullptr;
  QFrame* Panel2 = nullptr;
  QCalendarWidget* MonthCalendar1 = nullptr;
  QGroupBox* GroupBox5 = nullptr;
  QCheckBox* CheckBoxLockURL = nullptr;
  QLabel* Label3 = nullptr;
  QLineEdit* EditURL = nullptr;
  QWidget* TabSheet3 = nullptr;
  QLabel* Label4 = nullptr;
  QLineEdit* EditOutPath = nullptr;
  QPushButton* Button1 = nullptr;
  QFrame* Panel3 = nullptr;
  LinkLabel* LabelHP = nullptr;
  LinkLabel* LabelMail = nullptr;
  QLabel* LabelVer = nullptr;
  QFrame* Panel1 = nullptr;
  QLabel* LabelState = nullptr;
  QToolButton* SpeedButtonCreate = nullptr;
  QFrame* Panel4 = nullptr;
  FileListBox* FileListBox1 = nullptr;
  QToolButton* SpeedButtonOutDir = nullptr;

  // --- non-visual components ---
  OpenDialog* OpenDialog1 = nullptr;
  QMenu* PopupMenu1 = nullptr;
  QAction* mnuDelete = nullptr;
  QAction* mnuAllDelete = nullptr;
  FolderDialog* FolderDialog1 = nullptr;
  FileDrop* FileDrop1 = nullptr;
  SingleInstance* SingleInstance1 = nullptr;

  // --- handlers ---
  void FormCreate();
  // Writes the settings; throws when they cannot be written (the close is
  // then abandoned by closeEvent).
  void FormClose();
  void SpeedButtonLoadClick();
  void FileDrop1FileDrop(QObject* Sender, int Num, const QStringList& Files, int X, int Y);
  void SpeedButtonCreateClick();
  void CheckBox11Click();
  void CheckBox1Click();
  void CheckBox2Click();
  void CheckBox3Click();
  void CheckBox4Click();
  void CheckBox5Click();
  void CheckBox6Click();
  void CheckBox7Click();
  void CheckBox8Click();
  void CheckBoxLockDateClick();
  void CheckBoxLockURLClick();
  void RadioGroup1Click();
  void MonthCalendar1Click();
  void EditOpenPWChange();
  void EditOwnerPWChange();
  void EditUserPWChange();
  void EditURLChange();
  void Button1Click();
  void SpeedButtonOutDirClick();
  void FileListBox1DblClick();
  void mnuDeleteClick();
  void mnuAllDeleteClick();
  void LabelHPClick();
  void LabelMailClick();

  // --- state the lock job reads ---
  const AppSettings& Settings() const { return settings_; }
  // The selected input (local path); empty when none.
  const std::string& CurrentInput() const { return currentInput_; }
  // The view limit's date as "yyyy/MM/dd".
  const std::string& LimitDate() const { return limitDate_; }
  // True while a selection step or a lock job runs.
  bool Busy() const { return busy_; }

  // --- the lock job ---
  // The job all document work goes through; it lives as long as the window.
  LockJob& Job() { return *lockJob_; }
  // The window reaches the job only through these two entry points, which
  // the constructor connects to Job(); tests may put others in their
  // place. The selection step opens the input and writes the work file
  // (true when no failure). The create press runs the job on the given
  // input and shows the outcome on the status line.
  enum PressResult { prDone, prFailed, prRaised };
  std::function<bool(const std::string& path)> OnLoadInputFile;
  std::function<PressResult(const std::string& input)> OnCreatePress;

  // --- LockJobHost ---
  // Texts are UTF-8.
  void ShowStatus(const std::string& text) override;
  void ShowErrorMessage(const std::string& text) override;
  void ProcessMessages() override;
  void RefreshOutputList() override;
  void ReportException(const std::exception& e) override;
  // Held while a selection step or a create press runs and shown once, in
  // one message box, when the step has succeeded: a repair the library
  // warns about several times is still one event to the user, and a step
  // that failed has already said why.
  void ShowWarning(const std::string& text) override;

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

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  // The status line; a text too long for it loses its middle.
  void SetStatusText(const QString& text);
  static bool IsPdfName(const std::string& path);
  static std::string& FileToOpen();

 protected:

 private:
  void BuildControls();
  void FitTexts();
  void CreateComponents();
  void ConnectHandlers();
  void SetOutputFolder(const std::string& folder);
  // Asks a yes/no question; true for yes. The default answer is no.
  bool Ask(const QString& question);
  // Writes the settings with the window's position; throws when they cannot
  // be written.
  void SaveSettings();
  bool LoadInputFile(const std::string& path);
  PressResult CreatePress(const std::string& input);
  // Runs a handler so that no exception leaves it: an exception ends the
  // handler and is shown by the default exception report.
  template <typename F>
  void Guarded(F&& handler);
  // Runs a selection step or a create press with the busy flag set and no
  // warnings held from before.
  template <typename Step>
  auto RunStep(Step&& step);
  // The warnings the step on input gave, in one message box; none are kept.
  void ShowHeldWarnings(const std::string& input);
  bool PlatformReportsPositions() const;

  bool terminated_ = false;
  bool busy_ = false;
  bool created_ = false;
  AppSettings settings_;
  std::unique_ptr<LockJob> lockJob_;
  std::string currentInput_;
  std::string limitDate_;
  // What the library warned about during the running step.
  std::vector<std::string> warnings_;
};

}  // namespace sarvane::app

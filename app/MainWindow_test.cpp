#include "app/MainWindow.h"

#include <gtest/gtest.h>

#include "testing/DialogTestSupport.h"
#include "testing/DocumentTestSupport.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QButtonGroup>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QDesktopServices>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFontInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QLocalSocket>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

#include <condition_variable>
#include <fstream>
#include <future>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>

#include "app/AppFiles.h"
#include "app/AppResStrings.h"
#include "app/FileDrop.h"
#include "app/FolderDialog.h"
#include "app/SettingsFile.h"
#include "app/SingleInstance.h"
#include "platform/Clock.h"
#include "platform/CodePage.h"
#include "platform/Exception.h"

namespace sarvane::app {
using testing::ChooseInDialog;
using testing::OnDialogShown;
using testing::WhenDialogShows;

// Receives what the window hands to the desktop instead of starting programs.
class UrlRecorder : public QObject {
  Q_OBJECT

 public:
  QList<QUrl> opened;

 public slots:
  void Open(const QUrl& url) { opened << url; }
};

namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void Touch(const QString& path) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("%PDF-1.4\n");
}

// The window's controls are found by the role they are named for.
template <typename W = QWidget>
W* Find(const QObject& form, const char* name) {
  W* w = form.findChild<W*>(name);
  EXPECT_NE(w, nullptr) << name;
  return w;
}

// A click on a check box or radio button lands on its indicator.
void ClickBox(QAbstractButton* box) { QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(4, box->height() / 2)); }

// Waits, by the window's own signal, for the step that runs to end.
void WaitForStep(MainWindow& form) {
  if (!form.Busy()) return;
  QSignalSpy finished(&form, &MainWindow::StepFinished);
  ASSERT_TRUE(finished.wait(120000)) << "the step did not end";
}

bool DropFiles(QWidget* receiver, const QStringList& entries) {
  QMimeData mime;
  QList<QUrl> urls;
  for (const QString& e : entries) urls << (e.contains("://") ? QUrl(e) : QUrl::fromLocalFile(e));
  mime.setUrls(urls);
  QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(receiver, &enter);
  QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(receiver, &drop);
  // The window starts the selection once the drop has returned.
  QCoreApplication::processEvents();
  return drop.isAccepted();
}

// A drop and the selection step it starts, to its end.
void DropAndWait(MainWindow& form, const QString& file) {
  DropFiles(&form, {file});
  WaitForStep(form);
}

void PressCreate(MainWindow& form) {
  QTest::mouseClick(Find<QToolButton>(form, "create"), Qt::LeftButton);
  WaitForStep(form);
}

QString StatusText(const MainWindow& form) { return Find<QLabel>(form, "status")->text(); }

// A second copy of the program: a home of its own, no screen.
QProcessEnvironment SecondCopyEnvironment(const QTemporaryDir& home) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("SARVANE_HOME", home.path());
  env.insert("QT_QPA_PLATFORM", "offscreen");
  return env;
}

// A plain PDF of many text pages, large enough that reading and writing it
// take a while.
std::string ManyPagePdf(int pages) {
  sarvane::pdf::doc::testutil::PdfBuilder pdf;
  std::string kids;
  for (int i = 0; i < pages; ++i) kids += std::to_string(10 + 2 * i) + " 0 R ";
  pdf.AddObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
  pdf.AddObject(2, "<< /Type /Pages /Count " + std::to_string(pages) + " /Kids [ " + kids +
                       "] /MediaBox [ 0 0 595 842 ] >>");
  pdf.AddObject(3, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  for (int i = 0; i < pages; ++i) {
    const int page = 10 + 2 * i;
    pdf.AddObject(page, "<< /Type /Page /Parent 2 0 R /Contents " + std::to_string(page + 1) +
                            " 0 R /Resources << /Font << /F1 3 0 R >> >> >>");
    pdf.AddStream(page + 1, "", "BT /F1 12 Tf 72 720 Td (Page " + std::to_string(i + 1) + ") Tj ET");
  }
  pdf.FinishTable("/Size " + std::to_string(10 + 2 * pages) + " /Root 1 0 R");
  return pdf.Data();
}

// Holds the job's thread at a progress point until the test lets it go, so
// that what the test does meanwhile happens while the job runs, whatever the
// machine's speed. The hook shares the gate's state, so a test that ends
// early leaves the job nothing freed to wait on.
class JobGate {
 public:
  // Closes at the first point of stage at or past percent, once the window
  // has been told of that point.
  void CloseAt(LockJob& job, JobStage stage, int percent) {
    job.OnProgressPoint = [state = state_, stage, percent](JobStage at, int reached) {
      if (at != stage || reached < percent) return;
      std::unique_lock<std::mutex> lock(state->mutex);
      if (state->used) return;
      state->used = true;
      state->held = true;
      state->changed.notify_all();
      state->changed.wait(lock, [&] { return state->open; });
    };
  }
  // Waits (by the clock, with a bound) until the job's thread is held.
  bool WaitUntilHeld() {
    std::unique_lock<std::mutex> lock(state_->mutex);
    return state_->changed.wait_for(lock, std::chrono::seconds(120), [this] { return state_->held; });
  }
  void Open() {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->open = true;
    state_->changed.notify_all();
  }
  ~JobGate() { Open(); }

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable changed;
    bool used = false, held = false, open = false;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(home_.isValid());
    ASSERT_TRUE(out_.isValid());
    ASSERT_TRUE(inputs_.isValid());
    qputenv("SARVANE_HOME", home_.path().toLocal8Bit());
    // Files the window moves to the Trash go to a Trash of the test's own,
    // on the file system the output folders are on.
    ASSERT_TRUE(userHome_.isValid());
    savedHome_ = qgetenv("HOME");
    savedDataHome_ = qgetenv("XDG_DATA_HOME");
    qputenv("HOME", userHome_.path().toLocal8Bit());
    qputenv("XDG_DATA_HOME", (userHome_.path() + "/.local/share").toLocal8Bit());
    ResetApplicationTerminated();
    SetExceptionReporter([this](const std::string& m) { reported_.push_back(m); });
    MainWindow::SetErrorMessagePresenter([this](const std::string& m) { errors_.push_back(m); });
    MainWindow::SetQuestionPresenter([this](QMessageBox& box) {
      questions_.push_back(box.text());
      return answer_;
    });
    for (const char* scheme : {"file", "https", "http", "mailto"})
      QDesktopServices::setUrlHandler(scheme, &opener_, "Open");
  }
  void TearDown() override {
    for (const char* scheme : {"file", "https", "http", "mailto"}) QDesktopServices::unsetUrlHandler(scheme);
    MainWindow::SetErrorMessagePresenter(nullptr);
    MainWindow::SetQuestionPresenter(nullptr);
    SetExceptionReporter(nullptr);
    qunsetenv("SARVANE_HOME");
    qputenv("HOME", savedHome_);
    if (savedDataHome_.isNull())
      qunsetenv("XDG_DATA_HOME");
    else
      qputenv("XDG_DATA_HOME", savedDataHome_);
  }

  // The Trash's folder of moved files.
  QString TrashFiles() const { return userHome_.path() + "/.local/share/Trash/files"; }

  // A first start with the output folder set to out_.
  std::unique_ptr<MainWindow> NewFormWithOutput() {
    AppSettings s = DefaultSettings();
    s.OutPath = out_.path().toStdString() + "/";
    WriteSettings(s);
    return std::make_unique<MainWindow>();
  }

  // A first start into an emptied output folder, shown, with security on,
  // the owner password "secret" and the given unlock password.
  std::unique_ptr<MainWindow> NewLockingForm(const char* unlock = "") {
    QDir(out_.path()).removeRecursively();
    QDir().mkpath(out_.path());
    auto form = NewFormWithOutput();
    form->show();
    ClickBox(Find<QCheckBox>(*form, "useSecurity"));
    QTest::keyClicks(Find<QLineEdit>(*form, "ownerPassword"), "secret");
    QTest::keyClicks(Find<QLineEdit>(*form, "unlockPassword"), unlock);
    return form;
  }

  // The test fixture under inputs_ with the given name.
  QString Fixture(const char* name) {
    const QString path = inputs_.path() + "/" + name;
    QFile::remove(path);
    EXPECT_TRUE(QFile::copy(QString(SARVANE_TEST_SOURCE_DIR) + "/tests/fixtures/lock_three_pages.pdf", path));
    return path;
  }

  // The fixture encrypted by qpdf: user password "u", owner password "own".
  QString EncryptedFixture(const char* name) {
    const QString plain = Fixture("plain-source.pdf");
    const QString locked = inputs_.path() + "/" + name;
    QProcess qpdf;
    qpdf.start("qpdf", {"--allow-weak-crypto", "--encrypt", "u", "own", "128", "--use-aes=n", "--", plain, locked});
    EXPECT_TRUE(qpdf.waitForFinished(30000));
    EXPECT_EQ(qpdf.exitCode(), 0) << qpdf.readAllStandardError().toStdString();
    return locked;
  }

  std::string OutDir() const { return out_.path().toStdString() + "/"; }

  QTemporaryDir home_;
  QTemporaryDir out_;
  QTemporaryDir inputs_;
  UrlRecorder opener_;
  std::vector<std::string> reported_;
  std::vector<std::string> errors_;
  // The questions asked and the answer every one gets.
  QStringList questions_;
  int answer_ = QMessageBox::No;
  QTemporaryDir userHome_;
  QByteArray savedHome_;
  QByteArray savedDataHome_;
};

// The window's texts, as the tool has always shown them, on the controls
// named for their role.
TEST_F(MainWindowTest, ControlsCarryTheirTexts) {
  struct Control {
    const char* name;
    const char* cls;
    const char* text;  // caption, title or label; nullptr: none to check
    const char* hint;  // nullptr: none to check
  };
  const Control controls[] = {
      {"tabs", "QTabWidget", nullptr, "ここにドロップします"},
      {"fileGroup", "QGroupBox", "ファイル", nullptr},
      {"inputPath", "QLineEdit", nullptr, "対象のＰＤＦファイル"},
      {"browseInput", "QToolButton", "参照", nullptr},
      {"useSecurity", "QCheckBox", "セキュリティ使用", "制限をかけます"},
      {"unlockPassword", "QLineEdit", nullptr, "オーナー権限と同一を推奨"},
      {"passwordGroup", "QGroupBox", "パスワード", nullptr},
      {"ownerPassword", "QLineEdit", nullptr, "改版権限用パスワード"},
      {"useUserPassword", "QCheckBox", "ユーザ", nullptr},
      {"userPassword", "QLineEdit", nullptr, "開くだけのパスワード"},
      {"restrictionGroup", "QGroupBox", "制限事項", "各種制限"},
      {"denyPrinting", "QCheckBox", "印刷無効", nullptr},
      {"denyChanging", "QCheckBox", "修正無効", nullptr},
      {"denyCopying", "QCheckBox", "内容コピー無効", nullptr},
      {"denyAnnotating", "QCheckBox", "アノテーション無効", nullptr},
      {"denyAssembly", "QCheckBox", "ドキュメント・アセンブリ無効", nullptr},
      {"denyFormFilling", "QCheckBox", "フォーム・フィル無効", nullptr},
      {"denyAccessibility", "QCheckBox", "アクセシビリティ無効", nullptr},
      {"encryptionGroup", "QGroupBox", "暗号化", "暗号化強度"},
      {"rc4With128Bits", "QRadioButton", "128bits", nullptr},
      {"rc4With40Bits", "QRadioButton", "40bits", nullptr},
      {"aes256", "QRadioButton", "AES 256bits", nullptr},
      {"expiryGroup", "QGroupBox", "閲覧期限", "期限を過ぎると開けなくします"},
      {"useExpiry", "QCheckBox", "閲覧期限を付ける", nullptr},
      {"expiryCalendar", "QCalendarWidget", nullptr, nullptr},
      {"urlGroup", "QGroupBox", "URL制限", "特定のＵＲＬ以外で開けなくなります"},
      {"useAllowedUrl", "QCheckBox", "URL制限をつける", nullptr},
      {"allowedUrl", "QLineEdit", nullptr, nullptr},
      {"outputGroup", "QGroupBox", "出力フォルダ", nullptr},
      {"outputFolder", "QLineEdit", nullptr, "出力先を設定します"},
      {"browseOutputFolder", "QPushButton", "参照", nullptr},
      {"makerName", "QLabel", "Sarvane Project", nullptr},
      {"version", "QLabel", "Ver" SARVANE_VERSION, nullptr},
      {"statusPanel", "QFrame", nullptr, "ここからドラッグします"},
      {"status", "QLabel", "", nullptr},
      {"create", "QToolButton", "作成", "処理を実行"},
      {"cancel", "QToolButton", "中止", nullptr},
      {"outputList", "QListWidget", nullptr, nullptr},
      {"openOutputFolder", "QToolButton", "出力フォルダを開く", nullptr},
  };
  auto form = NewFormWithOutput();
  form->show();
  for (const Control& c : controls) {
    SCOPED_TRACE(c.name);
    auto* w = Find(*form, c.name);
    if (!w) continue;
    EXPECT_TRUE(w->inherits(c.cls)) << w->metaObject()->className();
    if (c.text) {
      QString text;
      if (auto* l = qobject_cast<QLabel*>(w)) text = l->text();
      else if (auto* b = qobject_cast<QAbstractButton*>(w)) text = b->text();
      else if (auto* g = qobject_cast<QGroupBox*>(w)) text = g->title();
      EXPECT_EQ(text.toStdString(), c.text);
    }
    if (c.hint) {
      EXPECT_EQ(w->toolTip().toStdString(), c.hint);
    }
    EXPECT_TRUE(w->isEnabled());
  }
  // The version is the build's, the one sarvane-cli --version shows too.
  EXPECT_EQ(std::string(kVersionText), "Ver" SARVANE_VERSION);

  EXPECT_EQ(form->windowTitle(), "Sarvane");
  EXPECT_EQ(form->font().pixelSize(), 12);
  EXPECT_EQ(form->font().families().value(0), "ＭＳ Ｐゴシック");
  EXPECT_TRUE(form->font().families().contains("Noto Sans CJK JP"));
  // Of the faces installed (scripts/install-deps), the one nearest the
  // designed metrics is the one used.
  EXPECT_EQ(QFontInfo(form->font()).family(), "IPAPGothic");

  auto* tabs = Find<QTabWidget>(*form, "tabs");
  EXPECT_EQ(tabs->tabPosition(), QTabWidget::South);
  ASSERT_EQ(tabs->count(), 3);
  const char* pages[][2] = {{"securityTab", "設定１"}, {"limitsTab", "設定２"}, {"aboutTab", "About"}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(tabs->widget(i)->objectName().toStdString(), pages[i][0]);
    EXPECT_EQ(tabs->tabText(i).toStdString(), pages[i][1]);
  }
  EXPECT_EQ(tabs->currentIndex(), 0);
  // The About tab says which settings file this copy keeps.
  EXPECT_EQ(Find<QLabel>(*form, "settingsFile")->text().toStdString(), "設定ファイル: " + SettingsFileName());
  // The output folder is set where the other settings of a lock are.
  EXPECT_TRUE(tabs->widget(1)->isAncestorOf(Find(*form, "outputFolder")));

  for (const char* name : {"unlockPassword", "ownerPassword", "userPassword"}) {
    auto* pw = Find<QLineEdit>(*form, name);
    pw->setText("abc");
    EXPECT_EQ(pw->displayText(), "***") << name;
  }
  EXPECT_TRUE(Find<QLineEdit>(*form, "inputPath")->isReadOnly());
  EXPECT_TRUE(Find<QLineEdit>(*form, "outputFolder")->isReadOnly());
  EXPECT_FALSE(Find<QLineEdit>(*form, "allowedUrl")->isReadOnly());
  // No address of anyone's is filled in; the placeholder shows the form.
  EXPECT_TRUE(Find<QLineEdit>(*form, "allowedUrl")->text().isEmpty());
  EXPECT_TRUE(Find<QLineEdit>(*form, "allowedUrl")->placeholderText().startsWith("https://"));
  EXPECT_EQ(Find<QButtonGroup>(*form, "encryptionChoice")->buttons().size(), 3);

  EXPECT_EQ(Find<OpenDialog>(*form, "inputDialog")->Title, "ファイルの読み込み");
  EXPECT_EQ(Find<FolderDialog>(*form, "outputFolderDialog")->Title(), "フォルダーの選択");
  auto* menu = Find<QMenu>(*form, "listMenu");
  ASSERT_EQ(menu->actions().size(), 2);
  EXPECT_EQ(Find<QAction>(*form, "deleteSelected")->text(), "選択削除");
  EXPECT_EQ(Find<QAction>(*form, "deleteAll")->text(), "全て削除");
  auto* instance = Find<SingleInstance>(*form, "singleInstance");
  EXPECT_EQ(instance->UniqueName(), "Ident2592");
  EXPECT_EQ(instance->DupInstAction(), diActivateFirst);
  EXPECT_EQ(instance->ErrorMessage(), "すでに起動されています");
  auto* drop = Find<FileDrop>(*form, "fileDrop");
  EXPECT_EQ(drop->Control(), nullptr);
  EXPECT_EQ(drop->HookedWindow(), form.get());
  EXPECT_TRUE(drop->Accept());
  // Idle: the create button, no progress, no cancel.
  EXPECT_TRUE(Find(*form, "create")->isVisible());
  EXPECT_FALSE(Find(*form, "cancel")->isVisible());
  EXPECT_FALSE(Find(*form, "progress")->isVisible());
}

// The controls a sheet or panel shows side by side, each fully inside its
// parent and clear of the others.
void ExpectLaidOutClear(QWidget* parent) {
  QList<QWidget*> shown;
  for (QWidget* w : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (w->isVisible() && !w->isWindow()) shown << w;
  for (int i = 0; i < shown.size(); ++i) {
    const QString name = shown[i]->objectName() + " (" + shown[i]->metaObject()->className() + ")";
    EXPECT_TRUE(parent->rect().contains(shown[i]->geometry()))
        << name.toStdString() << " leaves " << parent->objectName().toStdString();
    for (int j = i + 1; j < shown.size(); ++j)
      EXPECT_FALSE(shown[i]->geometry().intersects(shown[j]->geometry()))
          << name.toStdString() << " overlaps " << shown[j]->objectName().toStdString();
  }
}

// The window opens at the size it was drawn for, with the settings on the
// left and the list on the right as drawn; it can be resized and maximized,
// and what grows is the list and the path fields, while every control
// stays clear of the others and no caption is cut.
TEST_F(MainWindowTest, TheWindowOpensAtItsDrawnSizeAndGrowsWhereTheRoomIsUseful) {
  auto form = NewFormWithOutput();
  form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  EXPECT_EQ(form->size(), QSize(kDefaultWidth, kDefaultHeight));
  EXPECT_LT(form->minimumSize().width(), form->maximumSize().width());
  EXPECT_LT(form->minimumSize().height(), form->maximumSize().height());
  const Qt::WindowFlags flags = form->windowFlags();
  EXPECT_TRUE(flags & Qt::WindowMaximizeButtonHint);
  EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);

  auto* tabs = Find(*form, "tabs");
  auto* list = Find(*form, "outputList");
  auto* panel = Find(*form, "statusPanel");
  // The drawn proportions: settings 353 wide, the list beside them, the
  // status panel 45 high along the bottom.
  EXPECT_NEAR(tabs->width(), 353, 2);
  EXPECT_NEAR(panel->height(), 45, 2);
  EXPECT_EQ(panel->geometry().bottom(), form->rect().bottom());
  EXPECT_GT(list->mapTo(form.get(), QPoint(0, 0)).x(), tabs->geometry().right());

  auto* tabWidget = Find<QTabWidget>(*form, "tabs");
  auto check = [&](const char* when) {
    SCOPED_TRACE(when);
    for (int i = 0; i < tabWidget->count(); ++i) {
      tabWidget->setCurrentIndex(i);
      QCoreApplication::processEvents();
      QWidget* sheet = tabWidget->widget(i);
      ExpectLaidOutClear(sheet);
      for (QGroupBox* group : sheet->findChildren<QGroupBox*>()) ExpectLaidOutClear(group);
      // No caption is cut.
      for (QAbstractButton* b : sheet->findChildren<QAbstractButton*>()) {
        if (b->isVisible()) {
          EXPECT_LE(b->sizeHint().width(), b->width()) << b->objectName().toStdString();
        }
      }
      for (QLabel* l : sheet->findChildren<QLabel*>()) {
        if (l->isVisible() && !l->text().isEmpty()) {
          EXPECT_LE(l->sizeHint().width(), l->width()) << l->text().toStdString();
        }
      }
    }
    tabWidget->setCurrentIndex(0);
    ExpectLaidOutClear(form.get());
    ExpectLaidOutClear(panel);
  };
  check("at the drawn size");

  struct Sizes {
    QSize list, create;
    int inputPath, unlock, owner, url, output, panelHeight;
  };
  // Each field is measured on its own tab, as the user sees it.
  auto widthOnTab = [&](int tab, const char* name) {
    tabWidget->setCurrentIndex(tab);
    QCoreApplication::processEvents();
    return Find(*form, name)->width();
  };
  auto measure = [&] {
    return Sizes{list->size(), Find(*form, "create")->size(),
                 widthOnTab(0, "inputPath"), widthOnTab(0, "unlockPassword"),
                 widthOnTab(0, "ownerPassword"), widthOnTab(1, "allowedUrl"),
                 widthOnTab(1, "outputFolder"), panel->height()};
  };
  const Sizes drawn = measure();
  form->resize(900, 650);
  QCoreApplication::processEvents();
  const Sizes grown = measure();
  EXPECT_GT(grown.list.width(), drawn.list.width() + 100);
  EXPECT_GT(grown.list.height(), drawn.list.height() + 200);
  for (auto [before, after, name] : {std::tuple{drawn.inputPath, grown.inputPath, "inputPath"},
                                     std::tuple{drawn.unlock, grown.unlock, "unlockPassword"},
                                     std::tuple{drawn.owner, grown.owner, "ownerPassword"},
                                     std::tuple{drawn.url, grown.url, "allowedUrl"},
                                     std::tuple{drawn.output, grown.output, "outputFolder"}})
    EXPECT_GT(after, before + 100) << name;
  // The buttons and the status panel keep their size.
  EXPECT_EQ(grown.create, drawn.create);
  EXPECT_EQ(grown.panelHeight, drawn.panelHeight);
  EXPECT_EQ(panel->geometry().bottom(), form->rect().bottom());
  check("grown");
  // The calendar takes the room its tab gains.
  tabWidget->setCurrentIndex(1);
  QCoreApplication::processEvents();
  EXPECT_GT(Find(*form, "expiryCalendar")->height(), 300);

  form->showMaximized();
  QCoreApplication::processEvents();
  EXPECT_TRUE(form->isMaximized());
  form->close();
}

TEST_F(MainWindowTest, FirstStartShowsDefaultsTodayAndTheOutputFolder) {
  MainWindow form;
  EXPECT_TRUE(QFileInfo(QString::fromStdString(WorkFolder())).isDir());
  for (QCheckBox* box : form.findChildren<QCheckBox*>()) EXPECT_FALSE(box->isChecked()) << box->objectName().toStdString();
  EXPECT_EQ(Find<QButtonGroup>(form, "encryptionChoice")->checkedId(), 0);
  EXPECT_TRUE(Find<QLineEdit>(form, "unlockPassword")->text().isEmpty());
  EXPECT_EQ(Find<QLineEdit>(form, "allowedUrl")->text().toStdString(), kDefaultLockURL);
  EXPECT_EQ(form.pos(), QPoint(0, 0));
  EXPECT_EQ(Find<QLineEdit>(form, "outputFolder")->text().toStdString(), DefaultOutputFolder());
  EXPECT_EQ(Find<FileListBox>(form, "outputList")->Directory(), DefaultOutputFolder());
  EXPECT_TRUE(StatusText(form).isEmpty());
  EXPECT_TRUE(form.CurrentInput().empty());
  LocalDateTime now = Now();
  EXPECT_EQ(form.LimitDate(), FormatDateTime("yyyy/mm/dd", now));
  EXPECT_EQ(Find<QCalendarWidget>(form, "expiryCalendar")->selectedDate(), QDate(now.year, now.month, now.day));
}

TEST_F(MainWindowTest, ChoicesComeBackAfterCloseAndNewStart) {
  struct Box {
    const char* name;
    bool AppSettings::*value;
    int tab;
    bool check;
  };
  const Box boxes[] = {
      {"useSecurity", &AppSettings::UseSecurity, 0, true},
      {"useUserPassword", &AppSettings::UseUserPassword, 0, true},
      {"denyPrinting", &AppSettings::DenyPrinting, 0, true},
      {"denyChanging", &AppSettings::DenyChanging, 0, false},
      {"denyCopying", &AppSettings::DenyCopying, 0, true},
      {"denyAnnotating", &AppSettings::DenyAnnotating, 0, false},
      {"denyAssembly", &AppSettings::DenyAssembly, 0, true},
      {"denyFormFilling", &AppSettings::DenyFormFilling, 0, true},
      {"denyAccessibility", &AppSettings::DenyAccessibility, 0, false},
      {"useExpiry", &AppSettings::LockDateOn, 1, true},
      {"useAllowedUrl", &AppSettings::LockURLOn, 1, true},
  };
  {
    auto form = NewFormWithOutput();
    form->show();
    auto* tabs = Find<QTabWidget>(*form, "tabs");
    for (const Box& b : boxes) {
      if (!b.check) continue;
      tabs->setCurrentIndex(b.tab);
      ClickBox(Find<QCheckBox>(*form, b.name));
      EXPECT_TRUE(form->Settings().*b.value) << b.name;
    }
    tabs->setCurrentIndex(0);
    ClickBox(Find<QAbstractButton>(*form, "rc4With40Bits"));
    EXPECT_EQ(form->Settings().EncryptionChoice, 1);
    QTest::keyClicks(Find<QLineEdit>(*form, "unlockPassword"), "open-pw");
    Find<QLineEdit>(*form, "ownerPassword")->insert("オーナー");
    QTest::keyClicks(Find<QLineEdit>(*form, "userPassword"), "user pw");
    EXPECT_EQ(form->Settings().Owner, "オーナー");
    tabs->setCurrentIndex(1);
    QTest::keyClicks(Find<QLineEdit>(*form, "allowedUrl"), "https://intra.example.com/");
    EXPECT_EQ(form->Settings().LockURL, "https://intra.example.com/");
    EXPECT_TRUE(form->close());
  }
  std::string file = ReadFile(SettingsFileName());
  EXPECT_EQ(file.find("open-pw"), std::string::npos);
  EXPECT_EQ(file.find("user pw"), std::string::npos);

  MainWindow again;
  for (const Box& b : boxes) {
    EXPECT_EQ(Find<QCheckBox>(again, b.name)->isChecked(), b.check) << b.name;
    EXPECT_EQ(again.Settings().*b.value, b.check) << b.name;
  }
  EXPECT_EQ(Find<QButtonGroup>(again, "encryptionChoice")->checkedId(), 1);
  EXPECT_EQ(Find<QLineEdit>(again, "unlockPassword")->text(), "open-pw");
  EXPECT_EQ(Find<QLineEdit>(again, "ownerPassword")->text(), "オーナー");
  EXPECT_EQ(Find<QLineEdit>(again, "userPassword")->text(), "user pw");
  EXPECT_EQ(Find<QLineEdit>(again, "allowedUrl")->text(), "https://intra.example.com/");
  EXPECT_EQ(again.Settings().OutPath, OutDir());
  EXPECT_TRUE(again.close());
  // Unclicked: the values read are written back unchanged.
  AppSettings stored = ReadSettings();
  EXPECT_EQ(stored.Open, "open-pw");
  EXPECT_TRUE(stored.UseSecurity);
  EXPECT_FALSE(stored.DenyChanging);
}

TEST_F(MainWindowTest, VanishedOutputFolderFallsBackToTheDefaultFolder) {
  AppSettings s = DefaultSettings();
  s.OutPath = home_.path().toStdString() + "/gone/";
  WriteSettings(s);
  {
    MainWindow form;
    EXPECT_EQ(Find<QLineEdit>(form, "outputFolder")->text().toStdString(), DefaultOutputFolder());
    EXPECT_TRUE(form.close());
  }
  EXPECT_EQ(ReadSettings().OutPath, DefaultOutputFolder());
}

TEST_F(MainWindowTest, WindowPositionIsTakenOnlyInTheNormalState) {
  struct Case {
    const char* what;
    QPoint stored;  // x = Left, y = Top
    QPoint placed;  // where the start puts the window
    Qt::WindowState state;
    QPoint moveTo;
    QPoint expected;  // written at close
  };
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  const QPoint farCorner(screen.right() + 1 - kDefaultWidth, screen.bottom() + 1 - kDefaultHeight);
  const Case cases[] = {
      {"normal", QPoint(50, 40), QPoint(50, 40), Qt::WindowNoState, QPoint(120, 130), QPoint(120, 130)},
      {"minimized", QPoint(50, 40), QPoint(50, 40), Qt::WindowMinimized, QPoint(120, 130), QPoint(50, 40)},
      {"maximized", QPoint(50, 40), QPoint(50, 40), Qt::WindowMaximized, QPoint(120, 130), QPoint(50, 40)},
      {"stored off every screen", QPoint(30000, 30000), farCorner, Qt::WindowMinimized, QPoint(0, 0), farCorner},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AppSettings s = DefaultSettings();
    s.Left = c.stored.x();
    s.Top = c.stored.y();
    WriteSettings(s);
    MainWindow form;
    form.show();
    EXPECT_EQ(form.pos(), c.placed);
    form.move(c.moveTo);
    form.setWindowState(c.state);
    ASSERT_TRUE(form.close());
    AppSettings stored = ReadSettings();
    EXPECT_EQ(stored.Left, c.expected.x());
    EXPECT_EQ(stored.Top, c.expected.y());
  }
}

TEST_F(MainWindowTest, StrengthIndexFromTheFileSelectsTheNearestItem) {
  struct Case {
    int stored;
    int checked;  // -1: no item
  };
  // Values past the items keep meaning 40 bits, as before the AES item came.
  const Case cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 1}, {5, 1}, {-3, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    AppSettings s = DefaultSettings();
    s.EncryptionChoice = c.stored;
    WriteSettings(s);
    MainWindow form;
    EXPECT_EQ(Find<QButtonGroup>(form, "encryptionChoice")->checkedId(), c.checked);
    EXPECT_EQ(form.Settings().EncryptionChoice, c.checked);
    ASSERT_TRUE(form.close());
    EXPECT_EQ(ReadSettings().EncryptionChoice, c.checked);
  }
}

TEST_F(MainWindowTest, AESChoiceRoundTripsThroughTheSettingsFile) {
  {
    MainWindow form;
    form.show();
    ClickBox(Find<QAbstractButton>(form, "aes256"));
    EXPECT_EQ(form.Settings().EncryptionChoice, 2);
    ASSERT_TRUE(form.close());
  }
  EXPECT_EQ(ReadSettings().EncryptionChoice, 2);
  MainWindow again;
  EXPECT_TRUE(Find<QAbstractButton>(again, "aes256")->isChecked());
  ASSERT_TRUE(again.close());
}

TEST_F(MainWindowTest, TextsReachTheSettingsInTheSystemCodePage) {
  struct Case {
    int codePage;
    QString typed;
    std::string stored;
  };
  const Case cases[] = {
      {kCodePageUtf8, QString::fromUtf8("パス"), "\xE3\x83\x91\xE3\x82\xB9"},
      {kCodePageShiftJIS, QString::fromUtf8("パス"), "\x83\x70\x83\x58"},
      {kCodePageWestern, QString::fromUtf8("clé"), "cl\xE9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.codePage);
    SetSystemCodePageForTesting(c.codePage);
    {
      MainWindow form;
      Find<QLineEdit>(form, "ownerPassword")->setText(c.typed);
      Find<QLineEdit>(form, "allowedUrl")->setText(c.typed);
      EXPECT_EQ(form.Settings().Owner, c.stored);
      EXPECT_EQ(form.Settings().LockURL, c.stored);
      ASSERT_TRUE(form.close());
    }
    EXPECT_EQ(ReadSettings().Owner, c.stored);
    MainWindow again;
    EXPECT_EQ(Find<QLineEdit>(again, "ownerPassword")->text(), c.typed);
    EXPECT_EQ(Find<QLineEdit>(again, "allowedUrl")->text(), c.typed);
  }
  SetSystemCodePageForTesting(kCodePageUtf8);
}

TEST_F(MainWindowTest, StoredPasswordTheEditCannotShowSurvivesAClose) {
  SetSystemCodePageForTesting(kCodePageShiftJIS);
  AppSettings s = DefaultSettings();
  s.Owner = "pw\x81";  // a lead byte without its trail byte
  WriteSettings(s);
  {
    MainWindow form;
    ASSERT_TRUE(form.close());
  }
  EXPECT_EQ(ReadSettings().Owner, "pw\x81");
  SetSystemCodePageForTesting(kCodePageUtf8);
}

TEST(WindowPlacement, StaysReachableOnTheScreens) {
  const QList<QRect> screens = {QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)};
  const QSize size(557, 411);
  struct Case {
    QPoint pos;
    QPoint expected;
  };
  const Case cases[] = {
      {QPoint(0, 0), QPoint(0, 0)},
      {QPoint(300, 200), QPoint(300, 200)},
      {QPoint(2500, 300), QPoint(2500, 300)},        // on the second screen
      {QPoint(5000, 300), QPoint(1920 - 557, 300)},  // off to the right
      {QPoint(-800, -500), QPoint(0, 0)},
      {QPoint(100, 1070), QPoint(100, 1080 - 411)},  // title bar below the bottom
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pos.x());
    EXPECT_EQ(ClampToScreens(c.pos, size, screens), c.expected);
  }
  EXPECT_EQ(ClampToScreens(QPoint(-5000, 7), size, {}), QPoint(-5000, 7));
}

TEST_F(MainWindowTest, FailedSettingsWriteKeepsTheWindowOpen) {
  auto form = NewFormWithOutput();
  form->show();
  // A folder where the file should be: no write can succeed, not even as root.
  ASSERT_TRUE(QFile::remove(QString::fromStdString(SettingsFileName())));
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(SettingsFileName())));
  EXPECT_FALSE(form->close());
  EXPECT_TRUE(form->isVisible());
  ASSERT_EQ(reported_.size(), 1u);
  EXPECT_EQ(reported_[0], Format("%s に書き込めません", SettingsFileName()));
  ASSERT_TRUE(QDir().rmdir(QString::fromStdString(SettingsFileName())));
  EXPECT_TRUE(form->close());
  EXPECT_FALSE(form->isVisible());
}

TEST_F(MainWindowTest, DroppedFileSelection) {
  const QString dir = inputs_.path() + "/";
  for (const char* name : {"upper.PDF", "lower.pdf", "note.txt", "second.pdf", "noext"}) Touch(dir + name);
  struct Case {
    const char* what;
    QStringList dropped;
    const char* target;  // where the drop lands
    QString expected;    // selected input, empty when none
  };
  const Case cases[] = {
      {"capital extension", {dir + "upper.PDF"}, "mainWindow", dir + "upper.PDF"},
      {"only the first of several", {dir + "lower.pdf", dir + "second.pdf", dir + "upper.PDF"}, "mainWindow",
       dir + "lower.pdf"},
      {"other extension", {dir + "note.txt"}, "mainWindow", ""},
      {"first is not a pdf", {dir + "note.txt", dir + "lower.pdf"}, "mainWindow", ""},
      {"no extension", {dir + "noext"}, "mainWindow", ""},
      {"dropped on an edit", {dir + "lower.pdf"}, "allowedUrl", dir + "lower.pdf"},
      {"dropped on the file list", {dir + "lower.pdf"}, "outputList", dir + "lower.pdf"},
      {"web address before the file", {"https://example.org/a.pdf", dir + "second.pdf"}, "mainWindow",
       dir + "second.pdf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto form = NewFormWithOutput();
    form->show();
    std::vector<std::string> loads;
    form->OnLoadInputFile = [&](const std::string& path) {
      EXPECT_TRUE(form->Busy());
      loads.push_back(path);
      return MainWindow::Done;
    };
    auto* target = form->findChild<QWidget*>(c.target);
    if (!target) target = form.get();
    DropFiles(target, c.dropped);
    WaitForStep(*form);
    if (c.expected.isEmpty()) {
      EXPECT_TRUE(loads.empty());
      EXPECT_TRUE(form->CurrentInput().empty());
      EXPECT_TRUE(Find<QLineEdit>(*form, "inputPath")->text().isEmpty());
      EXPECT_TRUE(StatusText(*form).isEmpty());
    } else {
      ASSERT_EQ(loads.size(), 1u);
      EXPECT_EQ(loads[0], c.expected.toStdString());
      EXPECT_EQ(form->CurrentInput(), c.expected.toStdString());
      EXPECT_EQ(Find<QLineEdit>(*form, "inputPath")->text(), c.expected);
      EXPECT_EQ(StatusText(*form), QFileInfo(c.expected).fileName());
    }
    EXPECT_FALSE(form->Busy());
    form->close();
  }
}

TEST_F(MainWindowTest, FileSelectionByDialog) {
  Touch(inputs_.path() + "/chosen.pdf");
  auto form = NewFormWithOutput();
  form->show();
  std::vector<std::string> loads;
  form->OnLoadInputFile = [&](const std::string& path) {
    loads.push_back(path);
    return MainWindow::Done;
  };
  QStringList filters;
  QString suffix, title;
  WhenDialogShows([&](QFileDialog* d) {
    filters = d->nameFilters();
    suffix = d->defaultSuffix();
    title = d->windowTitle();
    ChooseInDialog(d, inputs_.path() + "/chosen.pdf");
  });
  QTest::mouseClick(Find<QToolButton>(*form, "browseInput"), Qt::LeftButton);
  WaitForStep(*form);
  EXPECT_EQ(filters, QStringList{"pdf file(*.pdf)"});
  EXPECT_EQ(suffix, "pdf");
  EXPECT_EQ(title, "ファイルの読み込み");
  const std::string chosen = inputs_.path().toStdString() + "/chosen.pdf";
  ASSERT_EQ(loads.size(), 1u);
  EXPECT_EQ(loads[0], chosen);
  EXPECT_EQ(Find<QLineEdit>(*form, "inputPath")->text().toStdString(), chosen);
  EXPECT_EQ(StatusText(*form), "chosen.pdf");

  // Cancelled: nothing changes.
  WhenDialogShows([](QFileDialog* d) { d->reject(); });
  QTest::mouseClick(Find<QToolButton>(*form, "browseInput"), Qt::LeftButton);
  WaitForStep(*form);
  EXPECT_EQ(loads.size(), 1u);
  EXPECT_EQ(form->CurrentInput(), chosen);
}

TEST(OpenDialogFilter, TranslatesToQtNameFilters) {
  struct Case {
    std::string filter;
    QStringList expected;
  };
  const Case cases[] = {
      {"pdf file(*.pdf)|*.pdf", {"pdf file(*.pdf)"}},
      {"PDF|*.pdf", {"PDF (*.pdf)"}},
      {"Documents|*.pdf;*.fdf|All|*.*", {"Documents (*.pdf *.fdf)", "All (*.*)"}},
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(QtNameFilters(c.filter), c.expected) << c.filter;
}

// The create press runs the job on the selected input and shows its end;
// a press that cannot run says why.
TEST_F(MainWindowTest, CreatePressHandsTheInputToTheJob) {
  const QString input = inputs_.path() + "/in.pdf";
  using R = MainWindow::StepResult;
  enum Job { kReturns, kThrows };
  struct Case {
    const char* what;
    bool select;
    bool removeBefore;
    Job job;
    R result;
    int expectedRuns;
    bool inputCleared;
    QString status;                   // empty: as the job left it
    std::vector<std::string> errors;  // message boxes after the press
  };
  const Case cases[] = {
      {"nothing selected", false, false, kReturns, R::Done, 0, true, "ＰＤＦファイルを選んでください", {}},
      {"selected file gone", true, true, kReturns, R::Done, 0, true, "in.pdfの処理異常",
       {Format(kSInputMissing, input.toStdString())}},
      {"job succeeds", true, false, kReturns, R::Done, 1, true, "", {}},
      {"job fails", true, false, kReturns, R::Failed, 1, true, "", {}},
      {"job cancelled", true, false, kReturns, R::Cancelled, 1, true, "", {}},
      {"job reported its own exception", true, false, kReturns, R::Raised, 1, false, "", {}},
      {"job raises", true, false, kThrows, R::Raised, 1, false, "",
       {"in.pdf をロックできませんでした。\njob broke"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Touch(input);
    errors_.clear();
    auto form = NewFormWithOutput();
    form->show();
    form->OnLoadInputFile = [](const std::string&) { return MainWindow::Done; };
    if (c.select) DropAndWait(*form, input);
    if (c.removeBefore) QFile::remove(input);
    int runs = 0;
    form->OnCreatePress = [&](const std::string& in) {
      ++runs;
      EXPECT_EQ(in, input.toStdString());
      EXPECT_TRUE(form->Busy());
      if (c.job == kThrows) throw Exception("job broke");
      return c.result;
    };
    PressCreate(*form);
    EXPECT_EQ(runs, c.expectedRuns);
    EXPECT_EQ(form->CurrentInput().empty(), c.inputCleared);
    EXPECT_EQ(Find<QLineEdit>(*form, "inputPath")->text().isEmpty(), c.inputCleared);
    if (!c.status.isEmpty()) {
      EXPECT_EQ(StatusText(*form), c.status);
    }
    EXPECT_EQ(errors_, c.errors);
    EXPECT_TRUE(reported_.empty());
    EXPECT_FALSE(form->Busy());
    form->close();
  }
}

// The choices a lock is made with are on disk when the job starts, so a
// session that never reaches its close keeps them; a settings file that
// cannot be written does not stop the lock.
TEST_F(MainWindowTest, ALockStartKeepsTheChoicesWithoutAClose) {
  struct Case {
    const char* what;
    bool writable;
  };
  const Case cases[] = {{"settings writable", true}, {"settings file blocked", false}};
  const QString input = inputs_.path() + "/in.pdf";
  Touch(input);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    reported_.clear();
    auto form = NewFormWithOutput();
    form->show();
    ClickBox(Find<QCheckBox>(*form, "denyChanging"));
    ClickBox(Find<QAbstractButton>(*form, "rc4With40Bits"));
    QTest::keyClicks(Find<QLineEdit>(*form, "ownerPassword"), "owner-pw");
    form->OnLoadInputFile = [](const std::string&) { return MainWindow::Done; };
    DropAndWait(*form, input);
    const QString file = QString::fromStdString(SettingsFileName());
    if (!c.writable) {
      // A folder where the file should be: no write succeeds, not even as root.
      ASSERT_TRUE(QFile::remove(file));
      ASSERT_TRUE(QDir().mkpath(file));
    }
    std::optional<AppSettings> atStart;
    form->OnCreatePress = [&](const std::string&) {
      if (c.writable) atStart = ReadSettings();
      return MainWindow::Done;
    };
    PressCreate(*form);
    EXPECT_TRUE(form->CurrentInput().empty()) << "the lock did not run";
    EXPECT_TRUE(reported_.empty());
    // The session ends without a close.
    form.reset();
    if (!c.writable) {
      ASSERT_TRUE(QDir().rmdir(file));
      continue;
    }
    ASSERT_TRUE(atStart.has_value());
    EXPECT_TRUE(atStart->DenyChanging);
    EXPECT_EQ(atStart->EncryptionChoice, 1);
    EXPECT_EQ(atStart->Owner, "owner-pw");
    MainWindow again;
    EXPECT_TRUE(Find<QCheckBox>(again, "denyChanging")->isChecked());
    EXPECT_EQ(Find<QButtonGroup>(again, "encryptionChoice")->checkedId(), 1);
    EXPECT_EQ(Find<QLineEdit>(again, "ownerPassword")->text(), "owner-pw");
    EXPECT_TRUE(again.close());
  }
}

// The whole road through the real lock job: drop, create, and the locked
// copy in the output folder, read back with qpdf.
TEST_F(MainWindowTest, DropAndCreateLockTheFileIntoTheOutputFolder) {
  const QString plain = Fixture("plain.pdf");
  const QString locked = EncryptedFixture("locked.pdf");
  struct Case {
    const char* what;
    QString input;
    const char* unlock;
  };
  const Case cases[] = {
      {"plain input", plain, ""},
      {"encrypted, right unlock password", locked, "own"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    errors_.clear();
    auto form = NewLockingForm(c.unlock);
    const QString name = QFileInfo(c.input).fileName();
    DropAndWait(*form, c.input);
    EXPECT_EQ(StatusText(*form), name + "の読み込み完了");
    EXPECT_TRUE(errors_.empty());
    EXPECT_EQ(Find<QLineEdit>(*form, "inputPath")->text(), c.input);

    PressCreate(*form);
    EXPECT_EQ(StatusText(*form), name + "の処理完了");
    EXPECT_TRUE(form->CurrentInput().empty());
    EXPECT_TRUE(Find<QLineEdit>(*form, "inputPath")->text().isEmpty());
    EXPECT_TRUE(errors_.empty()) << (errors_.empty() ? "" : errors_[0]);
    const QString output = out_.path() + "/" + name;
    EXPECT_TRUE(QFile::exists(output));
    EXPECT_EQ(Find<QListWidget>(*form, "outputList")->count(), 1);
    EXPECT_FALSE(form->Job().HoldsInput());
    EXPECT_TRUE(QDir(QString::fromStdString(WorkFolder())).isEmpty());
    QProcess show;
    show.start("qpdf", {"--show-encryption", "--password=secret", output});
    ASSERT_TRUE(show.waitForFinished(30000));
    QString report = QString::fromUtf8(show.readAllStandardOutput());
    EXPECT_TRUE(report.contains("R = 3")) << report.toStdString();
    EXPECT_TRUE(report.contains("owner password")) << report.toStdString();
    form->close();
  }
}

// An encrypted input that 解除 does not open asks for its password in a
// masked dialog, again after a wrong one; cancelling leaves the file
// unselected and says nothing more than the status.
TEST_F(MainWindowTest, AnEncryptedInputAsksForItsPasswordInAMaskedDialog) {
  const QString locked = EncryptedFixture("locked.pdf");
  struct Case {
    const char* what;
    const char* unlock;
    QStringList typed;  // one per dialog; "" cancels it
    QStringList prompts;
    QString status;
    bool selected;
  };
  const QString needed = QString::fromStdString(Format(kSPasswordNeeded, "locked.pdf"));
  const QString wrong = QString::fromStdString(Format(kSPasswordWrong, "locked.pdf"));
  const QString owner = QString::fromStdString(Format(kSOwnerPasswordNeeded, "locked.pdf"));
  const Case cases[] = {
      {"解除 empty, owner password typed", "", {"own"}, {needed}, "locked.pdfの読み込み完了", true},
      {"解除 wrong, wrong again, then cancelled", "nope", {"bad", ""}, {wrong, wrong}, "locked.pdfの読み込み中止",
       false},
      // The user password opens it, but only the owner may change its lock.
      {"user password, then the owner's", "u", {"own"}, {owner}, "locked.pdfの読み込み完了", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    errors_.clear();
    auto form = NewLockingForm(c.unlock);
    QStringList prompts;
    int answered = 0;
    OnDialogShown dialogs("passwordDialog", [&](QDialog* dialog) {
      prompts << Find<QLabel>(*dialog, "prompt")->text();
      auto* field = Find<QLineEdit>(*dialog, "password");
      EXPECT_EQ(field->echoMode(), QLineEdit::Password);
      EXPECT_EQ(dialog->parentWidget(), form.get());
      const QString text = c.typed.value(answered++);
      if (text.isEmpty()) {
        dialog->reject();
        return;
      }
      QTest::keyClicks(field, text);
      EXPECT_NE(field->displayText(), text);
      QTest::keyClick(field, Qt::Key_Return);
    });
    DropAndWait(*form, locked);
    EXPECT_EQ(prompts, c.prompts);
    EXPECT_EQ(StatusText(*form), c.status);
    EXPECT_TRUE(errors_.empty()) << (errors_.empty() ? "" : errors_[0]);
    EXPECT_EQ(form->CurrentInput().empty(), !c.selected);
    EXPECT_EQ(Find<QLineEdit>(*form, "inputPath")->text().isEmpty(), !c.selected);
    // 解除 keeps what the user typed there.
    EXPECT_EQ(Find<QLineEdit>(*form, "unlockPassword")->text(), c.unlock);
    if (c.selected) {
      PressCreate(*form);
      EXPECT_EQ(StatusText(*form), "locked.pdfの処理完了");
      EXPECT_TRUE(QFile::exists(out_.path() + "/locked.pdf"));
    }
    form->close();
  }
}

// A long name on the status line loses its middle, not its end: the
// outcome stays readable. The whole text is the tool tip, and a wider
// window shows more of it.
TEST_F(MainWindowTest, ALongStatusKeepsItsEnd) {
  auto form = NewFormWithOutput();
  form->show();
  const std::string name = std::string(240, 'n') + ".pdf";
  form->ShowStatus(name + "の処理完了");
  const QString shown = StatusText(*form);
  EXPECT_LT(shown.size(), QString::fromStdString(name).size());
  EXPECT_TRUE(shown.endsWith("の処理完了")) << shown.toStdString();
  EXPECT_TRUE(shown.startsWith("nnn")) << shown.toStdString();
  EXPECT_EQ(Find(*form, "status")->toolTip().toStdString(), name + "の処理完了");
  form->resize(1200, kDefaultHeight);
  QCoreApplication::processEvents();
  EXPECT_GT(StatusText(*form).size(), shown.size());
  EXPECT_TRUE(StatusText(*form).endsWith("の処理完了"));
  form->ShowStatus("a.pdfの処理完了");
  EXPECT_EQ(StatusText(*form), "a.pdfの処理完了");
  EXPECT_TRUE(Find(*form, "status")->toolTip().isEmpty());
  form->close();
}

// A drop the window will not take is refused to the drag source.
TEST_F(MainWindowTest, ADropOfANonPdfIsRefused) {
  Touch(inputs_.path() + "/note.txt");
  auto form = NewFormWithOutput();
  form->show();
  form->OnLoadInputFile = [](const std::string&) { return MainWindow::Done; };
  EXPECT_FALSE(DropFiles(form.get(), {inputs_.path() + "/note.txt"}));
  EXPECT_TRUE(DropFiles(form.get(), {inputs_.path() + "/note.pdf"}));
  WaitForStep(*form);
  form->close();
}

// Every failure says why, in Japanese, after the status line has shown the
// outcome: what the file is not, what kind of damage stopped the reader
// (with its own words beneath), and why a later press cannot lock it.
TEST_F(MainWindowTest, FailuresSayWhyInJapaneseAfterTheStatus) {
  const QString text = inputs_.path() + "/letter.pdf";
  {
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("Dear reader,\nthis is a letter, not a PDF file.\n");
  }
  const QString cut = inputs_.path() + "/cut.pdf";
  {
    QFile f(cut);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("%PDF-1.4\n1 0 obj\n<< >>\nendobj\n");
  }
  struct Case {
    const char* what;
    QString input;
    std::string loadMessage;  // the start of the message after the load
  };
  const Case cases[] = {
      {"not a PDF at all", text, "letter.pdf は PDF ファイルではありません。PDF ファイルを選んでください。\n\n詳細: "},
      {"damaged past repair", cut, std::string("cut.pdf を読み込めませんでした。\n") + kSFailDamaged + "\n\n詳細: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    errors_.clear();
    auto form = NewLockingForm();
    const QString name = QFileInfo(c.input).fileName();
    QStringList statusWhenShown;
    MainWindow::SetErrorMessagePresenter([&](const std::string& m) {
      statusWhenShown << StatusText(*form);
      errors_.push_back(m);
    });
    DropAndWait(*form, c.input);
    EXPECT_EQ(StatusText(*form), name + "の読み込みエラー");
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_EQ(errors_[0].substr(0, c.loadMessage.size()), c.loadMessage) << errors_[0];
    EXPECT_EQ(statusWhenShown, QStringList{name + "の読み込みエラー"});

    // The failed file stays named; a press says why it cannot be locked.
    errors_.clear();
    statusWhenShown.clear();
    PressCreate(*form);
    EXPECT_EQ(StatusText(*form), name + "の処理異常");
    EXPECT_EQ(errors_, std::vector<std::string>{Format(kSNotLoaded, name.toStdString())});
    EXPECT_EQ(statusWhenShown, QStringList{name + "の処理異常"});
    EXPECT_TRUE(reported_.empty());
    form->close();
  }
}

// A failed job says why in a message box after its status line.
TEST_F(MainWindowTest, AFailedJobShowsItsReasonAfterTheStatus) {
  const QString plain = Fixture("plain.pdf");
  auto form = NewFormWithOutput();
  form->show();
  QString statusWhenShown;
  MainWindow::SetErrorMessagePresenter([&](const std::string& text) {
    statusWhenShown = StatusText(*form);
    errors_.push_back(text);
  });
  DropAndWait(*form, plain);
  ASSERT_EQ(StatusText(*form), "plain.pdfの読み込み完了");
  // Made unwritable after the press checked it: the job itself finds out.
  form->OnCreatePress = [&, press = form->OnCreatePress](const std::string& input) {
    QDir(out_.path()).removeRecursively();
    return press(input);
  };
  PressCreate(*form);
  EXPECT_EQ(StatusText(*form), "plain.pdfの処理異常");
  EXPECT_EQ(statusWhenShown, "plain.pdfの処理異常");
  EXPECT_EQ(errors_, std::vector<std::string>{OutDir() + "plain.pdf に書き込めません (No such file or directory)"});
  form->close();
}

// Settings the job would refuse are said at the press, before the job uses
// the selection up: the file stays selected for a press with them put right.
TEST_F(MainWindowTest, RefusedSettingsSayWhyAndKeepTheSelection) {
  const QString plain = Fixture("plain.pdf");
  auto form = NewFormWithOutput();
  form->show();
  ClickBox(Find<QCheckBox>(*form, "useSecurity"));
  DropAndWait(*form, plain);
  PressCreate(*form);
  EXPECT_EQ(StatusText(*form), "plain.pdfの処理異常");
  EXPECT_EQ(errors_, std::vector<std::string>{kSNoOwnerPassword});
  EXPECT_EQ(form->CurrentInput(), plain.toStdString());
  errors_.clear();
  QTest::keyClicks(Find<QLineEdit>(*form, "ownerPassword"), "secret");
  PressCreate(*form);
  EXPECT_EQ(StatusText(*form), "plain.pdfの処理完了");
  EXPECT_TRUE(errors_.empty());
  form->close();
}

// An expiry date already past locks a copy no reader shows: the press asks
// first (no by default), and runs only on yes. Today is still a good day.
TEST_F(MainWindowTest, APastExpiryDateIsAskedAboutFirst) {
  const QString input = inputs_.path() + "/in.pdf";
  Touch(input);
  const QDate today = QDate::currentDate();
  struct Case {
    const char* what;
    QDate date;
    int answer;
    bool asked;
    bool runs;
  };
  const Case cases[] = {
      {"yesterday, no", today.addDays(-1), QMessageBox::No, true, false},
      {"yesterday, yes", today.addDays(-1), QMessageBox::Yes, true, true},
      {"today", today, QMessageBox::No, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    questions_.clear();
    answer_ = c.answer;
    auto form = NewFormWithOutput();
    form->show();
    Find<QTabWidget>(*form, "tabs")->setCurrentIndex(1);
    ClickBox(Find<QCheckBox>(*form, "useExpiry"));
    Find<QCalendarWidget>(*form, "expiryCalendar")->setSelectedDate(c.date);
    form->OnLoadInputFile = [](const std::string&) { return MainWindow::Done; };
    int runs = 0;
    form->OnCreatePress = [&](const std::string&) {
      ++runs;
      return MainWindow::Done;
    };
    DropAndWait(*form, input);
    PressCreate(*form);
    EXPECT_EQ(runs, c.runs ? 1 : 0);
    ASSERT_EQ(questions_.size(), c.asked ? 1 : 0);
    if (c.asked) {
      EXPECT_TRUE(questions_[0].contains(c.date.toString("yyyy/MM/dd")));
    }
    // Not asked to run: the selection stays for another press.
    EXPECT_EQ(form->CurrentInput().empty(), c.runs);
    form->close();
  }
}

// An input the library had to repair, losing nothing, is locked like any
// other; the user is told once, after the selection's status line, in
// Japanese with the library's own words beneath. An intact input says nothing.
TEST_F(MainWindowTest, ARepairedInputIsLockedAndSaysSo) {
  const QString intact = Fixture("intact.pdf");
  const QString damaged = inputs_.path() + "/damaged.pdf";
  // The same file with its startxref pointing into the header: only a
  // rebuilt cross-reference table finds its objects, all of which are there.
  std::string bytes = ReadFile(intact.toStdString());
  const size_t at = bytes.rfind("startxref\n");
  ASSERT_NE(at, std::string::npos);
  const size_t number = at + std::string("startxref\n").size();
  bytes.replace(number, bytes.find('\n', number) - number, "9");
  std::ofstream(damaged.toStdString(), std::ios::binary) << bytes;

  struct Case {
    const char* what;
    QString input;
    bool warned;
  };
  const Case cases[] = {
      {"intact input", intact, false},
      {"startxref points nowhere", damaged, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    errors_.clear();
    auto form = NewLockingForm();
    QStringList statusWhenShown;
    MainWindow::SetErrorMessagePresenter([&](const std::string& text) {
      statusWhenShown << StatusText(*form);
      errors_.push_back(text);
    });
    const QString name = QFileInfo(c.input).fileName();
    DropAndWait(*form, c.input);
    EXPECT_EQ(StatusText(*form), name + "の読み込み完了");
    if (c.warned) {
      ASSERT_EQ(errors_.size(), 1u);
      const std::string heading =
          name.toStdString() + " は壊れていたため、修復して読み込みました。\n" + kSRepairCrossReference + "\n\n詳細: ";
      EXPECT_EQ(errors_[0].substr(0, heading.size()), heading) << errors_[0];
      EXPECT_NE(errors_[0].find("repaired"), std::string::npos) << errors_[0];
      EXPECT_EQ(statusWhenShown, QStringList{name + "の読み込み完了"});
    } else {
      EXPECT_TRUE(errors_.empty()) << errors_[0];
    }

    errors_.clear();
    PressCreate(*form);
    EXPECT_EQ(StatusText(*form), name + "の処理完了");
    EXPECT_TRUE(errors_.empty()) << errors_[0];
    const QString output = out_.path() + "/" + name;
    QProcess check;
    check.start("qpdf", {"--check", "--password=secret", output});
    ASSERT_TRUE(check.waitForFinished(30000));
    EXPECT_EQ(check.exitCode(), 0) << check.readAllStandardOutput().toStdString();
    form->close();
  }
}

// However often the library warns during a step, the user gets one message,
// after the step, and only when it succeeded: a failed step has said why.
TEST_F(MainWindowTest, AStepsWarningsMakeOneMessageAfterIt) {
  using sarvane::pdf::ErrorCode;
  struct Case {
    const char* what;
    bool create;  // the create press rather than the selection step
    std::vector<std::string> warnings;
    bool succeeds;
    std::vector<std::string> expected;
  };
  const std::string heading = std::string("in.pdf は壊れていたため、修復して読み込みました。\n") + kSRepairDamaged +
                              "\n\n詳細: ";
  const Case cases[] = {
      {"selection, no warning", false, {}, true, {}},
      {"selection, one warning", false, {"first"}, true, {heading + "first"}},
      {"selection, three warnings", false, {"first", "second", "third"}, true,
       {heading + "first\n(ほかに警告 2 件)"}},
      {"selection failed", false, {"first"}, false, {}},
      {"create press, one warning", true, {"first"}, true, {heading + "first"}},
      {"create press failed", true, {"first"}, false, {}},
  };
  const QString input = inputs_.path() + "/in.pdf";
  Touch(input);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    errors_.clear();
    auto form = NewFormWithOutput();
    form->show();
    // On the job's thread, as the library warns.
    auto step = [&] {
      for (const std::string& w : c.warnings) form->ShowWarning(sarvane::pdf::Warning{ErrorCode::Damaged, w});
      return c.succeeds ? MainWindow::Done : MainWindow::Failed;
    };
    form->OnLoadInputFile = [&](const std::string&) { return c.create ? MainWindow::Done : step(); };
    form->OnCreatePress = [&](const std::string&) { return step(); };
    DropAndWait(*form, input);
    if (c.create) {
      ASSERT_TRUE(errors_.empty());
      PressCreate(*form);
    }
    EXPECT_EQ(errors_, c.expected);
    form->close();
  }
}

// The job runs off the window's thread: while a large input is read and
// then locked, the status line and the progress bar follow it, a click on
// another control is taken at once, and no second step can start.
TEST_F(MainWindowTest, TheWindowRespondsWhileAJobRuns) {
  const QString big = inputs_.path() + "/big.pdf";
  {
    std::ofstream(big.toStdString(), std::ios::binary) << ManyPagePdf(3000);
  }
  auto form = NewLockingForm();
  Find<QTabWidget>(*form, "tabs")->setCurrentIndex(1);
  ClickBox(Find<QCheckBox>(*form, "useExpiry"));
  Find<QTabWidget>(*form, "tabs")->setCurrentIndex(0);
  auto* progress = Find<QProgressBar>(*form, "progress");
  auto* box = Find<QCheckBox>(*form, "denyCopying");

  struct Stage {
    JobStage stage;
    int at;
    const char* format;
  };
  const Stage stages[] = {{JobStage::Reading, 10, "読み込み %p%"}, {JobStage::Writing, 30, "書き込み %p%"}};
  for (const Stage& s : stages) {
    SCOPED_TRACE(s.format);
    JobGate gate;
    gate.CloseAt(form->Job(), s.stage, s.at);
    QSignalSpy progressed(progress, &QProgressBar::valueChanged);
    if (s.stage == JobStage::Reading) {
      DropFiles(form.get(), {big});
    } else {
      QTest::mouseClick(Find<QToolButton>(*form, "create"), Qt::LeftButton);
    }
    ASSERT_TRUE(form->Busy());
    ASSERT_TRUE(gate.WaitUntilHeld());
    // The point the job stopped at reaches the window by its event loop.
    while (progress->value() < s.at) ASSERT_TRUE(progressed.wait(10000));
    EXPECT_TRUE(progress->isVisible());
    EXPECT_EQ(progress->format(), s.format);
    EXPECT_EQ(StatusText(*form), s.stage == JobStage::Reading ? "big.pdfの処理開始" : "big.pdfの書き込み開始");
    EXPECT_TRUE(Find(*form, "cancel")->isVisible());
    EXPECT_FALSE(Find(*form, "create")->isVisible());
    EXPECT_FALSE(Find(*form, "browseInput")->isEnabled());

    // Another control answers at once.
    const bool before = box->isChecked();
    QElapsedTimer clock;
    clock.start();
    ClickBox(box);
    QCoreApplication::processEvents();
    EXPECT_LT(clock.elapsed(), 200);
    EXPECT_NE(box->isChecked(), before);
    EXPECT_EQ(form->Settings().DenyCopying, !before);
    // No second step: a drop is refused while this one runs.
    EXPECT_FALSE(DropFiles(form.get(), {big}));

    gate.Open();
    WaitForStep(*form);
    EXPECT_FALSE(progress->isVisible());
    EXPECT_TRUE(Find(*form, "create")->isVisible());
  }
  EXPECT_EQ(StatusText(*form), "big.pdfの処理完了");
  EXPECT_TRUE(errors_.empty()) << (errors_.empty() ? "" : errors_[0]);
  // A click that came during the job belongs to the next one: this copy
  // was made with the settings its press started with.
  QProcess check;
  check.start("qpdf", {"--check", "--password=secret", out_.path() + "/big.pdf"});
  ASSERT_TRUE(check.waitForFinished(60000));
  EXPECT_EQ(check.exitCode(), 0) << check.readAllStandardOutput().toStdString();
  form->close();
}

// The cancel button stops a running step: a selection leaves nothing
// selected; a lock leaves neither the copy nor its temporary file, and an
// earlier copy of that name stays as it was.
TEST_F(MainWindowTest, CancelLeavesNothingBehind) {
  const QString big = inputs_.path() + "/big.pdf";
  {
    std::ofstream(big.toStdString(), std::ios::binary) << ManyPagePdf(1500);
  }
  struct Case {
    JobStage stage;
    int at;
    QString status;
  };
  const Case cases[] = {{JobStage::Reading, 10, "big.pdfの読み込み中止"},
                        {JobStage::Writing, 40, "big.pdfの処理中止"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status.toStdString());
    auto form = NewLockingForm();
    {
      QFile older(out_.path() + "/big.pdf");
      ASSERT_TRUE(older.open(QIODevice::WriteOnly));
      older.write("an older copy");
    }
    JobGate gate;
    gate.CloseAt(form->Job(), c.stage, c.at);
    DropFiles(form.get(), {big});
    if (c.stage == JobStage::Writing) {
      WaitForStep(*form);
      ASSERT_EQ(StatusText(*form), "big.pdfの読み込み完了");
      QTest::mouseClick(Find<QToolButton>(*form, "create"), Qt::LeftButton);
    }
    ASSERT_TRUE(gate.WaitUntilHeld());
    if (c.stage == JobStage::Writing) {
      // Half written: the copy stands under its temporary name.
      const QStringList partial = QDir(out_.path()).entryList({".sarvane-*"}, QDir::Files | QDir::Hidden);
      EXPECT_EQ(partial.size(), 1) << partial.join(",").toStdString();
    }
    QTest::mouseClick(Find<QToolButton>(*form, "cancel"), Qt::LeftButton);
    gate.Open();
    WaitForStep(*form);
    EXPECT_EQ(StatusText(*form), c.status);
    EXPECT_TRUE(form->CurrentInput().empty());
    EXPECT_TRUE(Find<QLineEdit>(*form, "inputPath")->text().isEmpty());
    EXPECT_TRUE(errors_.empty()) << (errors_.empty() ? "" : errors_[0]);
    EXPECT_EQ(QDir(out_.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"big.pdf"});
    EXPECT_EQ(ReadFile(OutDir() + "big.pdf"), "an older copy");
    EXPECT_TRUE(QDir(QString::fromStdString(WorkFolder())).isEmpty());
    EXPECT_FALSE(form->Job().HoldsInput());
    form->close();
  }
}

// A close while a step runs stops the step and closes once it has ended,
// with the settings written as at any close.
TEST_F(MainWindowTest, ClosingWhileAJobRunsCancelsItAndThenCloses) {
  const QString big = inputs_.path() + "/big.pdf";
  {
    std::ofstream(big.toStdString(), std::ios::binary) << ManyPagePdf(1000);
  }
  auto form = NewLockingForm();
  JobGate gate;
  gate.CloseAt(form->Job(), JobStage::Reading, 10);
  DropFiles(form.get(), {big});
  ASSERT_TRUE(gate.WaitUntilHeld());
  EXPECT_FALSE(form->close());
  EXPECT_TRUE(form->isVisible());
  gate.Open();
  WaitForStep(*form);
  EXPECT_FALSE(form->isVisible());
  EXPECT_EQ(StatusText(*form), "big.pdfの読み込み中止");
  EXPECT_EQ(ReadSettings().Owner, "secret");
}

// A window that goes while its job runs stops the job and waits for its
// thread, whether the job is reading or about to ask for a password: the
// question is answered no without being shown, and nothing hangs.
TEST_F(MainWindowTest, AWindowThatGoesWhileItsJobRunsStopsIt) {
  const QString locked = EncryptedFixture("locked.pdf");
  const QString big = inputs_.path() + "/big.pdf";
  {
    std::ofstream(big.toStdString(), std::ios::binary) << ManyPagePdf(1000);
  }
  for (const QString& input : {locked, big}) {
    SCOPED_TRACE(input.toStdString());
    auto form = NewLockingForm();
    OnDialogShown dialogs("passwordDialog", [](QDialog* dialog) { dialog->reject(); });
    JobGate gate;
    gate.CloseAt(form->Job(), JobStage::Reading, 0);
    DropFiles(form.get(), {input});
    ASSERT_TRUE(gate.WaitUntilHeld());
    gate.Open();
    // Gone at once, as at the end of a session; its event loop never
    // turns again to show a question.
    form.reset();
    QCoreApplication::processEvents();
    EXPECT_EQ(dialogs.Shown(), 0);
  }
}

TEST_F(MainWindowTest, SecondTabLimitsReachTheLockedCopy) {
  const QString plain = Fixture("plain.pdf");
  auto form = NewFormWithOutput();
  form->show();
  ClickBox(Find<QCheckBox>(*form, "useSecurity"));
  QTest::keyClicks(Find<QLineEdit>(*form, "ownerPassword"), "secret");
  Find<QTabWidget>(*form, "tabs")->setCurrentIndex(1);
  ClickBox(Find<QCheckBox>(*form, "useExpiry"));
  ClickBox(Find<QCheckBox>(*form, "useAllowedUrl"));
  Find<QCalendarWidget>(*form, "expiryCalendar")->setSelectedDate(QDate(2031, 1, 31));
  QTest::keyClicks(Find<QLineEdit>(*form, "allowedUrl"), "https://a.example/docs/");
  EXPECT_EQ(form->Settings().LimitDate, "2031/01/31");
  DropAndWait(*form, plain);
  PressCreate(*form);
  EXPECT_EQ(StatusText(*form), "plain.pdfの処理完了");
  EXPECT_TRUE(errors_.empty()) << (errors_.empty() ? "" : errors_[0]);
  QProcess qpdf;
  qpdf.start("qpdf", {"--password=secret", "--decrypt", "--stream-data=uncompress", out_.path() + "/plain.pdf", "-"});
  ASSERT_TRUE(qpdf.waitForFinished(30000));
  const QString text = QString::fromLatin1(qpdf.readAllStandardOutput());
  for (const char* name : {"(ViewLimit0)", "(ViewLimit1)", "(ViewLimit2)"}) EXPECT_TRUE(text.contains(name)) << name;
  // The date and address templates, filled with both limits: the document's
  // script decides once, each page's script applies that to its page.
  EXPECT_EQ(text.count("\"2031/01/31\".split"), 1);
  EXPECT_EQ(text.count("var allowed = \"https://a.example/docs/\""), 1);
  for (const char* call : {"ViewLimitApply\\(this, 0\\)", "ViewLimitApply\\(this, 1\\)", "ViewLimitApply\\(this, 2\\)"})
    EXPECT_TRUE(text.contains(call)) << call;
  form->close();
}

TEST_F(MainWindowTest, CalendarFollowsClicksAndKeys) {
  auto form = NewFormWithOutput();
  form->show();
  Find<QTabWidget>(*form, "tabs")->setCurrentIndex(1);
  ClickBox(Find<QCheckBox>(*form, "useExpiry"));
  auto* calendar = Find<QCalendarWidget>(*form, "expiryCalendar");
  calendar->setSelectedDate(QDate(2031, 1, 31));
  EXPECT_EQ(form->LimitDate(), "2031/01/31");
  EXPECT_TRUE(form->Settings().LockDateOn);
  auto* view = calendar->findChild<QTableView*>();
  ASSERT_NE(view, nullptr);
  // At the drawn size the calendar is lower than it would like; every row
  // of days must still lie inside it. August 2031 starts on a Friday, so
  // its 31st is in the sixth week; a click there must reach it.
  const int lastRow = view->model()->rowCount() - 1;
  EXPECT_LE(view->rowViewportPosition(lastRow) + view->rowHeight(lastRow), view->viewport()->height());
  calendar->setSelectedDate(QDate(2031, 8, 1));
  QModelIndex day31;
  for (int col = 0; col < view->model()->columnCount(); ++col) {
    QModelIndex i = view->model()->index(lastRow, col);
    if (i.data().toInt() == 31) day31 = i;
  }
  ASSERT_TRUE(day31.isValid());
  QRect cell = view->visualRect(day31);
  EXPECT_TRUE(view->viewport()->rect().contains(cell)) << cell.bottom() << " " << view->viewport()->height();
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
  EXPECT_EQ(form->LimitDate(), "2031/08/31");
  calendar->setSelectedDate(QDate(2031, 1, 31));
  view->setFocus();
  QTest::keyClick(view, Qt::Key_Right);
  EXPECT_EQ(calendar->selectedDate(), QDate(2031, 2, 1));
  EXPECT_EQ(form->LimitDate(), "2031/02/01");
}

TEST_F(MainWindowTest, OutputFolderChoiceAddsTheDelimiter) {
  QDir(out_.path()).mkpath("chosen");
  const QString chosen = out_.path() + "/chosen";
  Touch(chosen + "/x.pdf");
  auto form = NewFormWithOutput();
  form->show();
  Find<QTabWidget>(*form, "tabs")->setCurrentIndex(1);
  WhenDialogShows([&](QFileDialog* d) { ChooseInDialog(d, chosen); });
  QTest::mouseClick(Find<QPushButton>(*form, "browseOutputFolder"), Qt::LeftButton);
  const std::string expected = chosen.toStdString() + "/";
  auto* list = Find<FileListBox>(*form, "outputList");
  EXPECT_EQ(form->Settings().OutPath, expected);
  EXPECT_EQ(Find<QLineEdit>(*form, "outputFolder")->text().toStdString(), expected);
  EXPECT_EQ(list->Directory(), expected);
  ASSERT_EQ(list->count(), 1);
  EXPECT_EQ(list->item(0)->text(), "x.pdf");
  EXPECT_EQ(Find<FolderDialog>(*form, "outputFolderDialog")->Directory(), chosen.toStdString());

  WhenDialogShows([](QFileDialog* d) { d->reject(); });
  QTest::mouseClick(Find<QPushButton>(*form, "browseOutputFolder"), Qt::LeftButton);
  EXPECT_EQ(form->Settings().OutPath, expected);
  ASSERT_TRUE(form->close());
  EXPECT_EQ(ReadSettings().OutPath, expected);
}

TEST_F(MainWindowTest, ListShowsPdfFilesAndTheDeleteCommandsRemoveThem) {
  for (const char* name : {"b.pdf", "A.PDF", "c.Pdf", "keep.txt", "pdf"}) Touch(out_.path() + "/" + name);
  QDir(out_.path()).mkpath("folder.pdf");
  auto form = NewFormWithOutput();
  auto* list = Find<FileListBox>(*form, "outputList");
  auto names = [&] {
    QStringList n;
    for (int i = 0; i < list->count(); ++i) n << list->item(i)->text();
    return n;
  };
  EXPECT_EQ(names(), QStringList({"A.PDF", "b.pdf", "c.Pdf"}));

  // Deletion must not depend on the process's current folder.
  QString cwd = QDir::currentPath();
  QDir::setCurrent("/");
  auto* deleteSelected = Find<QAction>(*form, "deleteSelected");
  auto* deleteAll = Find<QAction>(*form, "deleteAll");
  list->setCurrentRow(-1);
  deleteSelected->trigger();
  EXPECT_EQ(names().size(), 3);
  list->setCurrentRow(1);
  deleteSelected->trigger();
  EXPECT_EQ(names(), QStringList({"A.PDF", "c.Pdf"}));
  EXPECT_FALSE(QFile::exists(out_.path() + "/b.pdf"));
  answer_ = QMessageBox::Yes;
  deleteAll->trigger();
  EXPECT_TRUE(names().isEmpty());
  EXPECT_FALSE(QFile::exists(out_.path() + "/A.PDF"));
  EXPECT_FALSE(QFile::exists(out_.path() + "/c.Pdf"));
  EXPECT_TRUE(QFile::exists(out_.path() + "/keep.txt"));
  EXPECT_TRUE(QFileInfo(out_.path() + "/folder.pdf").isDir());
  // On an empty list both commands do nothing.
  deleteSelected->trigger();
  deleteAll->trigger();
  QDir::setCurrent(cwd);
  EXPECT_TRUE(reported_.empty());
  EXPECT_EQ(questions_.size(), 1);
}

// 全て削除 asks first, naming how many files and which folder, with no as
// the default; on yes exactly the listed files go, to the Trash.
TEST_F(MainWindowTest, DeleteAllAsksAndMovesOnlyTheListedFilesToTheTrash) {
  enum Trash { kUsable, kBlocked };
  struct Case {
    const char* what;
    int answer;
    Trash trash;
    bool listedGone;
    QStringList expectedErrors;
    int listedAfter;
  };
  const Case cases[] = {
      // The list is left as it was: nothing happened.
      {"cancelled", QMessageBox::No, kUsable, false, {}, 2},
      // Re-read: only the file that was never listed is left.
      {"confirmed", QMessageBox::Yes, kUsable, true, {}, 1},
      {"no Trash to move to", QMessageBox::Yes, kBlocked, false,
       {"ごみ箱へ移動できませんでした:\nx.PDF\n報告書.pdf"}, 3},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    questions_.clear();
    errors_.clear();
    answer_ = c.answer;
    QDir(userHome_.path() + "/.local").removeRecursively();
    if (c.trash == kBlocked) {
      // A file where the Trash should be: it cannot be made, not even as root.
      ASSERT_TRUE(QDir().mkpath(userHome_.path() + "/.local/share"));
      Touch(userHome_.path() + "/.local/share/Trash");
    }
    const QString folder = out_.path() + "/case" + QString::number(++n);
    ASSERT_TRUE(QDir().mkpath(folder));
    Touch(folder + "/報告書.pdf");
    Touch(folder + "/x.PDF");
    AppSettings s = DefaultSettings();
    s.OutPath = folder.toStdString() + "/";
    WriteSettings(s);
    MainWindow form;
    auto* list = Find<FileListBox>(form, "outputList");
    ASSERT_EQ(list->count(), 2);
    // Came in after the list was read: not shown, not touched.
    Touch(folder + "/unlisted.pdf");
    Find<QAction>(form, "deleteAll")->trigger();

    ASSERT_EQ(questions_.size(), 1);
    EXPECT_TRUE(questions_[0].contains("2個")) << questions_[0].toStdString();
    EXPECT_TRUE(questions_[0].contains(folder + "/")) << questions_[0].toStdString();
    EXPECT_TRUE(questions_[0].contains("ごみ箱")) << questions_[0].toStdString();
    for (const char* name : {"報告書.pdf", "x.PDF"}) {
      EXPECT_EQ(QFile::exists(folder + "/" + name), !c.listedGone) << name;
      EXPECT_EQ(QFile::exists(TrashFiles() + "/" + name), c.listedGone) << name;
    }
    EXPECT_TRUE(QFile::exists(folder + "/unlisted.pdf"));
    EXPECT_FALSE(QFile::exists(TrashFiles() + "/unlisted.pdf"));
    QStringList errors;
    for (const std::string& e : errors_) errors << QString::fromStdString(e);
    EXPECT_EQ(errors, c.expectedErrors);
    EXPECT_EQ(list->count(), c.listedAfter);
    EXPECT_TRUE(reported_.empty());
  }
}

// The question's box: no is the answer to Enter and to Escape.
TEST_F(MainWindowTest, TheQuestionDefaultsToNo) {
  Touch(out_.path() + "/a.pdf");
  auto form = NewFormWithOutput();
  int defaultIsNo = 0;
  MainWindow::SetQuestionPresenter([&](QMessageBox& box) {
    defaultIsNo += box.defaultButton() == box.button(QMessageBox::No);
    defaultIsNo += box.escapeButton() == box.button(QMessageBox::No);
    EXPECT_EQ(box.icon(), QMessageBox::Question);
    return int(QMessageBox::No);
  });
  Find<QAction>(*form, "deleteAll")->trigger();
  EXPECT_EQ(defaultIsNo, 2);
  EXPECT_TRUE(QFile::exists(out_.path() + "/a.pdf"));
}

TEST_F(MainWindowTest, ShellOpens) {
  Touch(out_.path() + "/doc.pdf");
  auto form = NewFormWithOutput();
  form->show();
  auto* list = Find<FileListBox>(*form, "outputList");
  const QUrl folder = QUrl::fromLocalFile(QString::fromStdString(OutDir()));
  const QUrl doc = QUrl::fromLocalFile(out_.path() + "/doc.pdf");
  auto doubleClickFirst = [&] {
    QRect r = list->visualItemRect(list->item(0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, r.center());
  };
  struct Case {
    const char* what;
    std::function<void()> act;
    QList<QUrl> expected;
  };
  const Case cases[] = {
      {"output folder", [&] { QTest::mouseClick(Find(*form, "openOutputFolder"), Qt::LeftButton); }, {folder}},
      {"double click on a file", doubleClickFirst, {doc}},
      // The About tab names the maker; there is no site to link to.
      {"the maker's name",
       [&] {
         Find<QTabWidget>(*form, "tabs")->setCurrentIndex(2);
         QTest::mouseClick(Find(*form, "makerName"), Qt::LeftButton);
         QTest::mouseClick(Find(*form, "version"), Qt::LeftButton);
       },
       {}},
      {"output folder gone",
       [&] {
         QDir(out_.path()).removeRecursively();
         QTest::mouseClick(Find(*form, "openOutputFolder"), Qt::LeftButton);
       },
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    opener_.opened.clear();
    c.act();
    EXPECT_EQ(opener_.opened, c.expected);
  }
  // A double click on an empty list does nothing.
  list->Update();
  ASSERT_EQ(list->count(), 0);
  opener_.opened.clear();
  QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_TRUE(opener_.opened.isEmpty());
}

// Like sarvane-cli, the program answers --help and --version on standard
// output and ends, before it needs a display.
TEST(WindowProgram, AnswersHelpAndVersionWithoutADisplay) {
  struct Case {
    QStringList args;
    QString expected;  // the start of what is printed
  };
  const Case cases[] = {
      {{"--version"}, "sarvane " SARVANE_VERSION "\n"},
      {{"--help"}, "usage: sarvane [--help] [--version] [FILE.pdf]\n"},
      {{"-h"}, "usage: sarvane"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.join(" ").toStdString());
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.insert("QT_QPA_PLATFORM", "xcb");
    program.setProcessEnvironment(env);
    program.start(SARVANE_GUI_EXE, c.args);
    ASSERT_TRUE(program.waitForFinished(30000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
    EXPECT_TRUE(QString::fromUtf8(program.readAllStandardOutput()).startsWith(c.expected));
  }
}

TEST_F(MainWindowTest, SecondCopyEndsAndBringsTheFirstToTheFront) {
  auto form = NewFormWithOutput();
  form->showMinimized();
  auto* instance = Find<SingleInstance>(*form, "singleInstance");
  ASSERT_TRUE(instance->IsFirstInstance());
  QSignalSpy activated(instance, &SingleInstance::ActivationRequested);

  QTemporaryDir secondHome;
  QProcess second;
  const QProcessEnvironment env = SecondCopyEnvironment(secondHome);
  second.setProcessEnvironment(env);
  second.start(SARVANE_GUI_EXE, {});
  ASSERT_TRUE(second.waitForStarted(10000));
  // Keep this copy's event loop turning so it can answer.
  QElapsedTimer t;
  t.start();
  while (second.state() != QProcess::NotRunning && t.elapsed() < 30000) QTest::qWait(20);
  ASSERT_EQ(second.state(), QProcess::NotRunning) << "the second copy did not end";
  EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
  if (activated.isEmpty()) activated.wait(2000);
  EXPECT_EQ(activated.count(), 1);
  EXPECT_FALSE(form->isMinimized());
  // The second copy wrote nothing: no settings file, no work folder.
  EXPECT_TRUE(QDir(secondHome.path()).isEmpty()) << QDir(secondHome.path()).entryList().join(",").toStdString();

  // "sarvane FILE.pdf" while a copy runs: that copy selects the file (given
  // relative to the second copy's folder).
  Touch(inputs_.path() + "/opened.pdf");
  std::vector<std::string> loads;
  form->OnLoadInputFile = [&](const std::string& path) {
    loads.push_back(path);
    return MainWindow::Done;
  };
  QSignalSpy stepped(form.get(), &MainWindow::StepFinished);
  QProcess third;
  third.setProcessEnvironment(env);
  third.setWorkingDirectory(inputs_.path());
  third.start(SARVANE_GUI_EXE, {"opened.pdf"});
  ASSERT_TRUE(third.waitForStarted(10000));
  t.restart();
  while ((third.state() != QProcess::NotRunning || stepped.isEmpty()) && t.elapsed() < 30000) QTest::qWait(20);
  EXPECT_EQ(third.exitCode(), 0);
  const std::string opened = inputs_.path().toStdString() + "/opened.pdf";
  EXPECT_EQ(loads, std::vector<std::string>{opened});
  EXPECT_EQ(Find<QLineEdit>(*form, "inputPath")->text().toStdString(), opened);
}

// "Open with" while the window runs: the second copy hands the file over,
// hangs up and ends while the first copy's selection runs on the job's
// thread and its event loop turns. The first copy must take the file and
// live on; under AddressSanitizer a connection used after it was freed
// ends the test here.
TEST_F(MainWindowTest, OpenWithWhileTheSelectionRuns) {
  auto form = NewFormWithOutput();
  form->show();
  auto* instance = Find<SingleInstance>(*form, "singleInstance");
  ASSERT_TRUE(instance->IsFirstInstance());
  Touch(inputs_.path() + "/second.pdf");

  QTemporaryDir secondHome;
  QProcess second;
  second.setProcessEnvironment(SecondCopyEnvironment(secondHome));
  second.setWorkingDirectory(inputs_.path());

  // The selection holds its thread until the window's thread has seen the
  // second copy end and the connection hang up.
  std::promise<void> hungUp;
  std::shared_future<void> whenHungUp = hungUp.get_future().share();
  std::vector<std::string> loads;
  form->OnLoadInputFile = [&, whenHungUp](const std::string& path) {
    loads.push_back(path);
    whenHungUp.wait_for(std::chrono::seconds(60));
    return MainWindow::Done;
  };
  QSignalSpy opened(instance, &SingleInstance::OpenRequested);
  second.start(SARVANE_GUI_EXE, {"second.pdf"});
  ASSERT_TRUE(second.waitForStarted(10000));
  QTRY_VERIFY_WITH_TIMEOUT(form->Busy(), 30000);
  QTRY_VERIFY_WITH_TIMEOUT(second.state() == QProcess::NotRunning, 30000);
  QTRY_VERIFY_WITH_TIMEOUT(instance->findChildren<QLocalSocket*>().isEmpty() ||
                               instance->findChildren<QLocalSocket*>().first()->state() != QLocalSocket::ConnectedState,
                           30000);
  hungUp.set_value();
  WaitForStep(*form);
  EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
  const std::string expected = inputs_.path().toStdString() + "/second.pdf";
  EXPECT_EQ(loads, std::vector<std::string>{expected});
  EXPECT_EQ(Find<QLineEdit>(*form, "inputPath")->text().toStdString(), expected);
  EXPECT_EQ(opened.count(), 1);
  // Whatever was left to free is freed now, once.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();
  EXPECT_TRUE(instance->findChildren<QLocalSocket*>().isEmpty());
  EXPECT_TRUE(form->close());
}

// A first copy started to open a file selects it once its window runs.
TEST_F(MainWindowTest, FileGivenAtStartIsSelected) {
  Touch(inputs_.path() + "/start.pdf");
  const std::string start = inputs_.path().toStdString() + "/start.pdf";
  MainWindow::SetFileToOpen(start);
  auto form = NewFormWithOutput();
  MainWindow::SetFileToOpen("");
  std::vector<std::string> loads;
  form->OnLoadInputFile = [&](const std::string& path) {
    loads.push_back(path);
    return MainWindow::Done;
  };
  QSignalSpy stepped(form.get(), &MainWindow::StepFinished);
  form->show();
  ASSERT_TRUE(stepped.wait(30000));
  EXPECT_EQ(loads, std::vector<std::string>{start});
  form->close();
}

TEST_F(MainWindowTest, ScreenshotsOfEveryTab) {
  Touch(out_.path() + "/報告書.pdf");
  Touch(out_.path() + "/report.pdf");
  auto form = NewFormWithOutput();
  form->show();
  form->ShowStatus("報告書.pdfの読み込み完了");
  QString dir = QString(SARVANE_TEST_BINARY_DIR) + "/app/screens";
  ASSERT_TRUE(QDir().mkpath(dir));
  auto* tabs = Find<QTabWidget>(*form, "tabs");
  auto shoot = [&](const QString& name, QSize size) {
    QImage shot = form->grab().toImage();
    EXPECT_EQ(shot.size(), size * shot.devicePixelRatio());
    // Something other than the face colour was drawn.
    QColor face = shot.pixelColor(shot.width() / 2, shot.height() - 3);
    bool drawn = false;
    for (int y = 0; y < shot.height() && !drawn; y += 7)
      for (int x = 0; x < shot.width() && !drawn; x += 7) drawn = shot.pixelColor(x, y) != face;
    EXPECT_TRUE(drawn);
    EXPECT_TRUE(shot.save(dir + "/" + name));
  };
  for (int i = 0; i < tabs->count(); ++i) {
    tabs->setCurrentIndex(i);
    shoot(QString("tab%1.png").arg(i + 1), QSize(kDefaultWidth, kDefaultHeight));
  }
  form->resize(860, 600);
  QCoreApplication::processEvents();
  tabs->setCurrentIndex(0);
  shoot("grown.png", QSize(860, 600));
}

}  // namespace
}  // namespace sarvane::app

#include "MainWindow_test.moc"

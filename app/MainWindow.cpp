#include "app/MainWindow.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDate>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTableView>
#include <QThread>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <condition_variable>

#include "app/AppFiles.h"
#include "app/AppResStrings.h"
#include "app/CalendarHeader.h"
#include "app/FileDrop.h"
#include "app/FolderDialog.h"
#include "app/JobFolder.h"
#include "app/PasswordDialog.h"
#include "app/SingleInstance.h"
#include "platform/Clock.h"
#include "platform/CodePage.h"
#include "platform/Exception.h"
#include "platform/Paths.h"

namespace sarvane::app {

namespace {

// Status and message texts come as UTF-8; setting values the job hands to
// the library are in the system code page; paths are file-system bytes.
QString FromUtf8(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

std::string ToAnsi(const QString& text) {
  return Utf16ToSystemCodePage(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()), text.size()));
}

QString FromAnsi(const std::string& text) {
  std::u16string wide = AnsiToUtf16(text);
  return QString::fromUtf16(wide.data(), static_cast<qsizetype>(wide.size()));
}

std::string ToPath(const QString& path) { return QFile::encodeName(path).toStdString(); }
QString FromPath(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }

std::function<void(const std::string&)>& ErrorPresenter() {
  static std::function<void(const std::string&)> presenter;
  return presenter;
}

// A message box with one OK button, or the presenter tests put in its place.
void PresentMessage(QWidget* owner, QMessageBox::Icon icon, const std::string& text) {
  if (ErrorPresenter()) {
    ErrorPresenter()(text);
    return;
  }
  QMessageBox box(icon, owner->windowTitle(), FromUtf8(text), QMessageBox::Ok, owner);
  box.exec();
}

std::function<int(QMessageBox&)>& QuestionPresenter() {
  static std::function<int(QMessageBox&)> presenter;
  return presenter;
}

// Moves a file to the user's Trash. Qt finding no Trash it can use (one
// that cannot be made) puts the file under "files" in the current folder
// and calls that a success; such a move is undone and counts as failed.
bool MoveToTrash(const QString& path) {
  // Qt makes the Trash but not the data folder it belongs in, which a new
  // account may not have yet.
  QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
  QString moved;
  if (!QFile::moveToTrash(path, &moved)) return false;
  const QFileInfo at(moved);
  QDir trash = at.absoluteDir();
  const bool inFiles = trash.dirName() == "files" && trash.cdUp();
  const QString name = trash.dirName();
  QDir above = trash;
  const bool isTrash = name == "Trash" || name.startsWith(".Trash-") || (above.cdUp() && above.dirName() == ".Trash");
  if (inFiles && isTrash) return true;
  if (QFile::rename(at.absoluteFilePath(), path)) {
    QFile::remove(trash.absoluteFilePath("info/" + at.fileName() + ".trashinfo"));
    trash.rmdir("info");
    trash.rmdir("files");
  }
  return false;
}

// A failure list in a message box: the first names, then how many more.
QString NameList(const QStringList& names) {
  constexpr qsizetype kShown = 10;
  QString text = names.mid(0, kShown).join('\n');
  if (names.size() > kShown) text += QString("\n…ほか%1個").arg(names.size() - kShown);
  return text;
}

// --- glyphs of the flat buttons ---

QPixmap NewGlyph() {
  QPixmap pm(20, 20);
  pm.fill(Qt::transparent);
  return pm;
}

QIcon FolderGlyph(bool open) {
  QPixmap pm = NewGlyph();
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(0x80, 0x60, 0x10), 1));
  p.setBrush(QColor(0xF0, 0xC8, 0x40));
  QPainterPath back;
  back.moveTo(2, 5);
  back.lineTo(8, 5);
  back.lineTo(10, 7);
  back.lineTo(17, 7);
  back.lineTo(17, 16);
  back.lineTo(2, 16);
  back.closeSubpath();
  p.drawPath(back);
  p.setBrush(QColor(0xFF, 0xE0, 0x70));
  if (open) {
    QPolygonF front({QPointF(4, 9), QPointF(19, 9), QPointF(17, 16), QPointF(2, 16)});
    p.drawPolygon(front);
  } else {
    p.drawRect(QRectF(2, 9, 15, 7));
  }
  p.end();
  return QIcon(pm);
}

QIcon OpenFolderArrowGlyph() {
  QPixmap pm = FolderGlyph(true).pixmap(20, 20);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(0x10, 0x60, 0x10), 2));
  p.drawLine(QPointF(10, 12), QPointF(16, 3));
  p.drawLine(QPointF(16, 3), QPointF(12, 4));
  p.drawLine(QPointF(16, 3), QPointF(16, 7));
  p.end();
  return QIcon(pm);
}

QPixmap LockPixmap(int size) {
  QPixmap pm(size, size);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(size / 20.0, size / 20.0);
  p.setPen(QPen(QColor(0x50, 0x50, 0x60), 2));
  p.setBrush(Qt::NoBrush);
  p.drawArc(QRectF(6, 2, 8, 10), 0, 180 * 16);
  p.drawLine(QPointF(6, 7), QPointF(6, 9));
  p.drawLine(QPointF(14, 7), QPointF(14, 9));
  p.setPen(QPen(QColor(0x80, 0x60, 0x10), 1));
  p.setBrush(QColor(0xE8, 0xB0, 0x30));
  p.drawRoundedRect(QRectF(3.5, 9, 13, 9), 1.5, 1.5);
  p.setBrush(QColor(0x40, 0x30, 0x10));
  p.setPen(Qt::NoPen);
  p.drawEllipse(QPointF(10, 12.5), 1.5, 1.5);
  p.drawRect(QRectF(9.4, 12.5, 1.2, 3));
  p.end();
  return pm;
}


QIcon StopGlyph() {
  QPixmap pm = NewGlyph();
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(0x80, 0x10, 0x10), 1));
  p.setBrush(QColor(0xD0, 0x30, 0x30));
  p.drawEllipse(QRectF(2.5, 2.5, 15, 15));
  p.setPen(QPen(Qt::white, 2));
  p.drawLine(QPointF(7, 7), QPointF(13, 13));
  p.drawLine(QPointF(13, 7), QPointF(7, 13));
  p.end();
  return QIcon(pm);
}

// A flat button with a glyph beside its caption.
QToolButton* FlatButton(const char* name, const char* text, const QIcon& icon) {
  auto* b = new QToolButton;
  b->setObjectName(name);
  b->setText(QString::fromUtf8(text));
  b->setAutoRaise(true);
  b->setIcon(icon);
  b->setIconSize(QSize(20, 20));
  b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  return b;
}

QLineEdit* Edit(const char* name, const char* hint) {
  auto* e = new QLineEdit;
  e->setObjectName(name);
  if (hint) e->setToolTip(QString::fromUtf8(hint));
  // A file dragged over an edit belongs to the window's drop target, not
  // to the edit as text.
  e->setAcceptDrops(false);
  return e;
}

QCheckBox* CheckBox(const char* name, const char* text) {
  auto* c = new QCheckBox(QString::fromUtf8(text));
  c->setObjectName(name);
  return c;
}

QGroupBox* Group(const char* name, const char* title, const char* hint) {
  auto* g = new QGroupBox(QString::fromUtf8(title));
  g->setObjectName(name);
  if (hint) g->setToolTip(QString::fromUtf8(hint));
  return g;
}

// The tight spacing the window was drawn with: controls sit close inside
// their groups, as on the classic desktop the tool comes from.
template <typename Layout>
Layout* Tight(Layout* layout, int left = 8, int top = 4, int right = 8, int bottom = 4, int spacing = 4) {
  layout->setContentsMargins(left, top, right, bottom);
  layout->setSpacing(spacing);
  return layout;
}

}  // namespace

// --- OpenDialog ---

OpenDialog::OpenDialog(QWidget* owner) : QObject(owner), owner_(owner) {}

QStringList QtNameFilters(const std::string& filter) {
  QStringList parts = QString::fromUtf8(filter.c_str()).split('|');
  QStringList out;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString description = parts[i].trimmed();
    QString patterns = parts[i + 1].split(';', Qt::SkipEmptyParts).join(' ').trimmed();
    if (description.endsWith("(" + patterns + ")"))
      out << description;
    else
      out << description + " (" + patterns + ")";
  }
  return out;
}

bool OpenDialog::Execute() {
  QFileDialog dialog(owner_ ? owner_->window() : nullptr, QString::fromUtf8(Title.c_str()));
  dialog.setObjectName("inputDialog");
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  QStringList filters = QtNameFilters(Filter);
  if (!filters.isEmpty()) dialog.setNameFilters(filters);
  dialog.setDefaultSuffix(QString::fromUtf8(DefaultExt.c_str()));
  if (!FileName.empty()) dialog.selectFile(FromPath(FileName));
  if (dialog.exec() != QDialog::Accepted) return false;
  QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty()) return false;
  FileName = ToPath(chosen.first());
  return true;
}

// --- FileListBox ---

FileListBox::FileListBox(QWidget* parent) : QListWidget(parent) {}

void FileListBox::SetDirectory(const std::string& value) {
  directory_ = WithTrailingSlash(value);
  Update();
}

void FileListBox::SetMask(const QString& value) {
  mask_ = value;
  Update();
}

void FileListBox::Update() {
  clear();
  if (directory_.empty()) return;
  QDir dir(FromPath(directory_));
  // Linux file names keep their case: "X.PDF" is as much a PDF file as "x.pdf".
  dir.setNameFilters({mask_});
  dir.setFilter(QDir::Files);
  dir.setSorting(QDir::Name | QDir::IgnoreCase);
  addItems(dir.entryList());
}

std::string FileListBox::ItemPath(int index) const {
  QListWidgetItem* it = item(index);
  return it ? directory_ + ToPath(it->text()) : std::string();
}

// --- window placement ---

QPoint ClampToScreens(QPoint pos, QSize frameSize, const QList<QRect>& screens) {
  if (screens.isEmpty()) return pos;
  // The title bar's left part must be on a screen, or the user cannot reach
  // the window to move it.
  QRect grip(pos, QSize(std::min(frameSize.width(), 100), std::min(frameSize.height(), 24)));
  for (const QRect& s : screens)
    if (s.contains(grip)) return pos;
  const QRect& s = screens.first();
  int x = std::clamp(pos.x(), s.left(), std::max(s.left(), s.right() + 1 - frameSize.width()));
  int y = std::clamp(pos.y(), s.top(), std::max(s.top(), s.bottom() + 1 - frameSize.height()));
  return QPoint(x, y);
}

// --- MainWindow ---

struct MainWindow::PendingAnswer {
  std::mutex mutex;
  std::condition_variable answered;
  bool done = false;
  std::optional<std::string> answer;

  void Set(std::optional<std::string> value) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      if (done) return;
      answer = std::move(value);
      done = true;
    }
    answered.notify_all();
  }
};

MainWindow::MainWindow(QWidget* parent) : QWidget(parent) {
  setObjectName("mainWindow");
  setWindowTitle(kApplicationTitle);

  // The guard goes first: a second copy ends before it builds anything.
  singleInstance_ = new SingleInstance(this);
  singleInstance_->setObjectName("singleInstance");
  singleInstance_->SetDupInstAction(diActivateFirst);
  singleInstance_->SetErrorMessage(kDefaultDupErrorMessage);
  singleInstance_->SetUniqueName(kSingleInstanceName);
  singleInstance_->SetFileToOpen(FileToOpen());
  try {
    singleInstance_->Loaded();
  } catch (const std::exception& e) {
    ShowException(e);
    TerminateApplication();
  }
  if (singleInstance_->IsDuplicate() || ApplicationTerminated()) {
    terminated_ = true;
    return;
  }

  QFont font;
  font.setFamilies({"ＭＳ Ｐゴシック", "IPAPGothic", "Noto Sans CJK JP"});
  font.setPixelSize(12);
  // Controls under a style sheet take the application's font rather than
  // their window's; the tool has this one window, so the face is set for
  // the whole application (its dialogs included).
  QApplication::setFont(font);
  setFont(font);
  setWindowIcon(QIcon(LockPixmap(32)));

  // Group boxes with their caption in the frame line, and tabs low enough
  // that the sheets keep the room the layout gives their controls.
  setStyleSheet(
      "QGroupBox { border: 1px solid palette(mid); margin-top: 6px; padding-top: 4px; }"
      "QGroupBox::title { subcontrol-origin: margin; subcontrol-position: top left; left: 6px; padding: 0 2px; }"
      "QTabBar::tab { height: 19px; }"
      // Passwords are masked with "*" whatever the platform's mask character.
      "QLineEdit { lineedit-password-character: 42; }");

  BuildControls();
  CreateComponents();
  ConnectHandlers();
  Guarded([this] { ApplyStoredSettings(); });
  created_ = true;
  // A file to open is selected as a drop would select it, once the window
  // runs; so is one a later copy hands over.
  connect(singleInstance_, &SingleInstance::OpenRequested, this, [this](const QString& path) { OpenFile(path); });
  if (const std::string path = FileToOpen(); !path.empty()) {
    QMetaObject::invokeMethod(this, [this, path] { OpenFile(FromPath(path)); }, Qt::QueuedConnection);
  }
}

MainWindow::~MainWindow() {
  {
    std::lock_guard<std::mutex> lock(questionMutex_);
    closing_ = true;
    if (pendingAnswer_) pendingAnswer_->Set(std::nullopt);
  }
  if (lockJob_) lockJob_->RequestCancel();
  if (worker_.joinable()) worker_.join();
}

std::string& MainWindow::FileToOpen() {
  static std::string path;
  return path;
}

void MainWindow::SetFileToOpen(const std::string& path) { FileToOpen() = path; }

void MainWindow::OpenFile(const QString& path) { OnFilesDropped(1, {path}); }

template <typename F>
void MainWindow::Guarded(F&& handler) {
  try {
    handler();
  } catch (const std::exception& e) {
    ShowException(e);
  } catch (...) {
    ShowExceptionMessage("Unknown exception");
  }
}

bool MainWindow::OnWindowThread() const { return QThread::currentThread() == thread(); }

// --- building ---

void MainWindow::BuildControls() {
  tabs_ = new QTabWidget;
  tabs_->setObjectName("tabs");
  tabs_->setTabPosition(QTabWidget::South);
  tabs_->setToolTip("ここにドロップします");
  securityTab_ = BuildSecurityTab();
  limitsTab_ = BuildLimitsTab();
  aboutTab_ = BuildAboutTab();
  tabs_->addTab(securityTab_, "設定１");
  tabs_->addTab(limitsTab_, "設定２");
  tabs_->addTab(aboutTab_, "About");

  // The settings and the list share the width in the proportion the window
  // was drawn with, so that both the path fields and the list grow.
  auto* body = Tight(new QHBoxLayout, 0, 0, 0, 0, 0);
  body->addWidget(tabs_, 353);
  body->addWidget(BuildOutputList(), 204);

  auto* window = Tight(new QVBoxLayout(this), 0, 0, 0, 0, 0);
  window->addLayout(body, 1);
  window->addWidget(BuildStatusPanel());

  // The drawn size is where the window starts; it grows from there, and
  // shrinks as far as its controls allow.
  resize(QSize(kDefaultWidth, kDefaultHeight).expandedTo(minimumSizeHint()));
}

QWidget* MainWindow::BuildSecurityTab() {
  auto* tab = new QWidget;
  tab->setObjectName("securityTab");

  QGroupBox* fileGroup = Group("fileGroup", "ファイル", nullptr);
  inputPath_ = Edit("inputPath", "対象のＰＤＦファイル");
  inputPath_->setReadOnly(true);
  browseInput_ = FlatButton("browseInput", "参照", FolderGlyph(true));
  auto* fileRow = Tight(new QHBoxLayout(fileGroup), 8, 2, 6, 2);
  fileRow->addWidget(new QLabel("ＰＤＦ"));
  fileRow->addWidget(inputPath_, 1);
  fileRow->addSpacing(8);
  fileRow->addWidget(browseInput_);

  useSecurity_ = CheckBox("useSecurity", "セキュリティ使用");
  useSecurity_->setToolTip("制限をかけます");
  unlockPassword_ = Edit("unlockPassword", "オーナー権限と同一を推奨");
  unlockPassword_->setEchoMode(QLineEdit::Password);
  auto* securityRow = Tight(new QHBoxLayout, 8, 6, 16, 6, 4);
  securityRow->addWidget(useSecurity_);
  securityRow->addSpacing(12);
  securityRow->addWidget(new QLabel("解除"));
  securityRow->addWidget(unlockPassword_, 1);

  QGroupBox* passwordGroup = Group("passwordGroup", "パスワード", nullptr);
  ownerPassword_ = Edit("ownerPassword", "改版権限用パスワード");
  ownerPassword_->setEchoMode(QLineEdit::Password);
  useUserPassword_ = CheckBox("useUserPassword", "ユーザ");
  userPassword_ = Edit("userPassword", "開くだけのパスワード");
  userPassword_->setEchoMode(QLineEdit::Password);
  auto* passwords = Tight(new QGridLayout(passwordGroup), 8, 2, 14, 4, 6);
  passwords->addWidget(new QLabel("オーナ権限"), 0, 0);
  passwords->addWidget(ownerPassword_, 0, 1);
  passwords->addWidget(useUserPassword_, 1, 0);
  passwords->addWidget(userPassword_, 1, 1);
  passwords->setColumnMinimumWidth(0, 66);
  passwords->setColumnStretch(1, 1);

  QGroupBox* restrictionGroup = Group("restrictionGroup", "制限事項", "各種制限");
  auto* restrictions = Tight(new QVBoxLayout(restrictionGroup), 8, 0, 8, 4, 0);
  const std::pair<QCheckBox**, std::pair<const char*, const char*>> boxes[] = {
      {&denyPrinting_, {"denyPrinting", "印刷無効"}},
      {&denyChanging_, {"denyChanging", "修正無効"}},
      {&denyCopying_, {"denyCopying", "内容コピー無効"}},
      {&denyAnnotating_, {"denyAnnotating", "アノテーション無効"}},
      {&denyAssembly_, {"denyAssembly", "ドキュメント・アセンブリ無効"}},
      {&denyFormFilling_, {"denyFormFilling", "フォーム・フィル無効"}},
      {&denyAccessibility_, {"denyAccessibility", "アクセシビリティ無効"}},
  };
  for (const auto& [box, text] : boxes) {
    *box = CheckBox(text.first, text.second);
    // One under the other at the drawn step of 16 pixels.
    (*box)->setFixedHeight(16);
    restrictions->addWidget(*box);
  }

  QGroupBox* encryptionGroup = Group("encryptionGroup", "暗号化", "暗号化強度");
  encryptionChoice_ = new QButtonGroup(encryptionGroup);
  encryptionChoice_->setObjectName("encryptionChoice");
  auto* levels = Tight(new QGridLayout(encryptionGroup), 8, 0, 8, 4, 0);
  // Two columns, so that the third item fits the group as it stands.
  const struct {
    const char* name;
    const char* text;
    int row, column;
  } items[] = {{"rc4With128Bits", "128bits", 0, 0}, {"rc4With40Bits", "40bits", 1, 0}, {"aes256", "AES 256bits", 0, 1}};
  for (int id = 0; id < 3; ++id) {
    auto* radio = new QRadioButton(items[id].text);
    radio->setObjectName(items[id].name);
    encryptionChoice_->addButton(radio, id);
    levels->addWidget(radio, items[id].row, items[id].column);
  }
  levels->setColumnStretch(0, 1);
  levels->setColumnStretch(1, 1);

  auto* column = Tight(new QVBoxLayout(tab), 0, 0, 0, 0, 0);
  column->addWidget(fileGroup);
  column->addLayout(securityRow);
  column->addWidget(passwordGroup);
  column->addWidget(restrictionGroup);
  column->addWidget(encryptionGroup);
  column->addStretch(1);
  return tab;
}

QWidget* MainWindow::BuildLimitsTab() {
  auto* tab = new QWidget;
  tab->setObjectName("limitsTab");

  QGroupBox* expiryGroup = Group("expiryGroup", "閲覧期限", "期限を過ぎると開けなくします");
  useExpiry_ = CheckBox("useExpiry", "閲覧期限を付ける");
  expiryCalendar_ = new QCalendarWidget;
  expiryCalendar_->setObjectName("expiryCalendar");
  expiryCalendar_->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
  expiryCalendar_->setLocale(QLocale(QLocale::Japanese, QLocale::Japan));
  ShowYearBeforeMonth(expiryCalendar_);
  // At the window's first size the calendar is lower than it would like:
  // its rows shrink to fit, so the sixth week (which can hold the 30th and
  // 31st) stays clickable.
  if (auto* days = expiryCalendar_->findChild<QTableView*>()) {
    days->verticalHeader()->setMinimumSectionSize(14);
    days->horizontalHeader()->setMinimumSectionSize(14);
  }
  expiryCalendar_->setMinimumHeight(140);
  auto* calendarFrame = new QFrame;
  calendarFrame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  Tight(new QVBoxLayout(calendarFrame), 1, 1, 1, 1, 0)->addWidget(expiryCalendar_);
  auto* expiry = Tight(new QVBoxLayout(expiryGroup), 2, 2, 2, 2, 4);
  useExpiry_->setContentsMargins(6, 0, 0, 0);
  expiry->addWidget(useExpiry_);
  expiry->addWidget(calendarFrame, 1);

  QGroupBox* urlGroup = Group("urlGroup", "URL制限", "特定のＵＲＬ以外で開けなくなります");
  useAllowedUrl_ = CheckBox("useAllowedUrl", "URL制限をつける");
  allowedUrl_ = Edit("allowedUrl", nullptr);
  // No address is filled in for the user: a made-up one would lock copies
  // to a site nobody reads them on. The placeholder shows the form.
  allowedUrl_->setPlaceholderText("https://www.example.com/docs/");
  auto* url = Tight(new QGridLayout(urlGroup), 8, 2, 14, 4, 4);
  url->addWidget(useAllowedUrl_, 0, 0, 1, 2);
  url->addWidget(new QLabel("URL"), 1, 0);
  url->addWidget(allowedUrl_, 1, 1);
  url->setColumnMinimumWidth(0, 72);
  url->setColumnStretch(1, 1);

  // The output folder stands with the other settings of a lock.
  QGroupBox* outputGroup = Group("outputGroup", "出力フォルダ", "出力先を設定します");
  outputFolder_ = Edit("outputFolder", "出力先を設定します");
  outputFolder_->setReadOnly(true);
  browseOutputFolder_ = new QPushButton("参照");
  browseOutputFolder_->setObjectName("browseOutputFolder");
  auto* output = Tight(new QHBoxLayout(outputGroup), 8, 2, 14, 4, 6);
  output->addWidget(outputFolder_, 1);
  output->addWidget(browseOutputFolder_);

  auto* column = Tight(new QVBoxLayout(tab), 0, 0, 0, 0, 0);
  column->addWidget(expiryGroup, 1);
  column->addWidget(urlGroup);
  column->addWidget(outputGroup);
  return tab;
}

QWidget* MainWindow::BuildAboutTab() {
  auto* tab = new QWidget;
  tab->setObjectName("aboutTab");
  auto* panel = new QFrame;
  panel->setObjectName("aboutPanel");
  panel->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  auto* maker = new QLabel(kMakerName);
  maker->setObjectName("makerName");
  QFont big = font();
  big.setPixelSize(24);
  big.setBold(true);
  big.setItalic(true);
  maker->setFont(big);
  QPalette navy = maker->palette();
  navy.setColor(QPalette::WindowText, QColor(0x00, 0x00, 0x80));
  maker->setPalette(navy);
  auto* version = new QLabel(kVersionText);
  version->setObjectName("version");
  QFont bold = font();
  bold.setBold(true);
  version->setFont(bold);
  auto* lines = Tight(new QVBoxLayout(panel), 10, 8, 10, 8, 6);
  lines->addWidget(maker);
  lines->addWidget(version, 0, Qt::AlignRight);

  // Which settings file this copy reads: beside the program in a portable
  // copy, in the user's configuration folder otherwise.
  auto* settingsFile = new QLabel(FromPath(Format(kSSettingsFileAt, SettingsFileName())));
  settingsFile->setObjectName("settingsFile");
  settingsFile->setWordWrap(true);
  settingsFile->setTextInteractionFlags(Qt::TextSelectableByMouse);

  auto* column = Tight(new QVBoxLayout(tab), 8, 8, 8, 8, 0);
  column->addWidget(settingsFile);
  column->addStretch(1);
  column->addWidget(panel, 0, Qt::AlignRight);
  return tab;
}

QWidget* MainWindow::BuildOutputList() {
  auto* panel = new QWidget;
  panel->setObjectName("outputPanel");
  outputList_ = new FileListBox(panel);
  outputList_->setObjectName("outputList");
  outputList_->SetMask("*.pdf");
  outputList_->setContextMenuPolicy(Qt::CustomContextMenu);
  openOutputFolder_ = FlatButton("openOutputFolder", "出力フォルダを開く", OpenFolderArrowGlyph());
  openOutputFolder_->setMinimumHeight(33);
  auto* column = Tight(new QVBoxLayout(panel), 0, 0, 0, 5, 7);
  column->addWidget(outputList_, 1);
  column->addWidget(openOutputFolder_, 0, Qt::AlignHCenter);
  return panel;
}

QFrame* MainWindow::BuildStatusPanel() {
  auto* panel = new QFrame;
  panel->setObjectName("statusPanel");
  panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  panel->setToolTip("ここからドラッグします");
  status_ = new QLabel;
  status_->setObjectName("status");
  status_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  status_->setMinimumHeight(25);
  // The text is shortened to the label's width, which the layout decides.
  status_->setMinimumWidth(120);
  status_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  status_->installEventFilter(this);
  progress_ = new QProgressBar;
  progress_->setObjectName("progress");
  progress_->setRange(0, 100);
  progress_->setFixedWidth(130);
  progress_->setVisible(false);
  create_ = FlatButton("create", "作成", QIcon(LockPixmap(20)));
  create_->setToolTip("処理を実行");
  create_->setMinimumSize(105, 33);
  cancel_ = FlatButton("cancel", "中止", StopGlyph());
  cancel_->setToolTip("処理を中止します");
  cancel_->setMinimumSize(105, 33);
  cancel_->setVisible(false);
  auto* row = Tight(new QHBoxLayout(panel), 15, 5, 3, 5, 8);
  row->addWidget(status_, 1);
  row->addWidget(progress_);
  row->addWidget(create_);
  row->addWidget(cancel_);
  return panel;
}

void MainWindow::CreateComponents() {
  // The job reads the settings the running step started with.
  lockJob_ = std::make_unique<LockJob>(*this, jobSettings_);
  OnLoadInputFile = [this](const std::string& path) {
    if (lockJob_->LoadInputFile(path)) return Done;
    return lockJob_->FailureFlag() == fCancelled ? Cancelled : Failed;
  };
  OnCreatePress = [this](const std::string& input) {
    const bool ok = lockJob_->CreatePress(input);
    if (lockJob_->LastPressRaised()) return Raised;
    if (ok) return Done;
    return lockJob_->FailureFlag() == fCancelled ? Cancelled : Failed;
  };

  inputDialog_ = new OpenDialog(this);
  inputDialog_->setObjectName("inputDialog");
  inputDialog_->Title = "ファイルの読み込み";

  listMenu_ = new QMenu(this);
  listMenu_->setObjectName("listMenu");
  deleteSelected_ = listMenu_->addAction("選択削除");
  deleteSelected_->setObjectName("deleteSelected");
  deleteAll_ = listMenu_->addAction("全て削除");
  deleteAll_->setObjectName("deleteAll");

  outputFolderDialog_ = new FolderDialog(this);
  outputFolderDialog_->setObjectName("outputFolderDialog");
  outputFolderDialog_->SetTitle(kDefaultFolderDialogTitle);

  fileDrop_ = new FileDrop(this);
  fileDrop_->setObjectName("fileDrop");
  fileDrop_->Loaded();
}

void MainWindow::ConnectHandlers() {
  connect(browseInput_, &QToolButton::clicked, this, [this] { OnBrowseInputClicked(); });
  connect(create_, &QToolButton::clicked, this, [this] { OnCreateClicked(); });
  connect(cancel_, &QToolButton::clicked, this, [this] { OnCancelClicked(); });
  // Each box stores its state in its settings value; toggled, not clicked,
  // so that a box set from the settings file stores its value too.
  const std::pair<QCheckBox*, bool AppSettings::*> boxes[] = {
      {useSecurity_, &AppSettings::UseSecurity},
      {useUserPassword_, &AppSettings::UseUserPassword},
      {denyPrinting_, &AppSettings::DenyPrinting},
      {denyChanging_, &AppSettings::DenyChanging},
      {denyCopying_, &AppSettings::DenyCopying},
      {denyAnnotating_, &AppSettings::DenyAnnotating},
      {denyAssembly_, &AppSettings::DenyAssembly},
      {denyFormFilling_, &AppSettings::DenyFormFilling},
      {denyAccessibility_, &AppSettings::DenyAccessibility},
      {useExpiry_, &AppSettings::LockDateOn},
      {useAllowedUrl_, &AppSettings::LockURLOn},
  };
  for (auto [box, value] : boxes)
    connect(box, &QCheckBox::toggled, this, [this, value = value](bool checked) { settings_.*value = checked; });
  connect(encryptionChoice_, &QButtonGroup::idToggled, this, [this](int id, bool on) {
    if (on) settings_.EncryptionChoice = id;
  });
  // The date also changes from the keyboard; both count as a choice.
  connect(expiryCalendar_, &QCalendarWidget::selectionChanged, this, [this] { OnExpiryDateChanged(); });
  // Each edit stores its text in the system code page.
  const std::pair<QLineEdit*, std::string AppSettings::*> edits[] = {
      {unlockPassword_, &AppSettings::Open},
      {ownerPassword_, &AppSettings::Owner},
      {userPassword_, &AppSettings::User},
      {allowedUrl_, &AppSettings::LockURL},
  };
  for (auto [edit, value] : edits)
    connect(edit, &QLineEdit::textChanged, this,
            [this, value = value](const QString& text) { Guarded([&] { settings_.*value = ToAnsi(text); }); });
  connect(browseOutputFolder_, &QPushButton::clicked, this, [this] { OnBrowseOutputFolderClicked(); });
  connect(openOutputFolder_, &QToolButton::clicked, this, [this] { OnOpenOutputFolderClicked(); });
  connect(outputList_, &QListWidget::itemDoubleClicked, this, [this] { OnOutputListDoubleClicked(); });
  connect(outputList_, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& pos) { listMenu_->popup(outputList_->viewport()->mapToGlobal(pos)); });
  connect(deleteSelected_, &QAction::triggered, this, [this] { OnDeleteSelected(); });
  connect(deleteAll_, &QAction::triggered, this, [this] { OnDeleteAll(); });
  // The drop event returns to the drag source first; the selection runs
  // afterwards. Only a PDF first in the drag is taken, and none while a
  // step runs; the drag source shows any other drop as refused, and the
  // selection stays.
  fileDrop_->OnCanDrop = [this](const QStringList& files) { return !busy_ && IsPdfName(ToPath(files.first())); };
  fileDrop_->OnFileDrop = [this](QObject*, int count, const QStringList& files, int, int) {
    QMetaObject::invokeMethod(
        this, [this, count, files] { OnFilesDropped(count, files); }, Qt::QueuedConnection);
  };
}

// --- start-up and close ---

void MainWindow::ApplyStoredSettings() {
  CreateWorkFolder();
  // What jobs of ended runs left behind; running jobs keep their folders.
  CleanStaleJobFolders();

  settings_ = ReadSettings();
  QPoint start(settings_.Left, settings_.Top);
  QList<QRect> screens;
  for (QScreen* s : QGuiApplication::screens()) screens << s->availableGeometry();
  QPoint placed = ClampToScreens(start, frameGeometry().size().expandedTo(size()), screens);
  move(placed);
  // What the file said stays the fall-back for a platform that never tells
  // where the window is (the close keeps these then).
  settings_.Left = placed.x();
  settings_.Top = placed.y();

  const AppSettings read = settings_;
  unlockPassword_->setText(FromAnsi(read.Open));
  ownerPassword_->setText(FromAnsi(read.Owner));
  userPassword_->setText(FromAnsi(read.User));
  useSecurity_->setChecked(read.UseSecurity);
  useUserPassword_->setChecked(read.UseUserPassword);
  denyPrinting_->setChecked(read.DenyPrinting);
  denyChanging_->setChecked(read.DenyChanging);
  denyCopying_->setChecked(read.DenyCopying);
  denyAnnotating_->setChecked(read.DenyAnnotating);
  denyAssembly_->setChecked(read.DenyAssembly);
  denyFormFilling_->setChecked(read.DenyFormFilling);
  denyAccessibility_->setChecked(read.DenyAccessibility);
  // Below 0 selects none; an unknown value the 40-bit item, as it always did.
  const int index = RadioGroupIndexOf(read.EncryptionChoice);
  if (index < 0) {
    encryptionChoice_->setExclusive(false);
    for (QAbstractButton* b : encryptionChoice_->buttons()) b->setChecked(false);
    encryptionChoice_->setExclusive(true);
  } else {
    encryptionChoice_->button(index)->setChecked(true);
  }
  settings_.EncryptionChoice = index;
  useExpiry_->setChecked(read.LockDateOn);
  useAllowedUrl_->setChecked(read.LockURLOn);
  allowedUrl_->setText(FromAnsi(read.LockURL));
  // Setting a control stores its value through its handler; make sure the
  // stored values are exactly the file's even where a control could not
  // show them.
  settings_.Open = read.Open;
  settings_.Owner = read.Owner;
  settings_.User = read.User;
  settings_.LockURL = read.LockURL;

  currentInput_.clear();
  inputPath_->clear();

  LocalDateTime today = Now();
  limitDate_ = FormatDateTime("yyyy/mm/dd", today);
  settings_.LimitDate = limitDate_;
  {
    QSignalBlocker block(expiryCalendar_);
    expiryCalendar_->setSelectedDate(QDate(today.year, today.month, today.day));
  }

  std::string out = settings_.OutPath;
  if (!IsWritableFolder(out)) out = CreateOutputFolder(DefaultOutputFolder());
  SetOutputFolder(out);

  SetStatusText(QString());
  tabs_->setCurrentWidget(securityTab_);
}

bool MainWindow::PlatformReportsPositions() const {
  // Wayland keeps window positions to the compositor: pos() is always 0,0.
  return !QGuiApplication::platformName().startsWith("wayland");
}

void MainWindow::SaveSettings() {
  bool normal = !(windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
  if (normal && PlatformReportsPositions()) {
    QPoint frame = pos();
    settings_.Top = frame.y();
    settings_.Left = frame.x();
  }
  // The password and address values are the edits' texts: their change
  // handlers keep them current (and a stored password that the code page
  // cannot show in an edit survives as long as nobody edits it).
  // WriteSettings scrambles the passwords.
  WriteSettings(settings_);
}

void MainWindow::closeEvent(QCloseEvent* event) {
  if (terminated_ || !created_) {
    event->accept();
    return;
  }
  if (busy_) {
    event->ignore();
    closeAfterStep_ = true;
    OnCancelClicked();
    return;
  }
  try {
    SaveSettings();
    event->accept();
  } catch (const std::exception& e) {
    event->ignore();
    ShowException(e);
  }
}

// --- file selection ---

void MainWindow::OnBrowseInputClicked() {
  if (busy_) return;
  Guarded([this] {
    inputDialog_->Filter = "pdf file(*.pdf)|*.pdf";
    inputDialog_->DefaultExt = "pdf";
    if (!inputDialog_->Execute()) return;
    SelectInput(inputDialog_->FileName);
  });
}

void MainWindow::OnFilesDropped(int count, const QStringList& files) {
  if (busy_) return;
  Guarded([&] {
    if (count < 1 || files.isEmpty()) return;
    const std::string first = ToPath(files.first());
    if (!IsPdfName(first)) return;
    SelectInput(first);
  });
}

void MainWindow::SelectInput(const std::string& path) {
  currentInput_ = path;
  inputPath_->setText(FromPath(path));
  SetStatusText(FromPath(FileNameOf(path)));
  StartStep(Step::Selection, path);
}

// --- the create press ---

void MainWindow::OnCreateClicked() {
  if (busy_) return;
  Guarded([this] {
    if (!ReadyToLock()) return;
    // The choices this lock is made with are kept now, not only on close: a
    // session that ends any other way must not lose them. A file that cannot
    // be written does not stop the lock; the close reports it.
    try {
      SaveSettings();
    } catch (const std::exception&) {
    }
    ShowStatus(FileNameOf(currentInput_) + kSProcessStart);
    StartStep(Step::Lock, currentInput_);
  });
}

bool MainWindow::ReadyToLock() {
  if (currentInput_.empty()) {
    SetStatusText(FromUtf8(kSNothingSelected));
    return false;
  }
  const std::string name = FileNameOf(currentInput_);
  if (!IsRegularFile(currentInput_)) {
    ShowStatus(name + kSJobFailed);
    ShowMessage(Format(kSInputMissing, currentInput_));
    currentInput_.clear();
    inputPath_->clear();
    return false;
  }
  // A date already past locks a copy whose pages no reader shows.
  if (settings_.LockDateOn && settings_.LimitDate < FormatDateTime("yyyy/mm/dd", Now()) &&
      !Ask(FromUtf8(Format(kSExpiryPassed, settings_.LimitDate))))
    return false;
  // Settings the job would refuse are said before it starts: the input
  // stays selected for a press with the settings put right.
  jobSettings_ = settings_;
  if (std::string refusal = lockJob_->RefusalBeforeLoading(currentInput_); !refusal.empty()) {
    ShowStatus(name + kSJobFailed);
    ShowMessage(refusal);
    return false;
  }
  return true;
}

void MainWindow::OnCancelClicked() {
  if (busy_) lockJob_->RequestCancel();
}

// --- the steps ---

void MainWindow::StartStep(Step step, const std::string& path) {
  step_ = step;
  stepInput_ = path;
  jobSettings_ = settings_;
  {
    std::lock_guard<std::mutex> lock(heldMutex_);
    heldErrors_.clear();
    heldWarnings_.clear();
  }
  // A cancel that came after the last step's last progress point is no
  // request to stop this one.
  lockJob_->ClearCancelRequest();
  busy_ = true;
  ShowRunning(true);
  worker_ = std::thread([this, step, path] {
    StepResult result = Failed;
    const auto& run = step == Step::Selection ? OnLoadInputFile : OnCreatePress;
    try {
      if (run) result = run(path);
    } catch (const std::exception& e) {
      ReportException(e);
      result = Raised;
    }
    QMetaObject::invokeMethod(this, [this, result] { FinishStep(result); }, Qt::QueuedConnection);
  });
}

void MainWindow::FinishStep(StepResult result) {
  if (worker_.joinable()) worker_.join();
  busy_ = false;
  ShowRunning(false);
  std::vector<std::string> errors;
  std::vector<sarvane::pdf::Warning> warnings;
  {
    std::lock_guard<std::mutex> lock(heldMutex_);
    errors.swap(heldErrors_);
    warnings.swap(heldWarnings_);
  }
  // A declined password leaves nothing selected; a lock uses its selection
  // up, whatever it came to, unless it raised (then it stopped where it
  // was, and the input stays for another press).
  const bool dropSelection =
      step_ == Step::Selection ? result == Cancelled : result != Raised;
  if (dropSelection) {
    currentInput_.clear();
    inputPath_->clear();
  }
  for (const std::string& error : errors) ShowMessage(error);
  if (result == Done && !warnings.empty()) {
    PresentMessage(this, QMessageBox::Warning, ExplainRepairs(FileNameOf(stepInput_), warnings));
  }
  emit StepFinished();
  if (closeAfterStep_) {
    closeAfterStep_ = false;
    close();
  }
}

void MainWindow::ShowRunning(bool running) {
  progress_->setValue(0);
  progress_->setVisible(running);
  create_->setVisible(!running);
  cancel_->setVisible(running);
  browseInput_->setEnabled(!running);
}

// --- settings values ---

void MainWindow::OnExpiryDateChanged() {
  limitDate_ = expiryCalendar_->selectedDate().toString(kLimitDateFormat).toStdString();
  settings_.LimitDate = limitDate_;
}

// --- output folder and its files ---

void MainWindow::SetOutputFolder(const std::string& folder) {
  settings_.OutPath = WithTrailingSlash(folder);
  outputFolder_->setText(FromPath(settings_.OutPath));
  outputList_->SetDirectory(settings_.OutPath);
}

void MainWindow::OnBrowseOutputFolderClicked() {
  Guarded([this] {
    if (!outputFolderDialog_->Execute()) return;
    SetOutputFolder(outputFolderDialog_->Directory());
  });
}

void MainWindow::OnOpenOutputFolderClicked() {
  Guarded([this] {
    if (!IsFolder(settings_.OutPath)) return;
    QDesktopServices::openUrl(QUrl::fromLocalFile(FromPath(settings_.OutPath)));
  });
}

void MainWindow::OnOutputListDoubleClicked() {
  Guarded([this] {
    int index = outputList_->currentRow();
    if (outputList_->count() == 0 || index < 0) return;
    QDesktopServices::openUrl(QUrl::fromLocalFile(FromPath(outputList_->ItemPath(index))));
  });
}

void MainWindow::OnDeleteSelected() {
  Guarded([this] {
    int index = outputList_->currentRow();
    if (outputList_->count() == 0 || index < 0) return;
    QFile::remove(FromPath(outputList_->ItemPath(index)));
    outputList_->Update();
  });
}

void MainWindow::OnDeleteAll() {
  Guarded([this] {
    // Exactly the files the user sees go: one that came into the folder
    // after the list was read is left alone.
    QStringList paths;
    for (int i = 0; i < outputList_->count(); ++i) paths << FromPath(outputList_->ItemPath(i));
    if (paths.isEmpty()) return;
    // The output folder may be one that holds the user's own documents: ask
    // first, and move to the Trash rather than delete.
    const QString question = QString("一覧のPDFファイル%1個をごみ箱へ移動しますか？\n\nフォルダ: %2")
                                 .arg(paths.size())
                                 .arg(FromPath(outputList_->Directory()));
    if (!Ask(question)) return;
    QStringList kept;
    for (const QString& path : paths) {
      if (!QFileInfo::exists(path)) continue;
      if (!MoveToTrash(path)) kept << QFileInfo(path).fileName();
    }
    outputList_->Update();
    if (!kept.isEmpty()) ShowMessage(("ごみ箱へ移動できませんでした:\n" + NameList(kept)).toStdString());
  });
}

bool MainWindow::Ask(const QString& question) {
  QMessageBox box(QMessageBox::Question, windowTitle(), question, QMessageBox::Yes | QMessageBox::No, this);
  // A stray Enter or Escape must not say yes.
  box.setDefaultButton(QMessageBox::No);
  box.setEscapeButton(QMessageBox::No);
  const int answer = QuestionPresenter() ? QuestionPresenter()(box) : box.exec();
  return answer == QMessageBox::Yes;
}

void MainWindow::SetQuestionPresenter(std::function<int(QMessageBox&)> presenter) {
  QuestionPresenter() = std::move(presenter);
}

void MainWindow::SetErrorMessagePresenter(std::function<void(const std::string&)> presenter) {
  ErrorPresenter() = std::move(presenter);
}

// --- status line ---

void MainWindow::SetStatusText(const QString& text) {
  statusText_ = text;
  // A long name is shortened in its middle, so that the end of the line
  // (処理完了 or 処理異常) stays in sight; the whole text is the tool tip.
  const int room = status_->contentsRect().width() - 2 * status_->margin() - 4;
  const QString shown = status_->fontMetrics().elidedText(text, Qt::ElideMiddle, std::max(room, 0));
  status_->setText(shown);
  status_->setToolTip(shown == text ? QString() : text);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  // The status line's room changes with the window's width.
  if (watched == status_ && event->type() == QEvent::Resize) SetStatusText(statusText_);
  return QWidget::eventFilter(watched, event);
}

bool MainWindow::IsPdfName(const std::string& path) {
  std::string ext = ExtensionOf(path);
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  return ext == ".pdf";
}

void MainWindow::ShowMessage(const std::string& text) { PresentMessage(this, QMessageBox::Critical, text); }

// --- LockJobHost ---

void MainWindow::ShowStatus(const std::string& text) {
  if (!OnWindowThread()) {
    QMetaObject::invokeMethod(this, [this, text] { ShowStatus(text); }, Qt::QueuedConnection);
    return;
  }
  SetStatusText(FromUtf8(text));
}

void MainWindow::ShowProgress(const std::string&, JobStage stage, int percent) {
  if (!OnWindowThread()) {
    QMetaObject::invokeMethod(this, [this, stage, percent] { ShowProgress({}, stage, percent); }, Qt::QueuedConnection);
    return;
  }
  // A late point of a step that has ended changes nothing.
  if (!busy_) return;
  progress_->setFormat(FromUtf8(StageName(stage)) + " %p%");
  progress_->setValue(percent);
}

void MainWindow::ShowErrorMessage(const std::string& text) {
  if (busy_) {
    std::lock_guard<std::mutex> lock(heldMutex_);
    heldErrors_.push_back(text);
    return;
  }
  ShowMessage(text);
}

void MainWindow::ReportException(const std::exception& e) {
  const FailedStep failed = step_ == Step::Selection ? FailedStep::Reading : FailedStep::Locking;
  ShowErrorMessage(ExplainFailure(failed, FileNameOf(stepInput_), e));
}

void MainWindow::ShowWarning(const sarvane::pdf::Warning& warning) {
  if (busy_) {
    std::lock_guard<std::mutex> lock(heldMutex_);
    heldWarnings_.push_back(warning);
    return;
  }
  PresentMessage(this, QMessageBox::Warning, ExplainRepairs(FileNameOf(currentInput_), {warning}));
}

void MainWindow::ProcessMessages() {}

void MainWindow::RefreshOutputList() {
  if (!OnWindowThread()) {
    QMetaObject::invokeMethod(this, [this] { RefreshOutputList(); }, Qt::QueuedConnection);
    return;
  }
  outputList_->Update();
}

std::optional<std::string> MainWindow::AskPassword(const PasswordRequest& request) {
  auto ask = [this, request]() -> std::optional<std::string> {
    std::optional<QString> typed = PasswordDialog::Ask(request, this);
    if (!typed) return std::nullopt;
    // Handed to the library as the unlock password's edit hands it on.
    return ToAnsi(*typed);
  };
  if (OnWindowThread()) return ask();
  // The job's thread waits here while the window asks; a window that goes
  // meanwhile answers nothing.
  auto pending = std::make_shared<PendingAnswer>();
  {
    std::lock_guard<std::mutex> lock(questionMutex_);
    if (closing_) return std::nullopt;
    pendingAnswer_ = pending;
  }
  QMetaObject::invokeMethod(this, [pending, ask] { pending->Set(ask()); }, Qt::QueuedConnection);
  std::unique_lock<std::mutex> lock(pending->mutex);
  pending->answered.wait(lock, [&] { return pending->done; });
  std::optional<std::string> answer = pending->answer;
  lock.unlock();
  std::lock_guard<std::mutex> forget(questionMutex_);
  if (pendingAnswer_ == pending) pendingAnswer_.reset();
  return answer;
}

}  // namespace sarvane::app

// Sarvane: locks PDF files. One window; a second start brings the running
// copy to the front and ends.
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cstring>
#include <iostream>

#include "app/QtTranslations.h"
#include "app/MainWindow.h"

namespace {

const char kUsage[] =
    "usage: sarvane [--help] [--version] [FILE.pdf]\n"
    "\n"
    "Opens the window that locks PDF files: passwords, RC4 or AES-256 encryption,\n"
    "reader permissions and an optional view limit. A FILE given is selected as a\n"
    "dropped file would be; when the window already runs, that window takes it.\n"
    "\n"
    "options:\n"
    "  --help       show this text\n"
    "  --version    show the version\n"
    "\n"
    "Qt's own options (-platform, -style, ...) are taken as well. The same work\n"
    "from a terminal: sarvane-cli --help.\n";

}  // namespace

int main(int argc, char** argv) {
  // Answered before Qt starts, so that they work without a display.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::cout << kUsage;
      return 0;
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      std::cout << "sarvane " << SARVANE_VERSION << "\n";
      return 0;
    }
  }

  QApplication app(argc, argv);
  QApplication::setApplicationName(sarvane::app::kApplicationTitle);
  QApplication::setApplicationDisplayName(sarvane::app::kApplicationTitle);
  QApplication::setApplicationVersion(SARVANE_VERSION);
  QApplication::setDesktopFileName("sarvane");
  const auto qtTexts = sarvane::app::InstallQtTranslations();

  // "sarvane FILE.pdf" (a file manager's "open with"): the path is made
  // absolute, for a copy already running has another current folder.
  const QStringList args = QApplication::arguments();
  if (args.size() > 1 && !args[1].startsWith('-')) {
    sarvane::app::MainWindow::SetFileToOpen(QFile::encodeName(QFileInfo(args[1]).absoluteFilePath()).toStdString());
  }
  sarvane::app::MainWindow form;
  if (form.Terminated()) return 0;
  form.show();
  return app.exec();
}

/*
 * Runs a modal folder chooser over the owner's window, preselects the remembered folder if it
 * still exists, and on acceptance stores the chosen path, cleaned, as local 8-bit bytes.
 */
#include "app/FolderDialog.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>

namespace sarvane::app {

FolderDialog::FolderDialog(QWidget* owner) : QObject(owner), owner_(owner) {}

bool FolderDialog::Execute() {
  QFileDialog dialog(owner_ ? owner_->window() : nullptr, QString::fromStdString(title_));
  dialog.setObjectName("FolderDialog");
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly, true);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  // decodeName and encodeName convert between the stored local path bytes and QString.
  QString preselect = QFile::decodeName(QByteArray::fromStdString(directory_));
  if (!preselect.isEmpty() && QFileInfo(preselect).isDir()) dialog.setDirectory(preselect);
  if (dialog.exec() != QDialog::Accepted) return false;
  QStringList chosen = dialog.selectedFiles();
  if (!chosen.isEmpty() && !chosen.first().isEmpty())
    directory_ = QFile::encodeName(QDir::cleanPath(chosen.first())).toStdString();
  return true;
}

}  // namespace sarvane::app

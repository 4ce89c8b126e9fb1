#pragma once
// The question for an encrypted input's password: a small modal dialog with
// the reason, one masked field and OK / Cancel.
#include <QDialog>
#include <QString>

#include <optional>

#include "app/LockJobHost.h"

class QLabel;
class QLineEdit;
class QDialogButtonBox;

namespace sarvane::app {

class PasswordDialog : public QDialog {
  Q_OBJECT

 public:
  PasswordDialog(const PasswordRequest& request, QWidget* owner);

  // Shows the dialog and waits: the typed password, or nothing when the
  // person cancelled.
  static std::optional<QString> Ask(const PasswordRequest& request, QWidget* owner);

  // The prompt for a request, as the dialog shows it.
  static QString PromptText(const PasswordRequest& request);

 private:
  QLabel* prompt_ = nullptr;
  QLineEdit* password_ = nullptr;
  QDialogButtonBox* buttons_ = nullptr;
};

}  // namespace sarvane::app

/*
 * Shows a modal password prompt. PromptText picks the message from the request's reason and fills
 * in the file name. The constructor lays out an icon, the prompt and a masked field above OK and
 * Cancel. Ask runs the dialog and returns the field's text only when it is accepted. The object
 * names are what the tests look children up by.
 */
#include "app/PasswordDialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QVBoxLayout>

#include "app/AppResStrings.h"
#include "platform/Exception.h"

namespace sarvane::app {

// Any reason other than Needed or Wrong gets the owner-password prompt.
QString PasswordDialog::PromptText(const PasswordRequest& request) {
  const char* prompt = request.Why == PasswordRequest::Needed  ? kSPasswordNeeded
                       : request.Why == PasswordRequest::Wrong ? kSPasswordWrong
                                                               : kSOwnerPasswordNeeded;
  return QString::fromStdString(Format(prompt, request.FileName));
}

PasswordDialog::PasswordDialog(const PasswordRequest& request, QWidget* owner) : QDialog(owner) {
  setObjectName("passwordDialog");
  setWindowTitle(QString::fromUtf8(kSPasswordTitle));
  setModal(true);

  auto* icon = new QLabel(this);
  // A wrong earlier password shows a warning icon; the first request shows a question icon.
  const bool wrong = request.Why == PasswordRequest::Wrong;
  icon->setPixmap(style()->standardIcon(wrong ? QStyle::SP_MessageBoxWarning : QStyle::SP_MessageBoxQuestion)
                      .pixmap(32, 32));
  icon->setAlignment(Qt::AlignTop);
  prompt_ = new QLabel(PromptText(request), this);
  prompt_->setObjectName("prompt");
  prompt_->setWordWrap(true);
  password_ = new QLineEdit(this);
  password_->setObjectName("password");
  password_->setEchoMode(QLineEdit::Password);
  password_->setMinimumWidth(340);
  buttons_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* text = new QVBoxLayout;
  text->addWidget(prompt_);
  text->addWidget(password_);
  auto* body = new QHBoxLayout;
  body->addWidget(icon);
  body->addLayout(text, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(body);
  layout->addWidget(buttons_);
  // The dialog takes the layout's size hint and cannot be resized; the word-wrapped prompt grows
  // it in height instead.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  password_->setFocus();
}

std::optional<QString> PasswordDialog::Ask(const PasswordRequest& request, QWidget* owner) {
  PasswordDialog dialog(request, owner);
  // Cancel, Escape or closing the window give nullopt; OK with an empty field gives an empty
  // string, not nullopt.
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.password_->text();
}

}  // namespace sarvane::app

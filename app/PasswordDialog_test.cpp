#include "app/PasswordDialog.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "app/AppResStrings.h"
#include "platform/Exception.h"
#include "testing/DialogTestSupport.h"

namespace sarvane::app {
namespace {

using testing::OnDialogShown;

// The dialog says why it asks, masks what is typed and gives back exactly
// that text on OK, nothing on Cancel.
TEST(PasswordDialog, AsksWithTheReasonAndGivesBackWhatWasTyped) {
  struct Case {
    PasswordRequest::Reason why;
    const char* prompt;
    QString typed;  // empty: the dialog is cancelled
  };
  const Case cases[] = {
      {PasswordRequest::Needed, kSPasswordNeeded, "開けゴマ"},
      {PasswordRequest::Wrong, kSPasswordWrong, "second try"},
      {PasswordRequest::OwnerNeeded, kSOwnerPasswordNeeded, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.prompt);
    QString prompt, title, shown;
    OnDialogShown watch("passwordDialog", [&](QDialog* dialog) {
      title = dialog->windowTitle();
      prompt = dialog->findChild<QLabel*>("prompt")->text();
      auto* field = dialog->findChild<QLineEdit*>("password");
      ASSERT_NE(field, nullptr);
      EXPECT_EQ(field->echoMode(), QLineEdit::Password);
      EXPECT_EQ(dialog->focusWidget(), field);
      if (c.typed.isEmpty()) {
        QTest::keyClick(field, Qt::Key_Escape);
        return;
      }
      // Typed as an input method would hand it over.
      field->insert(c.typed);
      shown = field->displayText();
      QTest::keyClick(field, Qt::Key_Return);
    });
    const std::optional<QString> answer = PasswordDialog::Ask({"報告書.pdf", c.why}, nullptr);
    EXPECT_EQ(watch.Shown(), 1);
    EXPECT_EQ(title.toStdString(), kSPasswordTitle);
    EXPECT_EQ(prompt.toStdString(), Format(c.prompt, "報告書.pdf"));
    if (c.typed.isEmpty()) {
      EXPECT_FALSE(answer.has_value());
    } else {
      ASSERT_TRUE(answer.has_value());
      EXPECT_EQ(*answer, c.typed);
      EXPECT_FALSE(shown.contains(c.typed));
    }
  }
}

}  // namespace
}  // namespace sarvane::app

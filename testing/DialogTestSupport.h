#pragma once
// Driving the tool's modal dialogs from a window test. A modal dialog runs
// its own event loop, so the test acts on it from inside that loop: on the
// tool's own dialogs when their show event arrives (OnDialogShown), on
// Qt's file dialogs, which load their folder on a thread of their own, from
// a watch that makes sure a test can never wait forever on one.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QTreeView>
#include <QTimer>

#include <functional>
#include <memory>

namespace sarvane::app::testing {

// Chooses path (absolute) in a file or folder dialog and accepts it, as a
// user typing the path would. Selecting through the dialog's views instead
// races the dialog's own loading of the folder, which runs on a thread.
inline void ChooseInDialog(QFileDialog* dialog, const QString& path) {
  for (auto* view : dialog->findChildren<QAbstractItemView*>()) {
    if (view->selectionModel()) view->selectionModel()->clear();
  }
  auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
  ASSERT_NE(name, nullptr) << "the dialog has no file name field";
  name->setText(path);
  static_cast<QDialog*>(dialog)->accept();
}

// Runs act once on the next file dialog that comes up. The watch ends when
// that dialog finishes (synchronously, so a dialog object shown again later
// is left to the next call). When no dialog came up and finished within
// giveUpMs - act did not close it, or a "file not found" box came up over
// it - the test fails and every modal dialog still up is rejected.
inline void WhenDialogShows(std::function<void(QFileDialog*)> act, int giveUpMs = 10000) {
  struct State {
    QElapsedTimer clock;
    bool acted = false;
    bool failed = false;
  };
  auto state = std::make_shared<State>();
  state->clock.start();
  // Owned by the application too: a watch that gave up may end with no event
  // loop left to carry out its deleteLater.
  auto* timer = new QTimer(qApp);
  timer->setInterval(20);
  auto finish = [timer] {
    timer->stop();
    timer->deleteLater();
  };
  QObject::connect(timer, &QTimer::timeout, [timer, state, act, giveUpMs, finish] {
    QWidget* modal = QApplication::activeModalWidget();
    if (state->clock.elapsed() > giveUpMs) {
      if (!state->failed) {
        state->failed = true;
        ADD_FAILURE() << "the file dialog was not handled within " << giveUpMs << " ms";
      }
      if (auto* dialog = qobject_cast<QDialog*>(modal)) {
        dialog->reject();
      } else {
        finish();
      }
      return;
    }
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    if (state->acted || !dialog || !dialog->isVisible()) return;
    state->acted = true;
    // The timer as context: a dialog object shown again after this watch
    // ended must not reach it.
    QObject::connect(dialog, &QDialog::finished, timer, finish);
    act(dialog);
  });
  timer->start();
}

// Acts on every dialog of the given object name as it is shown, driven by
// the dialog's own show event rather than a timer: act runs once the
// dialog's event loop turns, so it may type into it and accept or reject
// it. The watch lasts as long as the object.
class OnDialogShown : public QObject {
 public:
  OnDialogShown(const char* objectName, std::function<void(QDialog*)> act)
      : name_(objectName), act_(std::move(act)) {
    qApp->installEventFilter(this);
  }
  ~OnDialogShown() override { qApp->removeEventFilter(this); }
  int Shown() const { return shown_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* dialog = qobject_cast<QDialog*>(watched);
    if (event->type() == QEvent::Show && dialog && dialog->objectName() == name_) {
      ++shown_;
      QPointer<QDialog> guarded(dialog);
      QMetaObject::invokeMethod(
          this, [this, guarded] { if (guarded) act_(guarded); }, Qt::QueuedConnection);
    }
    return false;
  }

 private:
  QString name_;
  std::function<void(QDialog*)> act_;
  int shown_ = 0;
};

}  // namespace sarvane::app::testing

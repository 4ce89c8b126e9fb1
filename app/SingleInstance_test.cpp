/*
 * Tests the single-instance guard: one guard per process, its defaults, holding the lock for its
 * unique name while the first copy lives, what a later copy does under each DupInstAction, and how
 * the first copy answers requests on its local socket. A rival copy is imitated by OtherCopyLock,
 * and a QLocalServer on ServerPath(name) plays the first copy so the later copy's request can be
 * read back. Each fixture test resets the terminated flag and sends reported exceptions into
 * reported_. A guard only becomes first or duplicate in Loaded(), after its name and action are
 * set.
 */
#include "app/SingleInstance.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QLocalServer>
#include <QFile>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <memory>
#include <optional>

namespace sarvane::app {
namespace {

// Another copy of the tool, as far as the lock file goes: the lock is taken
// through a descriptor of its own, which conflicts like another process.
class OtherCopyLock {
 public:
  explicit OtherCopyLock(const std::string& uniqueName) {
    // O_CREAT lets the lock be tried even when no guard has made the file yet.
    fd_ = open(SingleInstance::LockPath(uniqueName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    // LOCK_NB keeps the constructor from waiting: locked_ is false at once when another descriptor
    // holds the lock, and also when open failed.
    locked_ = fd_ >= 0 && flock(fd_, LOCK_EX | LOCK_NB) == 0;
  }
  ~OtherCopyLock() {
    // Closing the descriptor drops the flock, so the lock lasts exactly as long as the object.
    if (fd_ >= 0) close(fd_);
  }
  bool Locked() const { return locked_; }

 private:
  int fd_ = -1;
  bool locked_ = false;
};

class SingleInstanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetApplicationTerminated();
    // Reported messages are kept per test instead of being shown.
    SetExceptionReporter([this](const std::string& m) { reported_.push_back(m); });
  }
  void TearDown() override {
    // Cleared so that no later code pushes into a vector that is about to be destroyed.
    SetExceptionReporter(nullptr);
    ResetApplicationTerminated();
  }
  std::vector<std::string> reported_;
};

TEST_F(SingleInstanceTest, OnlyOneComponentPerProcessAndTheCountRecoversAfterTheRefusal) {
  QWidget owner;
  auto first = std::make_unique<SingleInstance>(&owner);
  try {
    // A second guard while the first still lives must throw, even with the same owner.
    SingleInstance second(&owner);
    FAIL() << "a second component was allowed";
  } catch (const DuplicateGuardError& e) {
    EXPECT_STREQ(e.what(), "Only single component allowed");
  }
  // Destroying the first must let a new guard be built; that only works if the refused constructor
  // left the count as it found it.
  first.reset();
  // The refused one must not have left the count raised.
  EXPECT_NO_THROW(SingleInstance again(&owner));
}

TEST_F(SingleInstanceTest, DefaultsOfANewComponent) {
  QWidget owner;
  SingleInstance guard(&owner);
  EXPECT_EQ(guard.DupInstAction(), diActivateFirst);
  EXPECT_EQ(guard.ErrorMessage(), "すでに起動されています");
  // The default name is "Ident" followed by a number from 0 to 9999; stoi throws if the rest is
  // not a number.
  ASSERT_GT(guard.UniqueName().size(), 5u);
  EXPECT_EQ(guard.UniqueName().substr(0, 5), "Ident");
  int number = std::stoi(guard.UniqueName().substr(5));
  EXPECT_GE(number, 0);
  EXPECT_LE(number, 9999);
}

TEST_F(SingleInstanceTest, FirstCopyHoldsTheNameUntilItIsDestroyed) {
  QWidget owner;
  {
    SingleInstance guard(&owner);
    guard.SetUniqueName("HoldTest");
    // The lock is taken here, not in the constructor.
    guard.Loaded();
    EXPECT_TRUE(guard.IsFirstInstance());
    EXPECT_FALSE(guard.IsDuplicate());
    // While the guard lives, a rival descriptor cannot take the lock; once the scope ends, the
    // destructor has released it.
    EXPECT_FALSE(OtherCopyLock("HoldTest").Locked());
  }
  EXPECT_TRUE(OtherCopyLock("HoldTest").Locked());
}

TEST_F(SingleInstanceTest, LaterCopyActsByDupInstAction) {
  struct Case {
    DuplicateAction action;
    bool expectException;
    bool expectTerminate;
    bool expectActivationRequest;
  };
  // For each action: whether Loaded throws AlreadyRunningError, whether the application is marked
  // terminated, and whether "activate\n" reaches the first copy.
  const Case cases[] = {
      {diActivateFirst, false, true, true},
      {diException, true, false, false},
      {diTerminate, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.action));
    ResetApplicationTerminated();
    // A name per action, so the cases share neither lock file nor socket.
    const std::string name = "DupTest" + std::to_string(static_cast<int>(c.action));
    OtherCopyLock other(name);
    ASSERT_TRUE(other.Locked());
    // The other copy's socket, to see what the later copy asks of it.
    QLocalServer server;
    // Removes a socket file left by an earlier run, which would make listen fail.
    QLocalServer::removeServer(QString::fromStdString(SingleInstance::ServerPath(name)));
    ASSERT_TRUE(server.listen(QString::fromStdString(SingleInstance::ServerPath(name))));

    QWidget owner;
    SingleInstance guard(&owner);
    guard.SetUniqueName(name);
    guard.SetDupInstAction(c.action);
    guard.SetErrorMessage("already running");
    int duplicates = 0;
    QObject* sender = nullptr;
    // In every case, the throwing one included, OnDuplicate must run exactly once with the guard
    // as sender.
    guard.OnDuplicate = [&](QObject* s) {
      ++duplicates;
      sender = s;
    };
    std::optional<std::string> thrown;
    try {
      guard.Loaded();
    } catch (const AlreadyRunningError& e) {
      thrown = e.what();
    }
    EXPECT_EQ(duplicates, 1);
    EXPECT_EQ(sender, &guard);
    EXPECT_TRUE(guard.IsDuplicate());
    EXPECT_FALSE(guard.IsFirstInstance());
    EXPECT_EQ(thrown.has_value(), c.expectException);
    if (thrown) {
      EXPECT_EQ(*thrown, "already running");
    }
    EXPECT_EQ(ApplicationTerminated(), c.expectTerminate);

    QByteArray request;
    // Waits up to 2 s only when a request is expected; otherwise it just checks for one without
    // stalling the loop.
    if (server.hasPendingConnections() || server.waitForNewConnection(c.expectActivationRequest ? 2000 : 0)) {
      QLocalSocket* socket = server.nextPendingConnection();
      QElapsedTimer t;
      t.start();
      while (!socket->canReadLine() && t.elapsed() < 2000) socket->waitForReadyRead(100);
      request = socket->readAll();
    }
    EXPECT_EQ(request == "activate\n", c.expectActivationRequest) << request.toStdString();
  }
}

TEST_F(SingleInstanceTest, LaterCopyEndsEvenWhenTheFirstDoesNotAnswer) {
  OtherCopyLock other("SilentTest");
  ASSERT_TRUE(other.Locked());
  // Nothing listens on the socket, so the later copy cannot deliver its request and must still
  // end.
  QLocalServer::removeServer(QString::fromStdString(SingleInstance::ServerPath("SilentTest")));
  QWidget owner;
  SingleInstance guard(&owner);
  guard.SetUniqueName("SilentTest");
  guard.Loaded();
  EXPECT_TRUE(guard.IsDuplicate());
  EXPECT_TRUE(ApplicationTerminated());
}

TEST_F(SingleInstanceTest, FirstCopyComesToTheFrontOnlyForTheActivationRequest) {
  struct Case {
    QByteArray message;
    bool expectActivation;
  };
  // The exact request, another whole line, and 200 bytes with no line end at all.
  const Case cases[] = {
      {"activate\n", true},
      {"hello\n", false},
      {QByteArray(200, 'x'), false},
  };
  QWidget owner;
  // Minimized, so that the final checks show the activation brought it back.
  owner.showMinimized();
  SingleInstance guard(&owner);
  guard.SetUniqueName("FrontTest");
  guard.Loaded();
  ASSERT_TRUE(guard.IsFirstInstance());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message.left(20).toStdString());
    QSignalSpy spy(&guard, &SingleInstance::ActivationRequested);
    QLocalSocket client;
    client.connectToServer(QString::fromStdString(SingleInstance::ServerPath("FrontTest")));
    ASSERT_TRUE(client.waitForConnected(2000));
    client.write(c.message);
    client.flush();
    // A message that must not activate gets 200 ms to do harm; the count must then still be 0.
    if (c.expectActivation)
      EXPECT_TRUE(spy.wait(2000));
    else
      QTest::qWait(200);
    EXPECT_EQ(spy.count(), c.expectActivation ? 1 : 0);
  }
  EXPECT_FALSE(owner.isMinimized());
  EXPECT_TRUE(owner.isVisible());
}

// A later copy started to open a file hands its path over, whatever the
// path holds; the first copy comes to the front and is asked to open it.
TEST_F(SingleInstanceTest, LaterCopyHandsItsFileToTheFirst) {
  QWidget owner;
  owner.showMinimized();
  SingleInstance first(&owner);
  first.SetUniqueName("OpenTest");
  first.Loaded();
  ASSERT_TRUE(first.IsFirstInstance());
  // Paths with a space, non-ASCII characters, a newline and a percent sign, and one 4000-character
  // name.
  for (const QString& path : {QString("/tmp/a b.pdf"), QString("/tmp/報告書.pdf"), QString("/tmp/line\nend%.pdf"),
                              "/" + QString(4000, QChar('n')) + ".pdf"}) {
    SCOPED_TRACE(path.left(40).toStdString());
    QSignalSpy opened(&first, &SingleInstance::OpenRequested);
    QSignalSpy activated(&first, &SingleInstance::ActivationRequested);
    QLocalSocket client;
    client.connectToServer(QString::fromStdString(SingleInstance::ServerPath("OpenTest")));
    ASSERT_TRUE(client.waitForConnected(2000));
    // Percent encoding keeps the newline inside the path from ending the request line early.
    client.write("open " + QFile::encodeName(path).toPercentEncoding() + "\n");
    client.flush();
    ASSERT_TRUE(opened.wait(2000));
    // The path arrives unchanged, and each open request also brings the window forward once.
    EXPECT_EQ(opened.takeFirst().at(0).toString(), path);
    EXPECT_EQ(activated.count(), 1);
  }
  EXPECT_FALSE(owner.isMinimized());
}

TEST(DefaultExceptionReport, GoesToTheReporterWithTheExactMessage) {
  std::vector<std::string> seen;
  // ShowException must hand the reporter the message exactly as given, even non-ASCII text.
  SetExceptionReporter([&](const std::string& m) { seen.push_back(m); });
  ShowException(Exception("ファイルが見つかりません"));
  SetExceptionReporter(nullptr);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], "ファイルが見つかりません");
}

}  // namespace
}  // namespace sarvane::app

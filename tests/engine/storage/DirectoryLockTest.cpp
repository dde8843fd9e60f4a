#include "engine/storage/DirectoryLock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>

#include "support/TempDir.h"

namespace {

using engine::DirectoryLock;
using State = DirectoryLock::State;

// Contract: one holder at a time, across processes and within one; the lock goes with its
// holder, however the holder ends; no lock where the file cannot be made.
class DirectoryLockTest : public testing::Test {
 protected:
  std::filesystem::path File() const { return temp_ / "folder.lock"; }
  testsupport::TempDir temp_;
};

TEST_F(DirectoryLockTest, OneHolderAtATimeAndTheNextOnceItIsGone) {
  auto first = std::make_unique<DirectoryLock>(File());
  EXPECT_EQ(first->GetState(), State::Held);
  DirectoryLock second(File());
  EXPECT_EQ(second.GetState(), State::HeldElsewhere);
  EXPECT_FALSE(second.Why().empty());

  DirectoryLock moved = std::move(*first);  // the lock moves with the object
  first.reset();
  EXPECT_EQ(DirectoryLock(File()).GetState(), State::HeldElsewhere);
  moved = DirectoryLock();
  EXPECT_EQ(DirectoryLock(File()).GetState(), State::Held);
}

TEST_F(DirectoryLockTest, AnotherProcessSeesItHeldUntilTheHolderDies) {
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    DirectoryLock lock(File());
    const char held = lock.IsHeld() ? 1 : 0;
    (void)!::write(ready[1], &held, 1);
    ::pause();  // killed below, without running any destructor
    ::_exit(0);
  }
  char held = 0;
  ASSERT_EQ(::read(ready[0], &held, 1), 1);
  EXPECT_EQ(held, 1);
  EXPECT_EQ(DirectoryLock(File()).GetState(), State::HeldElsewhere);
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  EXPECT_EQ(DirectoryLock(File()).GetState(), State::Held);
  ::close(ready[0]);
  ::close(ready[1]);
}

TEST_F(DirectoryLockTest, NoLockWhereTheFileCannotBeMade) {
  const DirectoryLock lock(temp_ / "missing" / "folder.lock");
  EXPECT_EQ(lock.GetState(), State::Unavailable);
  EXPECT_FALSE(lock.Why().empty());
}

}  // namespace

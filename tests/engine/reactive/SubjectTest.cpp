#include "engine/reactive/Subject.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace engine {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Subscribers named "A", "B", "C"... on one subject, each writing "<name>:<value>" to a shared
// log; a test adds behaviour to a subscriber through `reactions`.
class SubjectFixture : public ::testing::Test {
 protected:
  void Subscribe(const std::string& name) {
    const size_t index = subscriptions_.size();
    subscriptions_.push_back(subject_.Subscribe([this, name, index](const std::string& value) {
      log_.push_back(name + ":" + value);
      if (reactions_.size() > index && reactions_[index]) reactions_[index](value);
    }));
  }
  void SubscribeAbc() {
    for (const char* name : {"A", "B", "C"}) Subscribe(name);
  }
  void React(size_t index, std::function<void(const std::string&)> reaction) {
    if (reactions_.size() <= index) reactions_.resize(index + 1);
    reactions_[index] = std::move(reaction);
  }

  Subject<std::string> subject_;
  std::vector<Subscription> subscriptions_;
  std::vector<std::function<void(const std::string&)>> reactions_;
  std::vector<std::string> log_;
};

TEST_F(SubjectFixture, DeliversInSubscriptionOrder) {
  SubscribeAbc();
  subject_.Emit("x");
  EXPECT_THAT(log_, ElementsAre("A:x", "B:x", "C:x"));
}

TEST_F(SubjectFixture, NestedEmissionIsDeliveredCompletelyBeforeTheOuterGoesOn) {
  SubscribeAbc();
  React(0, [this](const std::string& value) {
    if (value == "X1") subject_.Emit("X2");
  });
  subject_.Emit("X1");
  EXPECT_THAT(log_, ElementsAre("A:X1", "A:X2", "B:X2", "C:X2", "B:X1", "C:X1"));
}

TEST_F(SubjectFixture, NestedEmissionsAcrossTwoSubjectsInterleaveDepthFirst) {
  // A state channel whose first subscriber emits into a second channel, as a state machine does.
  Subject<std::string> inner;
  std::vector<Subscription> innerSubs;
  for (const char* name : {"P", "Q"})
    innerSubs.push_back(inner.Subscribe([this, name = std::string(name)](const std::string& v) {
      log_.push_back(name + ":" + v);
    }));
  SubscribeAbc();
  React(0, [&inner](const std::string& value) { inner.Emit("in-" + value); });
  React(1, [&inner](const std::string& value) {
    if (value == "go") inner.Emit("b-" + value);
  });
  subject_.Emit("go");
  EXPECT_THAT(log_, ElementsAre("A:go", "P:in-go", "Q:in-go", "B:go", "P:b-go", "Q:b-go", "C:go"));
}

// Who disposes whom, and during which emission: whoever is disposed is never called afterwards,
// and everybody else is delivered to as usual.
struct DisposeCase {
  const char* label;
  size_t actor;   // the subscriber that disposes
  size_t target;  // the subscription it disposes
  std::vector<std::string> firstEmission;
  std::vector<std::string> secondEmission;
};
void PrintTo(const DisposeCase& c, std::ostream* out) {
  *out << c.label;
}

class DisposeDuringDelivery : public SubjectFixture,
                              public ::testing::WithParamInterface<DisposeCase> {};

TEST_P(DisposeDuringDelivery, RemovedSubscriberIsNotCalledAgain) {
  const DisposeCase& c = GetParam();
  SubscribeAbc();
  React(c.actor, [this, &c](const std::string&) { subscriptions_[c.target].Dispose(); });
  subject_.Emit("1");
  EXPECT_EQ(log_, c.firstEmission);
  log_.clear();
  subject_.Emit("2");
  EXPECT_EQ(log_, c.secondEmission);
  EXPECT_FALSE(subscriptions_[c.target].IsActive());
  EXPECT_EQ(subject_.SubscriberCount(), 2u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DisposeDuringDelivery,
    ::testing::Values(
        DisposeCase{"FirstDisposesItself", 0, 0, {"A:1", "B:1", "C:1"}, {"B:2", "C:2"}},
        DisposeCase{"MiddleDisposesItself", 1, 1, {"A:1", "B:1", "C:1"}, {"A:2", "C:2"}},
        DisposeCase{"LastDisposesItself", 2, 2, {"A:1", "B:1", "C:1"}, {"A:2", "B:2"}},
        DisposeCase{"FirstDisposesOneNotYetReached", 0, 2, {"A:1", "B:1"}, {"A:2", "B:2"}},
        DisposeCase{"FirstDisposesTheNextOne", 0, 1, {"A:1", "C:1"}, {"A:2", "C:2"}},
        DisposeCase{"LastDisposesOneAlreadyCalled", 2, 0, {"A:1", "B:1", "C:1"}, {"B:2", "C:2"}}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(SubjectFixture, DisposalInsideANestedEmissionKeepsTheOuterDeliveryInStep) {
  // The nested delivery ends while the outer one is still running: compacting the list at that
  // moment would shift the outer delivery's position and skip or repeat a subscriber.
  SubscribeAbc();
  Subscribe("D");
  React(0, [this](const std::string& value) {
    if (value == "outer") subject_.Emit("inner");
  });
  React(1, [this](const std::string& value) {
    if (value == "inner") {
      subscriptions_[0].Dispose();  // already called by the outer delivery
      subscriptions_[2].Dispose();  // not reached by the outer delivery yet
    }
  });
  subject_.Emit("outer");
  EXPECT_THAT(log_, ElementsAre("A:outer", "A:inner", "B:inner", "D:inner", "B:outer", "D:outer"));
  log_.clear();
  subject_.Emit("after");
  EXPECT_THAT(log_, ElementsAre("B:after", "D:after"));
}

TEST_F(SubjectFixture, SubscriberAddedDuringDeliveryHearsLaterEmissionsOnly) {
  SubscribeAbc();
  React(0, [this](const std::string& value) {
    if (value == "1") Subscribe("N");
  });
  subject_.Emit("1");
  EXPECT_THAT(log_, ElementsAre("A:1", "B:1", "C:1"));
  log_.clear();
  subject_.Emit("2");
  EXPECT_THAT(log_, ElementsAre("A:2", "B:2", "C:2", "N:2"));
}

TEST_F(SubjectFixture, SubscriberAddedDuringDeliveryHearsANestedEmissionMadeAfterwards) {
  SubscribeAbc();
  React(0, [this](const std::string& value) {
    if (value != "outer") return;
    Subscribe("N");
    subject_.Emit("inner");
  });
  subject_.Emit("outer");
  EXPECT_THAT(log_, ElementsAre("A:outer", "A:inner", "B:inner", "C:inner", "N:inner", "B:outer",
                                "C:outer"));
}

TEST(Subject, HandlerKeepsItsCapturesWhileItsOwnSubscriptionsGrowTheList) {
  // Enough subscriptions to reallocate the list while the first handler is still running: its
  // captures must stay where they are (AddressSanitizer reports it otherwise).
  Subject<int> subject;
  std::vector<Subscription> subs;
  std::vector<std::string> seen;
  const std::string tag = "a capture long enough to live on the heap, not inline";
  subs.push_back(subject.Subscribe([&, tag](int value) {
    if (value == 0)
      for (int i = 0; i < 64; ++i) subs.push_back(subject.Subscribe([](int) {}));
    seen.push_back(tag);
  }));
  subject.Emit(0);
  ASSERT_THAT(seen, ElementsAre(tag));
  EXPECT_EQ(subject.SubscriberCount(), 65u);
}

TEST(Subject, SubscriptionIsRaiiAndDetachKeepsTheHandler) {
  Subject<int> subject;
  std::vector<int> kept;
  std::vector<int> dropped;
  std::vector<int> detached;
  Subscription keep = subject.Subscribe([&](int v) { kept.push_back(v); });
  {
    Subscription scoped = subject.Subscribe([&](int v) { dropped.push_back(v); });
  }
  {
    Subscription scoped = subject.Subscribe([&](int v) { detached.push_back(v); });
    scoped.Detach();
    EXPECT_FALSE(scoped.IsActive());
  }
  subject.Emit(1);
  EXPECT_THAT(kept, ElementsAre(1));
  EXPECT_THAT(dropped, IsEmpty());
  EXPECT_THAT(detached, ElementsAre(1));
  EXPECT_EQ(subject.SubscriberCount(), 2u);
}

TEST(Subject, MovingASubscriptionTransfersItAndAssigningDisposesTheOldOne) {
  Subject<int> subject;
  std::vector<std::string> log;
  Subscription first = subject.Subscribe([&](int) { log.push_back("first"); });
  Subscription moved = std::move(first);
  EXPECT_FALSE(first.IsActive());  // NOLINT(bugprone-use-after-move): the moved-from is empty
  EXPECT_TRUE(moved.IsActive());
  moved = subject.Subscribe([&](int) { log.push_back("second"); });
  subject.Emit(0);
  EXPECT_THAT(log, ElementsAre("second"));
  first.Dispose();  // an empty subscription disposes nothing
  EXPECT_EQ(subject.SubscriberCount(), 1u);
}

TEST(Subject, SubscriptionMayOutliveItsSubject) {
  Subscription disposedLater;
  Subscription destroyedLater;
  {
    Subject<int> subject;
    disposedLater = subject.Subscribe([](int) {});
    destroyedLater = subject.Subscribe([](int) {});
    EXPECT_TRUE(disposedLater.IsActive());
  }
  EXPECT_FALSE(disposedLater.IsActive());
  disposedLater.Dispose();
  disposedLater.Dispose();
}

TEST(Subject, DestroyingTheSubjectInsideAHandlerStopsTheDelivery) {
  auto subject = std::make_unique<Subject<int>>();
  std::vector<std::string> log;
  std::array<Subscription, 3> subs = {
      subject->Subscribe([&](int) { log.push_back("A"); }),
      subject->Subscribe([&](int) {
        log.push_back("B");
        subject.reset();
      }),
      subject->Subscribe([&](int) { log.push_back("C"); }),
  };
  subject->Emit(0);
  EXPECT_THAT(log, ElementsAre("A", "B"));
  for (Subscription& s : subs) EXPECT_FALSE(s.IsActive());
}

TEST(Subject, FreeingAHandlerThatOwnsASubscriptionUnsubscribesThatToo) {
  // A handler whose captures own another subscription of the same subject: disposing the
  // handler frees the captures, which unsubscribes the other one from inside the removal.
  Subject<int> subject;
  std::vector<std::string> log;
  auto inner =
      std::make_shared<Subscription>(subject.Subscribe([&](int) { log.push_back("inner"); }));
  Subscription outer =
      subject.Subscribe([&log, owned = std::move(inner)](int) { log.push_back("outer"); });
  subject.Emit(0);
  outer.Dispose();
  subject.Emit(1);
  EXPECT_THAT(log, ElementsAre("inner", "outer"));
  EXPECT_EQ(subject.SubscriberCount(), 0u);
}

TEST(Subject, UnitSignalsWithoutAPayload) {
  Subject<Unit> clicked;
  int clicks = 0;
  Subscription s = clicked.Subscribe([&](Unit) { ++clicks; });
  clicked.Emit({});
  clicked.Emit({});
  EXPECT_EQ(clicks, 2);
}

}  // namespace
}  // namespace engine

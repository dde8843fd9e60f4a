/*
 * Checks when subscribers of a reactive value are called, in which order and with what. The tests
 * collect each delivery in a list and compare the whole list, so a missing, repeated or misplaced
 * call fails. Most pass SkipCurrent to leave out the first delivery. Two of them call Set from
 * within a handler, where one round of notifications interrupts another.
 */
#include "engine/reactive/ReactiveProperty.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace engine {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST(ReactiveProperty, NewSubscriberHearsTheCurrentValueAtOnce) {
  ReactiveInt stage(7);
  std::vector<int> heard;
  Subscription s = stage.Subscribe([&](int v) { heard.push_back(v); });
  EXPECT_THAT(heard, ElementsAre(7));
  stage.Set(8);
  EXPECT_THAT(heard, ElementsAre(7, 8));
}

TEST(ReactiveProperty, SkipCurrentHearsChangesOnly) {
  ReactiveInt stageOverride(3);
  std::vector<int> heard;
  Subscription s =
      stageOverride.Subscribe([&](int v) { heard.push_back(v); }, OnSubscribe::SkipCurrent);
  EXPECT_THAT(heard, IsEmpty());
  // Setting the value it already holds is silent; the 5 that follows is the first real change.
  stageOverride.Set(3);
  stageOverride.Set(5);
  EXPECT_THAT(heard, ElementsAre(5));
}

TEST(ReactiveProperty, OnlyAChangeNotifiesAndEverySubscriberInOrder) {
  ReactiveBool sound(true);
  std::vector<std::string> log;
  Subscription a =
      sound.Subscribe([&](bool v) { log.push_back(std::string("A:") + (v ? "on" : "off")); },
                      OnSubscribe::SkipCurrent);
  Subscription b =
      sound.Subscribe([&](bool v) { log.push_back(std::string("B:") + (v ? "on" : "off")); },
                      OnSubscribe::SkipCurrent);
  sound.Set(true);
  EXPECT_THAT(log, IsEmpty());
  sound.Set(false);
  sound.Set(false);
  sound.Set(true);
  EXPECT_THAT(log, ElementsAre("A:off", "B:off", "A:on", "B:on"));
  EXPECT_TRUE(sound.Value());
}

TEST(ReactiveProperty, HandlersReadTheNewValue) {
  ReactiveProperty<std::string> name("old");
  std::string read;
  Subscription s =
      name.Subscribe([&](const std::string&) { read = name.Value(); }, OnSubscribe::SkipCurrent);
  name.Set("new");
  EXPECT_EQ(read, "new");
}

TEST(ReactiveProperty, ASetInsideAHandlerSupersedesTheValueBeingDelivered) {
  // A clamps values above 10; B and C must end up with the clamped value, and never hear the
  // superseded 15 after it.
  ReactiveInt level(0);
  std::vector<std::string> log;
  Subscription a = level.Subscribe(
      [&](int v) {
        log.push_back("A:" + std::to_string(v));
        // The nested Set ends by itself, since A hears 10 next and 10 > 10 is false.
        if (v > 10) level.Set(10);
      },
      OnSubscribe::SkipCurrent);
  Subscription b = level.Subscribe([&](int v) { log.push_back("B:" + std::to_string(v)); },
                                   OnSubscribe::SkipCurrent);
  Subscription c = level.Subscribe([&](int v) { log.push_back("C:" + std::to_string(v)); },
                                   OnSubscribe::SkipCurrent);
  // A hears 15 and sets 10, which goes to A, B and C. The round for 15 is then abandoned, or B and
  // C would hear 15 last and be left with a value the property no longer holds.
  level.Set(15);
  EXPECT_THAT(log, ElementsAre("A:15", "A:10", "B:10", "C:10"));
  EXPECT_EQ(level.Value(), 10);
  log.clear();
  // The next ordinary change must reach all three again, showing that the abandoned round leaves
  // nothing behind.
  level.Set(4);
  EXPECT_THAT(log, ElementsAre("A:4", "B:4", "C:4"));
}

TEST(ReactiveProperty, SubscriberThatSetsOnItsFirstCallIsAlreadySubscribed) {
  // The current value goes to the stored handler after it joined the list, so a handler that
  // reacts by changing the value hears its own change too.
  ReactiveInt value(1);
  std::vector<int> heard;
  Subscription s = value.Subscribe([&](int v) {
    heard.push_back(v);
    // Setting 2 only on hearing 1 keeps the handler from calling itself without end.
    if (v == 1) value.Set(2);
  });
  EXPECT_THAT(heard, ElementsAre(1, 2));
  EXPECT_EQ(value.SubscriberCount(), 1u);
}

TEST(ReactiveProperty, DisposedSubscriberHearsNothing) {
  ReactiveInt value(0);
  std::vector<int> heard;
  Subscription s = value.Subscribe([&](int v) { heard.push_back(v); }, OnSubscribe::SkipCurrent);
  // Disposing takes the handler off the list, so the count drops to 0 even though s is still in
  // scope.
  s.Dispose();
  value.Set(1);
  EXPECT_THAT(heard, IsEmpty());
  EXPECT_EQ(value.SubscriberCount(), 0u);
}

}  // namespace
}  // namespace engine

// Servers on 127.0.0.1 that misbehave (accept and never answer, answer byte by byte, close in the
// middle of the answer, answer 200 with a huge body), against the composed game's remote-settings
// fetch and the reporting package's access report: no frame waits for the network, each request
// ends in a failure the game survives, and nothing the server sent is kept. A well-behaved server
// in the same set-up shows that what is kept would be seen.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/storage/PreferenceStore.h"
#include "engine/storage/SecureStore.h"
#include "game/reporting/Accessor.h"
#include "game/reporting/ReportingHarness.h"
#include "game/support/GameFixture.h"
#include "platform/remote/HttpRemoteSettings.h"
#include "platform/remote/RemoteSettings.h"
#include "support/LoopbackHttpServer.h"
#include "support/TempDir.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using testsupport::LoopbackHttpServer;
using testsupport::ReceivedRequest;
using testsupport::ServerConnection;
using testsupport::ServerHandler;

// Well above any frame of a working loop, even under the sanitizers; a frame that waited on the
// network would take a connect or read time-out (seconds).
constexpr milliseconds kStall{250};

enum class Behaviour { Answers, NeverAnswers, Trickles, ClosesMidResponse, HugeBody };

const char* NameOf(Behaviour behaviour) {
  switch (behaviour) {
    case Behaviour::Answers:
      return "answers";
    case Behaviour::NeverAnswers:
      return "never answers";
    case Behaviour::Trickles:
      return "trickles byte by byte";
    case Behaviour::ClosesMidResponse:
      return "closes mid-response";
    case Behaviour::HugeBody:
      return "huge body";
  }
  return "?";
}

std::string Head(size_t contentLength) {
  return "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
         std::to_string(contentLength) + "\r\nConnection: close\r\n\r\n";
}

// `body` is what a good answer would carry; each misbehaviour sends it (or part of it) badly.
ServerHandler Misbehave(Behaviour behaviour, std::string body) {
  return [behaviour, body](const ReceivedRequest&, ServerConnection& connection) {
    switch (behaviour) {
      case Behaviour::Answers:
        connection.Send(Head(body.size()) + body);
        return;
      case Behaviour::NeverAnswers:
        connection.WaitForStop();
        return;
      case Behaviour::Trickles: {
        // About 7 bytes a second, the head included: slower than any client should wait for.
        const std::string answer = Head(body.size()) + body;
        for (char byte : answer)
          if (!connection.Send(std::string(1, byte)) || !connection.Sleep(milliseconds(150)))
            return;
        return;
      }
      case Behaviour::ClosesMidResponse:
        connection.Send(Head(body.size()) + body.substr(0, body.size() / 2));
        return;
      case Behaviour::HugeBody: {
        // The good body's keys first, then 64 MiB of padding in a string: a client that kept it
        // all would apply the keys.
        const size_t padding = 64u << 20;
        const std::string start = body.substr(0, body.size() - 1) + ",\"pad\":\"";
        if (!connection.Send(Head(start.size() + padding + 2) + start)) return;
        const std::string chunk(64 * 1024, 'x');
        for (size_t sent = 0; sent < padding; sent += chunk.size())
          if (!connection.Send(chunk)) return;
        connection.Send("\"}");
        return;
      }
    }
  };
}

// The longest frame and how many frames ran, of one run.
struct FrameTimes {
  Clock::duration longest{};
  int frames = 0;
  void Add(Clock::duration frame) {
    longest = std::max(longest, frame);
    ++frames;
  }
  double LongestMs() const { return std::chrono::duration<double, std::milli>(longest).count(); }
};

// --- The composed game's remote-settings fetch -------------------------------------------------

constexpr const char* kServerBody = R"({"UserKey":"from-server","InterstitialInterval":666})";

struct FetchOutcome {
  FrameTimes times;
  std::optional<int> response;  // the completion's server response; empty: none came
  size_t requests = 0;
  std::string storedUserKey;
  int32_t storedInterval = 0;
};

// Composes the game on a fresh data directory with the server as its remote-settings address and
// runs frames until the fetch completes or `window` of real time has passed; then the game goes
// (a fetch still out is cancelled) and the save is opened on its own to see what was kept.
FetchOutcome RunGameAgainst(Behaviour behaviour, milliseconds window) {
  LoopbackHttpServer server(Misbehave(behaviour, kServerBody));
  testsupport::TempDir data;
  FetchOutcome outcome;
  {
    testsupport::GameConfig config = testsupport::RealAssetsConfig(data.Path());
    config.remoteSettingsUrl = server.Url("/settings");
    auto game = testsupport::ComposeGame(config);
    if (!game) return outcome;
    game->GetContainer().Resolve<platform::RemoteSettings>().AddCompletionHandler(
        [&outcome](bool, bool, int response) { outcome.response = response; });
    const auto end = Clock::now() + window;
    while (!outcome.response && Clock::now() < end) {
      const auto start = Clock::now();
      game->GetScene().Frame(testsupport::kFrame);
      outcome.times.Add(Clock::now() - start);
      std::this_thread::sleep_for(milliseconds(4));  // game time keeps near real time
    }
    // A few frames after the completion, in which the game acts on it.
    for (int i = 0; i < 10; ++i) {
      const auto start = Clock::now();
      game->GetScene().Frame(testsupport::kFrame);
      outcome.times.Add(Clock::now() - start);
    }
  }
  outcome.requests = server.Requests().size();
  engine::SecureStore save(data.Path());
  outcome.storedUserKey = save.GetString("userKey", "(absent)");
  outcome.storedInterval = save.GetInt("interstitialInterval", -1);
  return outcome;
}

TEST(MisbehavingServer, TheGameKeepsAWellBehavedServersSettings) {
  const FetchOutcome outcome = RunGameAgainst(Behaviour::Answers, milliseconds(5000));
  ASSERT_EQ(outcome.response, std::optional<int>(200));
  EXPECT_EQ(outcome.storedUserKey, "from-server");
  EXPECT_EQ(outcome.storedInterval, 666);
  EXPECT_LT(outcome.times.longest, kStall) << outcome.times.LongestMs() << " ms";
}

TEST(MisbehavingServer, TheGameNeverWaitsForAServerThatHoldsItsAnswer) {
  // The game's own time-outs are seconds long; this is the stretch in which a blocking fetch
  // would have held a frame.
  for (Behaviour behaviour : {Behaviour::NeverAnswers, Behaviour::Trickles}) {
    SCOPED_TRACE(NameOf(behaviour));
    const FetchOutcome outcome = RunGameAgainst(behaviour, milliseconds(800));
    EXPECT_EQ(outcome.requests, 1u);
    EXPECT_FALSE(outcome.response) << "the fetch is still out when the window closes";
    EXPECT_GT(outcome.times.frames, 20);
    EXPECT_LT(outcome.times.longest, kStall) << outcome.times.LongestMs() << " ms";
    EXPECT_NE(outcome.storedUserKey, "from-server");
    EXPECT_NE(outcome.storedInterval, 666);
    std::printf("[ frames   ] game, server %s: %d frames, longest %.1f ms\n", NameOf(behaviour),
                outcome.times.frames, outcome.times.LongestMs());
  }
}

TEST(MisbehavingServer, TheGameDropsABrokenOrOversizedAnswer) {
  for (Behaviour behaviour : {Behaviour::ClosesMidResponse, Behaviour::HugeBody}) {
    SCOPED_TRACE(NameOf(behaviour));
    const FetchOutcome outcome = RunGameAgainst(behaviour, milliseconds(5000));
    EXPECT_EQ(outcome.response, std::optional<int>(0)) << "no answer, as the service reports it";
    EXPECT_LT(outcome.times.longest, kStall) << outcome.times.LongestMs() << " ms";
    EXPECT_NE(outcome.storedUserKey, "from-server");
    EXPECT_NE(outcome.storedInterval, 666);
    std::printf("[ frames   ] game, server %s: %d frames, longest %.1f ms\n", NameOf(behaviour),
                outcome.times.frames, outcome.times.LongestMs());
  }
}

// The service itself, with its own options but short time-outs: a held answer ends as "no
// answer" within them, and nothing is applied.
TEST(MisbehavingServer, TheRemoteSettingsFetchTimesOut) {
  for (Behaviour behaviour : {Behaviour::NeverAnswers, Behaviour::Trickles}) {
    SCOPED_TRACE(NameOf(behaviour));
    LoopbackHttpServer server(Misbehave(behaviour, kServerBody));
    engine::HttpClient http;
    engine::HttpOptions options = platform::HttpRemoteSettings::DefaultOptions();
    options.totalTimeout = milliseconds(behaviour == Behaviour::NeverAnswers ? 800 : 4000);
    options.lowSpeedTime = std::chrono::seconds(1);
    platform::HttpRemoteSettings settings(
        http, server.Url("/settings"),
        {{"UserKey", platform::RemoteValueType::String},
         {"InterstitialInterval", platform::RemoteValueType::Int32}},
        options);
    std::optional<int> response;
    settings.AddCompletionHandler([&](bool, bool, int code) { response = code; });
    settings.Fetch();
    const auto start = Clock::now();
    FrameTimes polls;
    while (!response && Clock::now() - start < std::chrono::seconds(6)) {
      const auto before = Clock::now();
      http.Poll();
      polls.Add(Clock::now() - before);
      std::this_thread::sleep_for(milliseconds(5));
    }
    EXPECT_EQ(response, std::optional<int>(0));
    EXPECT_FALSE(settings.HasKey("UserKey") || settings.HasKey("InterstitialInterval"));
    EXPECT_LT(polls.longest, kStall) << polls.LongestMs() << " ms";
  }
}

// --- The reporting package's access report -----------------------------------------------------

struct ReportOutcome {
  FrameTimes times;
  std::vector<long> attempts;  // the status of each answered attempt, 0: none came
  size_t requests = 0;
  bool storedAccess = false;
};

// One start of the application with the reporting package pointed at the server; frames run
// until the first attempt has been answered or given up, or after `limit` of real time.
ReportOutcome RunReportAgainst(Behaviour behaviour, const engine::HttpOptions& http,
                               milliseconds limit) {
  LoopbackHttpServer server(Misbehave(behaviour, "{}"));
  reportingtest::Device device;
  ReportOutcome outcome;
  {
    reportingtest::LogCapture quiet;
    reportingtest::RunOptions options;
    options.server = "http://127.0.0.1:" + std::to_string(server.Port());
    options.http = http;
    options.onAttemptAnswered = [&outcome](long status) { outcome.attempts.push_back(status); };
    reportingtest::AppRun run(device, options);
    const auto end = Clock::now() + limit;
    while (outcome.attempts.empty() && Clock::now() < end) {
      // The application's frame: network, then the social SDK and the scene.
      const auto start = Clock::now();
      run.http.Poll();
      run.social.Update(reportingtest::kFrame);
      run.scene.Frame(reportingtest::kFrame);
      outcome.times.Add(Clock::now() - start);
      std::this_thread::sleep_for(milliseconds(2));
    }
  }
  outcome.requests = server.Requests().size();
  engine::PreferenceStore prefs(device.dataDir.Path());
  outcome.storedAccess = prefs.HasKey(Tavilo::Accessor::lastAccess);
  return outcome;
}

engine::HttpOptions ShortReportOptions() {
  engine::HttpOptions options = Tavilo::DefaultReportHttpOptions();
  options.connectTimeout = milliseconds(1000);
  options.totalTimeout = milliseconds(1000);
  options.lowSpeedTime = std::chrono::seconds(1);
  return options;
}

TEST(MisbehavingServer, AnAnsweredReportIsKept) {
  const ReportOutcome outcome =
      RunReportAgainst(Behaviour::Answers, ShortReportOptions(), milliseconds(5000));
  ASSERT_EQ(outcome.attempts, std::vector<long>{200});
  EXPECT_TRUE(outcome.storedAccess);
}

TEST(MisbehavingServer, TheReportGivesUpOnEveryMisbehaviourWithoutStallingAFrame) {
  for (Behaviour behaviour : {Behaviour::NeverAnswers, Behaviour::Trickles,
                              Behaviour::ClosesMidResponse, Behaviour::HugeBody}) {
    SCOPED_TRACE(NameOf(behaviour));
    const auto start = Clock::now();
    const ReportOutcome outcome =
        RunReportAgainst(behaviour, ShortReportOptions(), milliseconds(5000));
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    EXPECT_EQ(outcome.requests, 1u);
    ASSERT_EQ(outcome.attempts.size(), 1u) << "the attempt ends within its time-outs";
    EXPECT_EQ(outcome.attempts.front(), 0) << "counted as no answer";
    EXPECT_FALSE(outcome.storedAccess) << "a failed report must not count as today's";
    EXPECT_LT(outcome.times.longest, kStall) << outcome.times.LongestMs() << " ms";
    std::printf(
        "[ frames   ] report, server %s: gave up after %.2f s, %d frames, longest %.1f ms\n",
        NameOf(behaviour), seconds, outcome.times.frames, outcome.times.LongestMs());
  }
}

}  // namespace

// Runs of the reporting package on one simulated device: each AppRun is one start of the
// application (a fresh scene composed by its own container, preference store and HTTP client on
// the same data directory), with stand-ins for the platform services that a test can steer.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/core/Scene.h"
#include "engine/di/Container.h"
#include "engine/net/HttpClient.h"
#include "engine/storage/PreferenceStore.h"
#include "game/reporting/Accessor.h"
#include "game/reporting/EveryDay.h"
#include "game/reporting/Identifier.h"
#include "game/reporting/Referrer.h"
#include "game/reporting/ReportingLog.h"
#include "platform/identity/AdvertisingIdentifier.h"
#include "platform/identity/DesktopLocale.h"
#include "platform/identity/DeviceIdentifier.h"
#include "platform/identity/PackageInfo.h"
#include "platform/identity/UtcClock.h"
#include "platform/social/DesktopSocialSdk.h"
#include "support/TempDir.h"

namespace reportingtest {

inline constexpr float kFrame = 0.1f;  // the longest frame the clock accepts
inline constexpr const char* kDeviceId = "5d41402abc4b2a76b9719d911017c592aa0b";
inline constexpr const char* kPackage = "com.example.popfield";

// Seconds since 1970 of a UTC calendar time.
inline std::chrono::system_clock::time_point Utc(int year, int month, int day, int hour = 12,
                                                 int minute = 0, int second = 0) {
  using namespace std::chrono;
  const sys_days date =
      year_month_day{std::chrono::year(year), std::chrono::month(month), std::chrono::day(day)};
  return date + hours(hour) + minutes(minute) + seconds(second);
}

inline long long EpochSeconds(std::chrono::system_clock::time_point time) {
  return std::chrono::duration_cast<std::chrono::seconds>(time.time_since_epoch()).count();
}

class FixedDevice : public platform::DeviceIdentifier {
 public:
  std::string UniqueIdentifier() const override { return kDeviceId; }
};

// Refuses like a desktop, or answers when the test says so.
class ScriptedAdvertising : public platform::AdvertisingIdentifier {
 public:
  explicit ScriptedAdvertising(bool offered) : offered_(offered) {}
  bool RequestAdvertisingIdentifierAsync(Callback callback) override {
    if (!offered_) return false;
    pending_ = std::move(callback);
    return true;
  }
  bool HasRequest() const { return static_cast<bool>(pending_); }
  void Answer(std::string id, bool tracking) {
    Callback callback = std::move(pending_);
    pending_ = nullptr;
    if (callback) callback(std::move(id), tracking, "");
  }

 private:
  bool offered_;
  Callback pending_;
};

// The desktop social SDK, recording the moments (scene real time) at which it is looked at.
class RecordingSocialSdk : public platform::SocialSdk {
 public:
  RecordingSocialSdk(platform::DesktopSocialSdkConfig config, std::function<double()> now)
      : inner_(std::move(config)), now_(std::move(now)) {}
  void Init(InitCallback onInitComplete) override { inner_.Init(std::move(onInitComplete)); }
  bool IsInitialized() const override {
    looks.push_back(now_());
    return inner_.IsInitialized();
  }
  void FetchDeferredAppLinkData(AppLinkCallback callback) override {
    ++fetches;
    inner_.FetchDeferredAppLinkData(std::move(callback));
  }
  void Update(double seconds) { inner_.Update(seconds); }

  mutable std::vector<double> looks;
  int fetches = 0;

 private:
  platform::DesktopSocialSdk inner_;
  std::function<double()> now_;
};

// What stays between runs: the disk, the clock and the machine.
struct Device {
  testsupport::TempDir dataDir;
  platform::SettableUtcClock clock{Utc(2024, 3, 5)};
  FixedDevice device;
  platform::DesktopLocale locale{[](const char* name) -> std::optional<std::string> {
    if (std::string(name) == "LANG") return "en_GB.UTF-8";
    return std::nullopt;
  }};
  platform::ConfiguredPackageInfo package{kPackage};
};

struct RunOptions {
  std::string server;               // reportingServer; "" for none
  bool advertisingOffered = false;  // false: refused at once, as on a desktop
  platform::DesktopSocialSdkConfig social{0, ""};
  bool initSocial = true;  // the service hub's Init
  engine::HttpOptions http = Tavilo::DefaultReportHttpOptions();
  std::function<void(engine::PreferenceStore&)> beforeStart;
  std::function<void(long status)> onAttemptAnswered;  // stored values of earlier runs
  bool makeRoot = true;  // false: the test makes the package's root itself (MakeRoot)
};

class AppRun {
 public:
  AppRun(Device& device, RunOptions options)
      : prefs(device.dataDir.Path()),
        advertising(options.advertisingOffered),
        social(options.social, [this] { return scene.Time().unscaledTime; }) {
    if (options.beforeStart) options.beforeStart(prefs);
    if (options.initSocial) social.Init({});
    Tavilo::ReportingConfig config;
    config.reportingServer = options.server;
    config.http = options.http;
    config.onAttemptAnswered = options.onAttemptAnswered;
    context = std::make_unique<Tavilo::ReportingContext>(
        Tavilo::ReportingContext{{prefs, http, device.device, advertising, device.package,
                                  device.locale, device.clock, social},
                                 config});
    // The composition: the context is bound, and every component is injected from now on.
    container.BindInstance(*context);
    scene.SetInjector(container.MakeInjector());
    if (options.makeRoot) MakeRoot();
  }
  ~AppRun() { Tavilo::EveryDay::ResetInstance(); }

  // The package's root on first use, as the application makes it.
  Tavilo::EveryDay& MakeRoot() {
    root = &Tavilo::EveryDay::Instance(scene);
    return *root;
  }

  // One frame of the application: network, social SDK, scene. While a request is out no time
  // passes, so that the test's real-time waits stay exact however long the loopback takes.
  void Step() {
    // A frame that began with a request out lasts no time either, even when the answer comes
    // in it: the retry wait then counts from the answer.
    const bool waiting = http.PendingCount() > 0;
    if (waiting) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    http.Poll();
    const float dt = waiting ? 0.0f : kFrame;
    social.Update(dt);
    const bool wasPending = http.PendingCount() > 0;
    scene.Frame(dt);
    if (!wasPending && http.PendingCount() > 0) postTimes.push_back(scene.Time().unscaledTime);
  }

  // Steps until `done` holds; false after `wallLimit` of real time.
  bool StepUntil(const std::function<bool()>& done,
                 std::chrono::milliseconds wallLimit = std::chrono::seconds(5)) {
    const auto end = std::chrono::steady_clock::now() + wallLimit;
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      Step();
    }
    return true;
  }

  // Steps through `seconds` of scene real time (plus whatever requests take).
  void StepFor(double seconds) {
    const double end = scene.Time().unscaledTime + seconds - 1e-6;
    StepUntil([&] { return scene.Time().unscaledTime >= end; });
  }

  Tavilo::Identifier& Ids() { return *root->identifier.Get(); }
  Tavilo::Referrer& Refer() { return *root->referrer.Get(); }

  // Declared before the scene: the package's components use them until the scene is gone.
  engine::PreferenceStore prefs;
  engine::HttpClient http;
  ScriptedAdvertising advertising;
  RecordingSocialSdk social;
  std::vector<double> postTimes;  // scene real time at which each post left
  std::unique_ptr<Tavilo::ReportingContext> context;
  engine::Container container;
  engine::Scene scene;
  Tavilo::EveryDay* root = nullptr;
};

// Captures the package's log lines for one test.
class LogCapture {
 public:
  LogCapture() {
    Tavilo::SetLogSink([this](Tavilo::LogLevel level, std::string_view message) {
      (level == Tavilo::LogLevel::Error ? errors : debug).emplace_back(message);
    });
  }
  ~LogCapture() { Tavilo::SetLogSink({}); }

  std::vector<std::string> debug;
  std::vector<std::string> errors;
};

// A decoded form body, in order.
using Form = std::vector<std::pair<std::string, std::string>>;

inline std::string PercentDecode(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      out += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
      i += 2;
    } else if (text[i] == '+') {
      out += ' ';
    } else {
      out += text[i];
    }
  }
  return out;
}

inline Form ParseForm(std::string_view body) {
  Form form;
  while (!body.empty()) {
    const std::size_t amp = body.find('&');
    const std::string_view pair = body.substr(0, amp);
    const std::size_t eq = pair.find('=');
    form.emplace_back(PercentDecode(pair.substr(0, eq)),
                      eq == std::string_view::npos ? "" : PercentDecode(pair.substr(eq + 1)));
    if (amp == std::string_view::npos) break;
    body.remove_prefix(amp + 1);
  }
  return form;
}

inline std::vector<std::string> Names(const Form& form) {
  std::vector<std::string> names;
  for (const auto& [name, value] : form) names.push_back(name);
  return names;
}

inline std::optional<std::string> Value(const Form& form, std::string_view name) {
  for (const auto& [key, value] : form)
    if (key == name) return value;
  return std::nullopt;
}

}  // namespace reportingtest

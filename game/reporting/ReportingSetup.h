// What the reporting package is given by the application: its settings and the services it
// uses, as one ReportingContext that the application binds in the container composing the scene.
// The package's components take it by injection, like every other component; it holds nothing
// of the game's own services, so the package stays apart from the game.
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "engine/net/HttpClient.h"

namespace engine {
class PreferenceStore;
}
namespace platform {
class AdvertisingIdentifier;
class DeviceIdentifier;
class LocaleService;
class PackageInfo;
class SocialSdk;
class UtcClock;
}  // namespace platform

namespace Tavilo {

// Time-outs of the access report: a hung server is given up and the attempt counts as failed.
// The answer's body is never read, so little of it is accepted.
inline engine::HttpOptions DefaultReportHttpOptions() {
  engine::HttpOptions options;
  options.connectTimeout = std::chrono::seconds(10);
  options.totalTimeout = std::chrono::seconds(20);
  options.lowSpeedBytesPerSecond = 16;
  options.lowSpeedTime = std::chrono::seconds(10);
  options.maxBodyBytes = 256 * 1024;
  return options;
}

struct ReportingConfig {
  // Scheme, host and port of the publisher's reporting server ("https://report.example.com");
  // the path is fixed. Empty: no report is sent. https, or http to this machine only.
  std::string reportingServer;
  engine::HttpOptions http = DefaultReportHttpOptions();
  // Hears the outcome of every attempt (the trace's "report" events): the HTTP status, 0 when no
  // answer came. Runs on the main thread; may be empty.
  std::function<void(long status)> onAttemptAnswered;
};

// Every service must outlive the scene the package lives in. HttpClient::Poll() and the social
// SDK's update must be driven by the frame loop.
struct ReportingServices {
  engine::PreferenceStore& prefs;  // the plain store, not the game's
  engine::HttpClient& http;
  platform::DeviceIdentifier& device;
  platform::AdvertisingIdentifier& advertising;
  platform::PackageInfo& package;
  platform::LocaleService& locale;
  platform::UtcClock& utc;
  platform::SocialSdk& social;
};

// Bound as an instance; it and everything it refers to must outlive the scene.
struct ReportingContext {
  ReportingServices services;
  ReportingConfig config;
};

}  // namespace Tavilo

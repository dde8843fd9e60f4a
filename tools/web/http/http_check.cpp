// The browser build's HTTP client against the loopback page server, in headless Chromium: each
// case starts its request at once, the frame loop polls the clients until every case has its
// answer (or 20 s pass), and each case prints "http: <name> ok|FAIL <detail>"; the last line is
// "http: done <n> failed", which the page posts back to the server (run.sh).
#include <emscripten.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/net/HttpClient.h"

namespace {

// clang-format off
EM_JS(char*, PageOrigin, (), {
  const text = location.origin;
  const size = lengthBytesUTF8(text) + 1;
  const out = _malloc(size);
  stringToUTF8(text, out, size);
  return out;
});
// clang-format on

struct Case {
  std::string name;
  std::function<bool(const engine::HttpResponse&, std::string&)> judge;
  bool answered = false;
  bool expectAnswer = true;
  engine::HttpResponse response;
};

struct Check {
  engine::HttpClient first;
  engine::HttpClient second;
  std::vector<std::unique_ptr<Case>> cases;
  std::string origin;
  int frames = 0;
};

Check* check = nullptr;

std::string Describe(const engine::HttpResponse& r) {
  return r.transportOk ? "status " + std::to_string(r.status) + ", " +
                             std::to_string(r.body.size()) + " bytes"
                       : "failed: " + r.error;
}

Case& Add(std::string name, std::function<bool(const engine::HttpResponse&, std::string&)> judge) {
  check->cases.push_back(std::make_unique<Case>());
  Case& c = *check->cases.back();
  c.name = std::move(name);
  c.judge = std::move(judge);
  return c;
}

engine::HttpCallback Answer(Case& c) {
  return [&c](const engine::HttpResponse& response) {
    c.answered = true;
    c.response = response;
  };
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

void StartCases() {
  const std::string base = check->origin;
  Case& ok = Add("get", [](const engine::HttpResponse& r, std::string&) {
    return r.transportOk && r.status == 200 && r.body == "hello from the page server\n";
  });
  check->first.Get(base + "/hello.txt", Answer(ok));

  Case& missing = Add("status", [](const engine::HttpResponse& r, std::string&) {
    return r.transportOk && r.status == 404;
  });
  check->first.Get(base + "/missing.txt", Answer(missing));

  engine::HttpOptions small;
  small.maxBodyBytes = 1000;
  Case& big = Add("too-large", [](const engine::HttpResponse& r, std::string&) {
    return !r.transportOk && Contains(r.error, "larger than 1000 bytes") && r.body.empty();
  });
  check->first.Get(base + "/big.bin", Answer(big), small);

  // The server answers a folder without its trailing slash with a redirect.
  Case& redirect = Add("no-redirect", [](const engine::HttpResponse& r, std::string&) {
    return !r.transportOk && Contains(r.error, "redirect");
  });
  check->first.Get(base + "/folder", Answer(redirect));

  Case& refused = Add("plain-http-elsewhere", [](const engine::HttpResponse& r, std::string&) {
    return !r.transportOk && Contains(r.error, "plain http is only allowed");
  });
  check->first.Get("http://example.invalid/x", Answer(refused));

  // The server takes POSTs on /result only: a 404 here proves the form arrived as a POST.
  Case& post = Add("post", [](const engine::HttpResponse& r, std::string&) {
    return r.transportOk && r.status == 404;
  });
  check->first.PostForm(base + "/form", {{"a b", "c&d"}}, Answer(post));

  Case& cancelled = Add("cancel", [](const engine::HttpResponse&, std::string& why) {
    why = "the callback of a cancelled request ran";
    return false;
  });
  cancelled.expectAnswer = false;
  const engine::HttpRequestId id = check->first.Get(base + "/hello.txt", Answer(cancelled));
  if (!check->first.Cancel(id)) cancelled.answered = true;

  // A second client polls only its own answers.
  Case& other = Add("second-client", [](const engine::HttpResponse& r, std::string&) {
    return r.transportOk && r.status == 200 && r.body.size() == 5000;
  });
  check->second.Get(base + "/big.bin", Answer(other));
}

int Report() {
  int failed = 0;
  for (const auto& c : check->cases) {
    std::string why;
    bool passed = false;
    if (!c->expectAnswer) {
      passed = !c->answered;
      if (!passed) c->judge(c->response, why);
    } else if (!c->answered) {
      why = "no answer within 20 s";
    } else {
      passed = c->judge(c->response, why);
      if (why.empty()) why = Describe(c->response);
    }
    if (!passed) ++failed;
    std::printf("http: %s %s %s\n", c->name.c_str(), passed ? "ok" : "FAIL", why.c_str());
  }
  std::printf("http: done %d failed\n", failed);
  return failed;
}

void Frame() {
  check->first.Poll();
  check->second.Poll();
  ++check->frames;
  bool waiting = false;
  for (const auto& c : check->cases) waiting = waiting || (c->expectAnswer && !c->answered);
  // Give a cancelled request time to (wrongly) answer before judging.
  if ((waiting || check->frames < 60) && check->frames < 20 * 60) return;
  emscripten_cancel_main_loop();
  Report();
}

}  // namespace

int main() {
  check = new Check();
  char* origin = PageOrigin();
  check->origin = origin;
  std::free(origin);
  StartCases();
  emscripten_set_main_loop(Frame, 0, false);
  return 0;
}

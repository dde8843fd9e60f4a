/*
 * Checks which addresses may be opened in a browser and how the opener program is started.
 * CheckBrowserUrl gives a verdict with a reason, and both the recording double and
 * XdgBrowserOpener turn down a file address. The XdgBrowserOpener tests run a small script as a
 * real child process; it writes its arguments to a file, which the test reads once the child has
 * ended.
 */
#include "platform/browser/BrowserOpener.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "../../support/TempDir.h"
#include "platform/browser/XdgBrowserOpener.h"

namespace platform {
namespace {

TEST(BrowserUrlTest, OnlyHttpAndHttpsAddressesWithAHostAreOpened) {
  // The scheme may be in capitals, and user names, ports, queries and fragments are accepted.
  for (const char* good : {"http://example.com", "https://example.com/path?q=1#top",
                           "HTTPS://Example.COM", "https://user@example.com:8443/x",
                           "https://store.example.com/android/com.popfield.kitedrift"}) {
    EXPECT_TRUE(CheckBrowserUrl(good).allowed) << good;
  }
  // This comes to 3020 characters, and its length is the one thing wrong with it.
  const std::string tooLong = "https://example.com/" + std::string(3000, 'a');
  // Besides other schemes, the list has texts starting with a dash, which a program could take for
  // an option, hosts that are empty even beside a user name or port, spaces and control
  // characters, and a scheme that merely begins with "https".
  for (const std::string& bad :
       {std::string(""), std::string("file:///etc/passwd"), std::string("javascript:alert(1)"),
        std::string("ftp://example.com"), std::string("example.com"), std::string("--help"),
        std::string("-https://example.com"), std::string("https://"), std::string("http:///path"),
        std::string("https://user@/x"), std::string("https://:80/x"),
        std::string("https://exa mple.com"), std::string("https://example.com/\n--new"),
        std::string("https://example.com/\x7f"), std::string("httpsx://example.com"), tooLong}) {
    const UrlVerdict verdict = CheckBrowserUrl(bad);
    EXPECT_FALSE(verdict.allowed) << bad;
    EXPECT_FALSE(verdict.reason.empty()) << bad;
  }
}

TEST(BrowserOpenerTest, TheRecordingDoubleKeepsWhatItWasAsked) {
  RecordingBrowserOpener opener;
  EXPECT_TRUE(opener.Open("https://example.com/a"));
  EXPECT_FALSE(opener.Open("file:///etc/passwd"));
  EXPECT_EQ(opener.opened, (std::vector<std::string>{"https://example.com/a"}));
  EXPECT_EQ(opener.refused, (std::vector<std::string>{"file:///etc/passwd"}));
}

// A stand-in for the desktop's opener program that writes its arguments, one per line, beside
// itself.
class XdgOpenerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    program_ = dir_ / "opener";
    // The script prints the argument count first, then one argument per line, into its own path
    // plus ".out". The stream is closed by the end of this statement, so the script is complete
    // before it runs; it still needs the execute bit set next.
    std::ofstream(program_) << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > \"$0.out\"\n";
    ::chmod(program_.c_str(), 0755);
  }
  // Waits for the child to end; a hung child fails the test rather than the run.
  void WaitForChildren(XdgBrowserOpener& opener) {
    // CollectFinished returns 0 once no child is left running. A thousand waits of 10 ms limit
    // this to about ten seconds.
    for (int i = 0; i < 1000 && opener.CollectFinished() > 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(opener.CollectFinished(), 0u);
  }
  std::vector<std::string> Arguments() {
    std::ifstream in(dir_ / "opener.out");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  testsupport::TempDir dir_;
  std::filesystem::path program_;
};

TEST_F(XdgOpenerTest, TheAddressIsOneArgumentThatNoShellInterprets) {
  XdgBrowserOpener opener(program_.string());
  // The address passes the check but is full of shell syntax. A shell would split it and could
  // create a file named pwned; handed over directly, it arrives as one argument, hence the count
  // "1" followed by the unchanged text.
  const std::string url = "https://example.com/a;touch${IFS}pwned&b=$(id)|`id`";
  ASSERT_TRUE(opener.Open(url)) << opener.LastError();
  WaitForChildren(opener);
  EXPECT_EQ(Arguments(), (std::vector<std::string>{"1", url}));
  EXPECT_FALSE(std::filesystem::exists("pwned"));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "pwned"));
}

TEST_F(XdgOpenerTest, ARefusedAddressStartsNothing) {
  XdgBrowserOpener opener(program_.string());
  EXPECT_FALSE(opener.Open("file:///etc/passwd"));
  EXPECT_NE(opener.LastError().find("http"), std::string::npos);
  EXPECT_EQ(opener.CollectFinished(), 0u);
  // The script would have created this file had it run.
  EXPECT_FALSE(std::filesystem::exists(dir_ / "opener.out"));
}

TEST_F(XdgOpenerTest, AMissingProgramIsAFailureNotACrash) {
  XdgBrowserOpener opener((dir_ / "no-such-opener").string());
  // The failure to start is known when Open returns, so there is no child to wait for, and the
  // error names the program.
  EXPECT_FALSE(opener.Open("https://example.com"));
  EXPECT_NE(opener.LastError().find("no-such-opener"), std::string::npos);
}

}  // namespace
}  // namespace platform

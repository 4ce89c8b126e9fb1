// The view limit in a real viewer: Firefox's built-in PDF viewer, headless,
// opens copies served from 127.0.0.1 whose limit allows or blocks viewing,
// and the first page is judged from a screenshot (firefox_view_check.py
// beside this file drives the browser and measures the pixels).
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>

#include "tests/InteropSupport.h"

namespace sarvane::interop {
namespace {

bool Have(const char* program) { return RunCommand(std::string("command -v ") + program).status == 0; }

struct Verdict {
  int Alerts = -1, ClickAlerts = -1;
  double Covered = -1, Text = -1, Tinted = -1, White = -1;
  bool Settled = false;
};

// Alerts: none while a copy opens, since an alert then would hold back the
// drawing of the cover; a click on a blocked copy's cover tells why.
TEST(FirefoxView, AllowedCopiesShowThePageAndBlockedOnesCoverItAndTellWhyOnAClick) {
  if (!Have("firefox-esr") || !Have("python3")) GTEST_SKIP() << "firefox-esr or python3 missing (scripts/install-deps)";
  const std::string harness = std::string(SARVANE_TEST_SOURCE_DIR) + "/tests/firefox_view_check.py";
  const auto run = RunCommand("timeout 600 python3 " + Quote(harness) + " " + Quote(CliPath()) + " " +
                              Quote(FixturePath("lock_three_pages.pdf")));
  ASSERT_EQ(run.status, 0) << run.out;

  std::map<std::string, Verdict> verdicts;
  const std::regex line(
      R"re(\{"case": "(\w+)", "alerts": \[([^\]]*)\], "covered": ([0-9.]+), "text": ([0-9.]+), "tinted": ([0-9.]+), "white": ([0-9.]+), "settled": (true|false), "click_alerts": \[([^\]]*)\]\})re");
  for (std::sregex_iterator it(run.out.begin(), run.out.end(), line), end; it != end; ++it) {
    const std::smatch& m = *it;
    Verdict& v = verdicts[m[1]];
    auto count = [](const std::string& alerts) {
      return alerts.empty() ? 0 : 1 + static_cast<int>(std::count(alerts.begin(), alerts.end(), ','));
    };
    v.Alerts = count(m[2]);
    v.ClickAlerts = count(m[8]);
    v.Covered = std::stod(m[3]);
    v.Text = std::stod(m[4]);
    v.Tinted = std::stod(m[5]);
    v.White = std::stod(m[6]);
    v.Settled = m[7] == "true";
  }
  ASSERT_EQ(verdicts.size(), 4u) << run.out;
  for (const char* allowed : {"allowed", "allowed_until"}) {
    const Verdict& v = verdicts[allowed];
    SCOPED_TRACE(allowed);
    EXPECT_TRUE(v.Settled) << run.out;
    EXPECT_EQ(v.Alerts, 0);
    // The bare page: its text shows, nothing of the overlay, no field tint.
    EXPECT_LT(v.Covered, 0.02) << run.out;
    EXPECT_GT(v.Text, 0.003) << run.out;
    EXPECT_LT(v.Tinted, 0.02) << run.out;
    EXPECT_GT(v.White, 0.5) << run.out;
  }
  for (const char* blocked : {"foreign", "expired"}) {
    const Verdict& v = verdicts[blocked];
    SCOPED_TRACE(blocked);
    EXPECT_TRUE(v.Settled) << run.out;
    EXPECT_EQ(v.Alerts, 0) << run.out;
    EXPECT_GT(v.Covered, 0.9) << run.out;
    EXPECT_EQ(v.ClickAlerts, 1) << run.out;
  }
}

}  // namespace
}  // namespace sarvane::interop

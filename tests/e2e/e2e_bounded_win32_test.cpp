// Hostile replies of the simulated client: each request ends by its deadline or its size bound
// with the failure answer, the button comes back, nothing follows a redirect, and the next
// click against a sound reply works.
#include "e2e/e2e_support_win32.h"
#include "web/web_request.h"

namespace tarnwick {
namespace {

constexpr ULONGLONG kDeadlineMs = kDefaultTimeoutSeconds * 1000ull;
// Starting, drawing and the emulated 32-bit TLS take their share beyond the deadline.
constexpr ULONGLONG kSlackMs = 5000;

struct SecondPort {
  bool Reached() const {
    return ReadWholeFile(WindowsPathFromEnvironment(L"TARNWICK_SIM_DIR") + L"\\second-port.log")
        .has_value();
  }
};

TEST_F(EndToEnd, HostileRepliesEndInTimeAndTheNextClickWorks) {
  struct Case {
    const char* scenario;
    ULONGLONG withinMs;
  } const cases[] = {
      {"lobby-hostile=drip-body", kDeadlineMs + kSlackMs},
      {"lobby-hostile=drip-head", kDeadlineMs + kSlackMs},
      {"tls-drip=1", kDeadlineMs + kSlackMs},
      // The size bound ends these long before the deadline.
      {"lobby-hostile=endless", kDeadlineMs},
      {"lobby-hostile=oversized", kDeadlineMs},
      {"redirect=308", kDeadlineMs},
  };
  ASSERT_NO_FATAL_FAILURE(StartAndWaitForProfile());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scenario);
    ASSERT_TRUE(sim_.Control(c.scenario));
    app_.SetText(kStatus, L"无");
    const ULONGLONG start = GetTickCount64();
    app_.Click(kPracticeButton);
    EXPECT_TRUE(WaitFor([&] { return app_.Text(kStatus) != L"无"; }, c.withinMs))
        << "no answer within " << c.withinMs << " ms";
    const ULONGLONG tookMs = GetTickCount64() - start;
    std::printf("%s: answered in %llu ms\n", c.scenario, tookMs);
    EXPECT_EQ(app_.Text(kStatus), L"false");
    EXPECT_TRUE(
        WaitFor([&] { return IsWindowEnabled(app_.Control(kPracticeButton)) != FALSE; }, 2000));

    // The profile fetch of that click may still be out on a dripping handshake: the sound
    // click waits behind it no longer than its deadline.
    ASSERT_TRUE(sim_.Control("reset"));
    app_.SetText(kStatus, L"无");
    app_.Click(kPracticeButton);
    EXPECT_TRUE(WaitFor([&] { return app_.Text(kStatus) == L"true"; }, kDeadlineMs + c.withinMs))
        << Utf8FromWide(app_.Text(kStatus));
    EXPECT_TRUE(
        WaitFor([&] { return IsWindowEnabled(app_.Control(kPracticeButton)) != FALSE; }, 2000));
  }
  // A redirected profile fails like any other: the start texts come back.
  ASSERT_TRUE(sim_.Control("redirect=302"));
  app_.Click(kInit);
  EXPECT_TRUE(WaitFor([&] { return app_.Text(kName) == L"未知"; }, kDeadlineMs))
      << Utf8FromWide(app_.Text(kName));
  EXPECT_EQ(app_.Text(kLevel), L"0000");
  // Nothing, the password least of all, reached the port the redirects named.
  EXPECT_FALSE(SecondPort().Reached());
  EXPECT_TRUE(app_.NoMessageWithin(300));
  EXPECT_EQ(app_.Close(), 0u);
}

}  // namespace
}  // namespace tarnwick

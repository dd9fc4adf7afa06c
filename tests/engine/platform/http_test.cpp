/*
 * Checks which requests the blocking fetch refuses, by URL scheme and by deadline, and what host
 * name is left for logs, with no server needed.
 */
#include "engine/platform/http.hpp"

#include <gtest/gtest.h>

namespace engine::http {
namespace {

using namespace std::chrono_literals;

TEST(Http, OnlyHttpAndHttpsAreFetched) {
  for (const char* url : {"file:///etc/passwd", "ftp://127.0.0.1/x", "gopher://127.0.0.1/", "dict://127.0.0.1/"}) {
    Request req;
    req.url = url;
    const Response r = get_blocking(req);
    EXPECT_FALSE(r.ok) << url;
    // A refused scheme is final, since the same URL would fail again: one attempt, no retry.
    EXPECT_FALSE(r.retryable) << url;
    EXPECT_EQ(r.attempts, 1) << url;
    EXPECT_TRUE(r.body.empty()) << url;
  }
}

TEST(Http, APassedDeadlineFailsAtOnce) {
  Request req;
  req.url = "http://127.0.0.1:1/";
  // Already 1 ms past, so the error must speak of time, not of a failed connection.
  req.deadline = Clock::now() - 1ms;
  const auto started = Clock::now();
  const Response r = get_blocking(req);
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.error.find("ran out"), std::string::npos) << r.error;
  EXPECT_LT(Clock::now() - started, 500ms);
}

TEST(Http, HostOfKeepsTheQueryOutOfLogLines) {
  EXPECT_EQ(host_of("https://sheets.example.com/d/KEY/gviz/tq?sheet=A"), "sheets.example.com");
  EXPECT_EQ(host_of("no address"), "(no host)");
}

}  // namespace
}  // namespace engine::http

/*
 * Pins down how the server answers by path and method, and which headers its answers share. Paths
 * outside the route table get 501 whatever the listed method, known paths with other methods get
 * 404 or 400, and a query string has no say in the match. Each test sends requests to the
 * fixture's server and compares status, headers or error page.
 */
#include "HttpTestSupport.h"

#include <regex>

namespace corvanto::testing {
namespace {

class PathCheckTest : public MediaServerTest {};

const std::vector<std::string> kLibraryMethods = {"GET", "HEAD", "POST", "PUT", "DELETE", "OPTIONS", "PATCH"};

TEST_F(PathCheckTest, PathsOutsideTheRouteTableGet501AndItsPageForEveryMethod) {
  // Some of these miss a route by little: "/list/" has a slash more than "/list", and "/post/1"
  // lacks the extension of "/post/1.jpg".
  for (const std::string path : {"/index.html", "/list/", "/post/1", "/posters/1.jpg", "/posters/1.jpg?x=1", "/video/x"}) {
    for (const auto& method : kLibraryMethods) {
      SCOPED_TRACE(method + " " + path);
      // Content-Length: 0 says that no body follows, so a POST or PUT is complete with its
      // headers.
      const RawResponse response = request(port, path, "Content-Length: 0\r\n", method);
      EXPECT_EQ(response.status, 501);
      EXPECT_EQ(response.value("Content-Type"), "text/html");
      EXPECT_EQ(response.body, method == "HEAD" ? "" : errorPage(501));
      EXPECT_EQ(response.body.find("Could not handle"), std::string::npos);
    }
  }
}

TEST_F(PathCheckTest, RoutedPathsWithOtherMethodsReachNoRoute) {
  // TRACE and BREW, which kLibraryMethods leaves out, end in 400; the methods it holds besides GET
  // and HEAD end in 404.
  const std::vector<std::pair<std::string, int>> cases = {
      {"POST", 404}, {"PUT", 404}, {"DELETE", 404}, {"OPTIONS", 404}, {"PATCH", 404}, {"TRACE", 400}, {"BREW", 400}};
  for (const std::string path : {"/list", "/post/1.jpg", "/video/12.mp4"}) {
    for (const auto& [method, status] : cases) {
      SCOPED_TRACE(method + " " + path);
      const RawResponse response = request(port, path, "Content-Length: 0\r\n", method);
      EXPECT_EQ(response.status, status);
      EXPECT_EQ(response.body, errorPage(status));
      EXPECT_EQ(response.value("Content-Type"), "text/html");
    }
  }
}

TEST_F(PathCheckTest, AQueryStringDoesNotDisturbTheCheck) {
  server->loadVideoListInfo({{"items", foundation::Value::array()}});
  EXPECT_EQ(request(port, "/list?x=1").status, 200);
  // Passes the check and reaches the poster route, which finds nothing.
  EXPECT_EQ(request(port, "/post/1.jpg?size=small").status, 404);
}

// RFC 9110 section 6.6.1: a server with a clock dates every response, the library's own
// refusals included; video answers say that they take ranges, GET as HEAD.
TEST_F(PathCheckTest, EveryAnswerIsDatedAndVideoAnswersAcceptRanges) {
  writeFile(dir / "v.mp4", "video bytes");
  loadItems({item("/v/1.v.mp4", dir / "v.mp4")});
  // Checks the form alone: a weekday that does not fit its date would still match.
  const std::regex imfFixdate(R"((Mon|Tue|Wed|Thu|Fri|Sat|Sun), \d\d (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) \d{4} \d\d:\d\d:\d\d GMT)");
  struct Case {
    std::string method;
    std::string target;
    std::string extraHeaders;
    int status;
    bool video;
  };
  // A video answers 206 even without a Range header, and a malformed Range gets 416 even on /list.
  const std::vector<Case> cases = {
      {"GET", "/list", "", 200, false},         {"GET", "/video/1.v.mp4", "", 206, true},
      {"HEAD", "/video/1.v.mp4", "", 206, true}, {"GET", "/video/1.v.mp4", "Range: bytes=2-4\r\n", 206, true},
      {"GET", "/video/2.v.mp4", "", 404, false}, {"GET", "/elsewhere", "", 501, false},
      {"BREW", "/list", "", 400, false},         {"GET", "/list", "Range: bytes=x\r\n", 416, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method + " " + c.target + " " + c.extraHeaders);
    const RawResponse response = request(port, c.target, c.extraHeaders, c.method);
    EXPECT_EQ(response.status, c.status);
    // Counting the values catches a second Date header as well as a missing one.
    ASSERT_EQ(response.values("Date").size(), 1u);
    EXPECT_TRUE(std::regex_match(response.value("Date"), imfFixdate)) << response.value("Date");
    if (c.video) {
      EXPECT_EQ(response.values("Accept-Ranges"), std::vector<std::string>{"bytes"});
    }
  }
}

}  // namespace
}  // namespace corvanto::testing

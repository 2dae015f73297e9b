#include "HttpTestSupport.h"

namespace corvanto::testing {
namespace {

class PathCheckTest : public MediaServerTest {};

const std::vector<std::string> kLibraryMethods = {"GET", "HEAD", "POST", "PUT", "DELETE", "OPTIONS", "PATCH"};

TEST_F(PathCheckTest, PathsOutsideTheRouteTableGet501AndItsPageForEveryMethod) {
  for (const std::string path : {"/", "/list/", "/post/1", "/posters/1.jpg", "/posters/1.jpg?x=1", "/video/x"}) {
    for (const auto& method : kLibraryMethods) {
      SCOPED_TRACE(method + " " + path);
      const RawResponse response = request(port, path, "Content-Length: 0\r\n", method);
      EXPECT_EQ(response.status, 501);
      EXPECT_EQ(response.value("Content-Type"), "text/html");
      EXPECT_EQ(response.body, method == "HEAD" ? "" : errorPage(501));
      EXPECT_EQ(response.body.find("Could not handle"), std::string::npos);
    }
  }
}

TEST_F(PathCheckTest, RoutedPathsWithOtherMethodsReachNoRoute) {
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

}  // namespace
}  // namespace corvanto::testing

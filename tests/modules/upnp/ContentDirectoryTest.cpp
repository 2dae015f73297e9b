/*
 * Checks the answers to Browse and Search over a small library of four videos. The fixture writes
 * the files, describes them in a record and builds a MediaTree from it; browse and search then run
 * directly on that tree, without a server. Their DIDL-Lite text is read back by libxml2 into plain
 * maps, so the tests compare what a client would see after parsing rather than the raw markup. Ids
 * of folders are taken from earlier answers, while "0", "all" and "recent" are fixed.
 */
#include "modules/upnp/ContentDirectory.h"
#include "modules/upnp/MediaTree.h"

#include "tests/support/TempDirectory.h"

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace corvanto::upnp {
namespace {

using foundation::Value;

// Passed to browse and search as an argument, and the start of the URLs the tests expect back.
constexpr const char* kBase = "http://10.1.2.3:8090";

// A parsed DIDL-Lite answer: each object's id with its attributes and child elements, by a real
// XML parser, which refuses a document that is not well-formed.
struct DidlObject {
  // The element's name without its prefix.
  std::string kind;
  std::map<std::string, std::string> attributes;
  std::multimap<std::string, std::string> elements;
  // One map for each res element: its attributes, plus its text under the added key "url".
  std::vector<std::map<std::string, std::string>> resources;
};

std::vector<DidlObject> parseDidl(const std::string& didl) {
  // The pointer frees the document on each way out, also when something below throws.
  std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> doc(
      xmlReadMemory(didl.data(), static_cast<int>(didl.size()), nullptr, "UTF-8", XML_PARSE_NONET), &xmlFreeDoc);
  if (!doc) throw std::runtime_error("not well-formed: " + didl.substr(0, 300));
  std::vector<DidlObject> objects;
  auto text = [](xmlNode* node) {
    // The parser returns a copy with entities already decoded, which the caller must free: &amp;
    // in the answer is read here as a plain &. A value escaped twice would therefore show up as
    // "&amp;" in a comparison.
    xmlChar* content = xmlNodeGetContent(node);
    std::string value = content ? reinterpret_cast<const char*>(content) : "";
    xmlFree(content);
    return value;
  };
  auto attributesOf = [&](xmlNode* node) {
    std::map<std::string, std::string> attributes;
    for (xmlAttr* attribute = node->properties; attribute; attribute = attribute->next) {
      std::string name = reinterpret_cast<const char*>(attribute->name);
      // The parser keeps prefix and name apart. They are joined again so that tests can look up a
      // name as it is written in the answer, such as "dc:title", while names without a prefix stay
      // bare.
      if (attribute->ns && attribute->ns->prefix) name = std::string(reinterpret_cast<const char*>(attribute->ns->prefix)) + ":" + name;
      // libxml2 gives attributes and nodes the same leading fields, which is what allows this
      // cast.
      attributes[name] = text(reinterpret_cast<xmlNode*>(attribute));
    }
    return attributes;
  };
  for (xmlNode* node = xmlDocGetRootElement(doc.get())->children; node; node = node->next) {
    // White space between elements arrives as text nodes, which are not objects.
    if (node->type != XML_ELEMENT_NODE) continue;
    DidlObject object{reinterpret_cast<const char*>(node->name), attributesOf(node), {}, {}};
    for (xmlNode* child = node->children; child; child = child->next) {
      if (child->type != XML_ELEMENT_NODE) continue;
      std::string name = reinterpret_cast<const char*>(child->name);
      if (child->ns && child->ns->prefix) name = std::string(reinterpret_cast<const char*>(child->ns->prefix)) + ":" + name;
      // A res element is kept twice: here with its attributes, and below among the other elements
      // as text only.
      if (name == "res") {
        auto attributes = attributesOf(child);
        attributes["url"] = text(child);
        object.resources.push_back(std::move(attributes));
      }
      object.elements.emplace(name, text(child));
    }
    objects.push_back(std::move(object));
  }
  return objects;
}

// Builds one record entry whose values the tests can work out from the id: item 2 is named
// "00000002" and has size 1002. The extension is what follows the last dot of the path. With
// poster set to false the real thumbnail path is empty, which stands for a video without a
// thumbnail.
Value item(int id, const std::string& path, const std::string& title, double added, bool poster = true) {
  char name[16];
  std::snprintf(name, sizeof name, "%08d", id);
  const std::string extension = path.substr(path.rfind('.') + 1);
  return {{"id", id},
          {"title", title},
          {"duration", 3725.5},
          {"size", 1000 + id},
          {"width", 1920},
          {"height", 1080},
          {"videopath", "/video/" + std::string(name) + "." + extension},
          {"videopathreal", path},
          {"posterpath", "/post/" + std::string(name) + ".jpg"},
          {"posterpathreal", poster ? "/thumbs/" + std::string(name) + ".jpg" : ""},
          {"added", added}};
}

class ContentDirectoryTest : public ::testing::Test {
 protected:
  // The four videos differ on purpose: two titles whose numbers sort differently as text, one with
  // markup characters and no thumbnail, and one with a byte that is not valid UTF-8. Their added
  // values, 100, 300, 200 and 400, give an order unlike that of the titles. Only Film 9 has
  // subtitles beside it. The Shows folder is passed with a trailing slash.
  void SetUp() override {
    films = library / "Films";
    shows = library / "Shows";
    Value items = Value::array();
    items.push_back(item(1, library.write("Films/Film 10.mkv", "x"), "Film 10", 100));
    items.push_back(item(2, library.write("Films/Film 9.mp4", "x"), "Film 9", 300));
    library.write("Films/Film 9.en.srt", "1\n");
    library.write("Films/Film 9.fr.ass", "x");
    items.push_back(item(3, library.write("Films/Old/Tom & \"Jerry\" <1>.avi", "x"), "Tom & \"Jerry\" <1>", 200, false));
    items.push_back(item(4, library.write("Shows/S01/Ep\xE9 1.ts", "x"), "Ep\xE9 1", 400));
    record = {{"name", "Test"}, {"items", items}};
    formats = Value::array({"srt", "ass", "vtt"});
    tree = MediaTree::make(record, {films, shows + "/"}, &formats);
  }

  DirectoryAnswer browseOk(const std::string& id, const std::string& flag = "BrowseDirectChildren",
                           const std::string& start = "0", const std::string& count = "0",
                           const std::string& sort = "", const std::string& filter = "*") {
    // The request takes the filter before start and count, unlike this helper's parameters, which
    // put the filter last because it is seldom given.
    auto outcome = browse(*tree, {id, flag, filter, start, count, sort}, kBase);
    if (auto* error = std::get_if<UpnpError>(&outcome)) {
      // A failed request is recorded as a test failure and the test goes on with an empty answer.
      ADD_FAILURE() << "Browse " << id << " failed: " << error->code << " " << error->description;
      return {};
    }
    return std::get<DirectoryAnswer>(outcome);
  }

  std::vector<std::string> titlesOf(const std::string& didl) {
    std::vector<std::string> titles;
    // Relies on each object having a dc:title; the iterator is not checked.
    for (const auto& object : parseDidl(didl)) titles.push_back(object.elements.find("dc:title")->second);
    return titles;
  }

  testing::TempDirectory library;
  std::string films;
  std::string shows;
  Value record;
  Value formats;
  // Tests that need a second tree build it from record and formats above, which is why those are
  // kept as members.
  std::shared_ptr<const MediaTree> tree;
};

TEST_F(ContentDirectoryTest, TheTreeHoldsEachVideoOnceInItsFolderAndRefersToItFromTheLists) {
  const auto root = parseDidl(browseOk("0").result);
  ASSERT_EQ(root.size(), 4u);
  EXPECT_EQ(titlesOf(browseOk("0").result), (std::vector<std::string>{"Films", "Shows", "All videos", "Recently added"}));
  // Only direct children count: the folder Old, Film 9 and Film 10. The video inside Old is not
  // added.
  EXPECT_EQ(root[0].attributes.at("childCount"), "3");

  const std::string filmsId = root[0].attributes.at("id");
  // Folders first, then videos in natural order ("Film 9" before "Film 10").
  EXPECT_EQ(titlesOf(browseOk(filmsId).result), (std::vector<std::string>{"Old", "Film 9", "Film 10"}));
  const std::string showsId = root[1].attributes.at("id");
  const auto season = parseDidl(browseOk(showsId).result);
  ASSERT_EQ(season.size(), 1u);
  EXPECT_EQ(season[0].elements.find("dc:title")->second, "S01");
  EXPECT_EQ(parseDidl(browseOk(season[0].attributes.at("id")).result).size(), 1u);

  const auto all = parseDidl(browseOk("all").result);
  ASSERT_EQ(all.size(), 4u);
  // An entry in the list is a reference. Its refID must lead to an object with the same title
  // whose parent is not the list itself, which is the original in its folder.
  for (const auto& reference : all) {
    const auto referred = parseDidl(browseOk(reference.attributes.at("refID"), "BrowseMetadata").result);
    ASSERT_EQ(referred.size(), 1u);
    EXPECT_EQ(referred[0].elements.find("dc:title")->second, reference.elements.find("dc:title")->second);
    EXPECT_NE(referred[0].attributes.at("parentID"), "all");
  }
  // Newest first by the added value: 400, 300, 200, 100. The stray byte E9 comes back as U+FFFD,
  // which is EF BF BD in UTF-8.
  EXPECT_EQ(titlesOf(browseOk("recent").result),
            (std::vector<std::string>{"Ep\xEF\xBF\xBD 1", "Film 9", "Tom & \"Jerry\" <1>", "Film 10"}));

  // A new tree of the same files gives every object the same id.
  const auto again = MediaTree::make(record, {films, shows}, &formats);
  // The second tree gets the Shows folder without the trailing slash that the fixture's tree was
  // given, so the slash must not affect an id.
  for (const auto& object : tree->objects()) EXPECT_NE(again->find(object.id), nullptr) << object.id;
}

TEST_F(ContentDirectoryTest, AnItemCarriesWhatTvsNeedToPlayShowAndSubtitleIt) {
  const auto items = parseDidl(browseOk("all").result);
  const auto& film = items[1];  // "Film 9": its two subtitles and a thumbnail.
  ASSERT_EQ(film.elements.find("dc:title")->second, "Film 9");
  EXPECT_EQ(film.elements.find("upnp:class")->second, "object.item.videoItem");
  EXPECT_EQ(film.elements.find("upnp:albumArtURI")->second, std::string(kBase) + "/dlna/thumbnail/00000002.jpg");
  // The space in the file name becomes %20, and of the two subtitles this element names the .srt
  // one.
  EXPECT_EQ(film.elements.find("sec:CaptionInfoEx")->second, std::string(kBase) + "/dlna/subtitle/00000002.mp4/Film%209.en.srt");
  // In this order: the video, its thumbnail and the two subtitles.
  ASSERT_EQ(film.resources.size(), 4u);
  EXPECT_EQ(film.resources[0].at("protocolInfo"),
            "http-get:*:video/mp4:DLNA.ORG_OP=01;DLNA.ORG_CI=0;DLNA.ORG_FLAGS=01700000000000000000000000000000");
  EXPECT_EQ(film.resources[0].at("url"), std::string(kBase) + "/dlna/video/00000002.mp4");
  EXPECT_EQ(film.resources[0].at("size"), "1002");
  // 3725.5 seconds are one hour (3600), two minutes (120) and 5.5 seconds.
  EXPECT_EQ(film.resources[0].at("duration"), "1:02:05.500");
  EXPECT_EQ(film.resources[0].at("resolution"), "1920x1080");
  EXPECT_EQ(film.resources[1].at("protocolInfo"),
            "http-get:*:image/jpeg:DLNA.ORG_PN=JPEG_TN;DLNA.ORG_OP=01;DLNA.ORG_CI=1;DLNA.ORG_FLAGS=00f00000000000000000000000000000");
  EXPECT_EQ(film.resources[2].at("protocolInfo"), "http-get:*:text/srt:*");
  EXPECT_EQ(film.resources[3].at("protocolInfo"), "http-get:*:text/x-ass:*");

  // Markup and bytes that are not UTF-8 arrive as the text they are, escaped once.
  const auto& cartoon = items[3];
  EXPECT_EQ(cartoon.elements.find("dc:title")->second, "Tom & \"Jerry\" <1>");
  // This item was made without a thumbnail and has no subtitle files, so it has no art address and
  // the video is its only resource.
  EXPECT_EQ(cartoon.elements.count("upnp:albumArtURI"), 0u);
  EXPECT_EQ(cartoon.resources.size(), 1u);
  // The first 29 characters reach just past the media type, which is the part that differs for
  // .avi.
  EXPECT_EQ(cartoon.resources[0].at("protocolInfo").substr(0, 29), "http-get:*:video/x-msvideo:DL");
  EXPECT_EQ(items[0].elements.find("dc:title")->second, "Ep\xEF\xBF\xBD 1");

  // A filter leaves out what it does not name; the required properties stay.
  const auto bare = parseDidl(browseOk("all", "BrowseDirectChildren", "0", "1", "", "dc:title").result);
  // The count of 1 selects the first entry, Ep 1. It does have a thumbnail, so the missing
  // resources and art address are the filter's doing, while upnp:class stays without being named.
  EXPECT_EQ(bare[0].resources.size(), 0u);
  EXPECT_EQ(bare[0].elements.count("upnp:albumArtURI"), 0u);
  EXPECT_EQ(bare[0].elements.count("upnp:class"), 1u);
  const auto sized = parseDidl(browseOk("all", "BrowseDirectChildren", "0", "1", "", "res,res@size").result);
  // Naming res@size keeps that attribute alone; the duration, which the filter does not name, is
  // dropped from the same element.
  EXPECT_EQ(sized[0].resources[0].count("size"), 1u);
  EXPECT_EQ(sized[0].resources[0].count("duration"), 0u);
}

TEST_F(ContentDirectoryTest, PagesCountExactlyAndZeroAsksForEverything) {
  struct Case {
    const char* start;
    const char* count;
    std::uint32_t returned;
  };
  // There are four videos, so start 3 with count 5 returns the one that is left, and start 4 is
  // already past the end, which gives an empty page and not an error. The large counts guard the
  // arithmetic: 2 + 4294967295 would wrap to 1 in 32 bits, yet two videos must come back.
  for (const Case& page : {Case{"0", "0", 4}, Case{"1", "2", 2}, Case{"3", "5", 1}, Case{"4", "1", 0},
                           Case{"99", "0", 0}, Case{"0", "2147483648", 4}, Case{"2", "4294967295", 2}}) {
    const auto answer = browseOk("all", "BrowseDirectChildren", page.start, page.count);
    EXPECT_EQ(answer.numberReturned, page.returned) << page.start << "+" << page.count;
    EXPECT_EQ(parseDidl(answer.result).size(), page.returned);
    // The total covers the whole list whatever the page, even when the page is empty.
    EXPECT_EQ(answer.totalMatches, 4u);
  }
  // BrowseMetadata describes the object itself and not its children, so both counts are 1. The
  // root has no parent and says so with -1.
  const auto root = browseOk("0", "BrowseMetadata");
  EXPECT_EQ(root.numberReturned, 1u);
  EXPECT_EQ(root.totalMatches, 1u);
  EXPECT_EQ(parseDidl(root.result)[0].attributes.at("parentID"), "-1");
}

TEST_F(ContentDirectoryTest, SortsByTheCriteriaTvsSend) {
  // Descending turns natural order round as well: Film 10 comes before Film 9.
  EXPECT_EQ(titlesOf(browseOk("all", "BrowseDirectChildren", "0", "0", "-dc:title").result),
            (std::vector<std::string>{"Tom & \"Jerry\" <1>", "Film 10", "Film 9", "Ep\xEF\xBF\xBD 1"}));
  // Within this test the name hides the fixture's member: here it is the folder's id, not its
  // path.
  const auto films = parseDidl(browseOk("0").result)[0].attributes.at("id");
  // "object.item..." sorts after "object.container", so descending by class puts the videos before
  // the folder Old. The second criterion then orders the two videos by title.
  EXPECT_EQ(titlesOf(browseOk(films, "BrowseDirectChildren", "0", "0", "-upnp:class,+dc:title").result),
            (std::vector<std::string>{"Film 9", "Film 10", "Old"}));
}

TEST_F(ContentDirectoryTest, SearchFindsEachVideoOnceByClassAndTitle) {
  // An error is turned into a list with one text, such as "error 708", so that results and
  // failures can be compared in the same way.
  auto found = [&](const std::string& container, const std::string& criteria) {
    auto outcome = search(*tree, {container, criteria, "*", "0", "0", ""}, kBase);
    if (auto* error = std::get_if<UpnpError>(&outcome)) return std::vector<std::string>{"error " + std::to_string(error->code)};
    return titlesOf(std::get<DirectoryAnswer>(outcome).result);
  };
  // Each video is also referred to from the lists, but a search from the root must count it once:
  // four, not twelve.
  EXPECT_EQ(found("0", "upnp:class derivedfrom \"object.item.videoItem\"").size(), 4u);
  // The folders are Films, Old, Shows and S01. The two lists are not among the matches, or there
  // would be ten.
  EXPECT_EQ(found("0", "*").size(), 4u + 4u);  // the videos and the four folders
  // The comparison ignores case: "FILM" finds the titles that start with "Film".
  EXPECT_EQ(found("0", "upnp:class = \"object.item.videoItem\" and dc:title contains \"FILM\""),
            (std::vector<std::string>{"Film 9", "Film 10"}));
  // The brackets apply the last condition to both titles. The matches are not sorted by title: the
  // video in the folder Old comes before the one next to that folder.
  EXPECT_EQ(found("0", "(dc:title contains \"jerry\" or dc:title contains \"10\") and @refID exists false"),
            (std::vector<std::string>{"Tom & \"Jerry\" <1>", "Film 10"}));
  // The search stays within the given container: of the four entries in the list, Film 9 and Film
  // 10 drop out.
  EXPECT_EQ(found("all", "dc:title doesNotContain \"film\"").size(), 2u);
  EXPECT_EQ(found("0", "upnp:class derivedfrom \"object.container\"").size(), 4u);
  // The texts break off or go wrong at different places: no criteria at all, a missing operator or
  // value, an unknown operator, an open bracket or quote, a dangling "and", and a value that is
  // neither true nor false. Each must give error 708 rather than an empty result.
  for (const char* nonsense : {"", "dc:title", "dc:title contains", "dc:title like \"x\"", "(dc:title = \"x\"",
                               "dc:title = \"x\" and", "dc:title = \"unterminated", "@refID exists maybe"}) {
    EXPECT_EQ(found("0", nonsense), (std::vector<std::string>{"error 708"})) << nonsense;
  }
}

TEST_F(ContentDirectoryTest, BadRequestsAreUpnpErrors) {
  struct Case {
    BrowseRequest request;
    int code;
  };
  // 4294967296 is the first count that does not fit in 32 bits and is refused, whereas 4294967295
  // is accepted in the paging test. The nullopt entries stand for arguments absent from the
  // request, which is an error of its own and not the same as an empty text. A sort property that
  // is not supported and one with stray characters give the same code.
  const std::vector<Case> cases{
      {{"nope", "BrowseDirectChildren", "*", "0", "0", ""}, kNoSuchObject},
      {{"0", "BrowseEverything", "*", "0", "0", ""}, kInvalidArgs},
      {{"0", "BrowseDirectChildren", "*", "-1", "0", ""}, kInvalidArgs},
      {{"0", "BrowseDirectChildren", "*", "0", "4294967296", ""}, kInvalidArgs},
      {{"0", "BrowseDirectChildren", "*", "zero", "0", ""}, kInvalidArgs},
      {{std::nullopt, "BrowseDirectChildren", "*", "0", "0", ""}, kInvalidArgs},
      {{"0", "BrowseDirectChildren", "*", std::nullopt, "0", ""}, kInvalidArgs},
      {{"0", "BrowseDirectChildren", "*", "0", "0", "+upnp:genre"}, kBadSortCriteria},
      {{"0", "BrowseDirectChildren", "*", "0", "0", "dc:title;drop"}, kBadSortCriteria},
  };
  for (const Case& bad : cases) {
    const auto outcome = browse(*tree, bad.request, kBase);
    // This must stop the test, because std::get on the other alternative would throw.
    ASSERT_TRUE(std::holds_alternative<UpnpError>(outcome)) << bad.code;
    EXPECT_EQ(std::get<UpnpError>(outcome).code, bad.code);
  }
  // The id names a video, so the object exists but cannot be searched, which has a code of its own
  // apart from the one for an unknown object.
  const auto inItem = search(*tree, {"V00000001", "*", "*", "0", "0", ""}, kBase);
  EXPECT_EQ(std::get<UpnpError>(inItem).code, kNoSuchContainer);
}

}  // namespace
}  // namespace corvanto::upnp

#include "modules/host/views/ImageLoader.h"

#include "platform/dispatch/MainQueue.h"
#include "tests/support/Subprocess.h"
#include "tests/support/TempDirectory.h"

#include <gtkmm/init.h>

#include <gtest/gtest.h>

#include <optional>

namespace corvanto::host::views {
namespace {

using namespace std::chrono_literals;
using Box = ImageLoader::Box;

struct Loaded {
  int textureWidth = 0;
  int textureHeight = 0;
  int width = 0;
  int height = 0;
};

class ImageLoaderTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { Gtk::init_gtkmm_internals(); }

  // A JPEG as the thumbnails are: 480 pixels wide.
  std::string thumbnail(const std::string& name) {
    const std::string path = folder_ / name;
    const auto made = testing::runProcess({"/usr/bin/convert", "-size", "480x270", "gradient:red-blue", path});
    EXPECT_EQ(made.status, 0) << made.err;
    return path;
  }

  // The texture and the file's size, once `done` has run.
  std::optional<Loaded> load(ImageLoader& loader, const std::string& path, Box box, unsigned* ticket = nullptr) {
    std::optional<Loaded> loaded;
    bool done = false;
    const unsigned given = loader.load(path, box, [&](const ImageLoader::Image& image, const std::string&) {
      done = true;
      if (image.texture) loaded = Loaded{image.texture->get_width(), image.texture->get_height(), image.width, image.height};
    });
    if (ticket) *ticket = given;
    dispatch::runMainLoopUntil([&] { return done; }, 30s);
    return loaded;
  }

  testing::TempDirectory folder_;
};

TEST_F(ImageLoaderTest, DecodesAtTheSizeShownAndNeverLarger) {
  ImageLoader loader;
  const std::string path = thumbnail("card.jpg");
  struct Case {
    Box box;
    int width;
    int height;
  };
  for (const auto& [box, width, height] : std::vector<Case>{
           {{240, 126, true}, 240, 135},   // a card: covers the box, cropped across
           {{240, 126, false}, 224, 126},  // fits inside it
           {{0, 126, true}, 224, 126},     // only the height known yet
           {{0, 0, false}, 480, 270},      // nothing known: the file's own size
           {{960, 540, true}, 480, 270},   // never larger than the file
       }) {
    const auto loaded = load(loader, path, box);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->textureWidth, width) << box.width << "x" << box.height;
    EXPECT_EQ(loaded->textureHeight, height) << box.width << "x" << box.height;
    EXPECT_EQ(loaded->width, 480);
    EXPECT_EQ(loaded->height, 270);
  }
}

TEST_F(ImageLoaderTest, KeepsTheLatestTexturesWithinItsBudgetOfBytes) {
  const Box card{240, 126, true};
  ImageLoader loader(2 * 240 * 135 * 4);
  const std::string first = thumbnail("1.jpg"), second = thumbnail("2.jpg"), third = thumbnail("3.jpg");
  for (const auto& path : {first, second, third}) ASSERT_TRUE(load(loader, path, card));
  unsigned ticket = 0;
  ASSERT_TRUE(load(loader, third, card, &ticket));
  EXPECT_EQ(ticket, 0u) << "the latest is kept";
  ASSERT_TRUE(load(loader, first, card, &ticket));
  EXPECT_NE(ticket, 0u) << "the oldest made room";
}

}  // namespace
}  // namespace corvanto::host::views

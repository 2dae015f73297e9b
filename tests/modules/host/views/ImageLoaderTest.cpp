/*
 * Loads generated images and checks the size of the decoded texture, the reported size of the
 * file, the error text and the reuse of textures already decoded. Results arrive through a
 * callback, so the helper turns the main loop until that callback has run. The ticket returned by
 * the loader tells the two paths apart: 0 when a kept texture serves the request, another number
 * when the file is decoded.
 */
#include "modules/host/views/ImageLoader.h"

#include "platform/dispatch/MainQueue.h"
#include "tests/support/Subprocess.h"
#include "tests/support/TempDirectory.h"

#include <gtkmm/init.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

namespace corvanto::host::views {
namespace {

using namespace std::chrono_literals;

// The texture's size is the decoded one, while width and height are the file's own. A texture size
// of 0 means that there was no texture.
struct Loaded {
  int textureWidth = 0;
  int textureHeight = 0;
  int width = 0;
  int height = 0;
  std::string error;
};

class ImageLoaderTest : public ::testing::Test {
 protected:
  // gtkmm has to register its wrapper types before it can wrap objects such as textures; once is
  // enough for the whole suite.
  static void SetUpTestSuite() { Gtk::init_gtkmm_internals(); }

  // Writes a gradient of the given size, in the format that the name's extension asks for.
  std::string image(const std::string& name, const std::string& size = "480x270") {
    const std::string path = folder_ / name;
    const auto made = testing::runProcess({"/usr/bin/convert", "-size", size, "gradient:red-blue", path});
    EXPECT_EQ(made.status, 0) << made.err;
    return path;
  }

  // What `done` was given, once it has run.
  Loaded load(ImageLoader& loader, const std::string& path, ImageBox box, unsigned* ticket = nullptr) {
    // Stays empty until the callback runs, which is how the loop below knows when to stop.
    std::optional<Loaded> loaded;
    const unsigned given = loader.load(path, box, [&](const ImageLoader::Image& image, const std::string& error) {
      loaded = Loaded{0, 0, image.width, image.height, error};
      if (image.texture) {
        loaded->textureWidth = image.texture->get_width();
        loaded->textureHeight = image.texture->get_height();
      }
    });
    if (ticket) *ticket = given;
    // The condition also holds at once if the callback already ran inside load.
    EXPECT_TRUE(dispatch::runMainLoopUntil([&] { return loaded.has_value(); }, 30s));
    return loaded.value_or(Loaded{});
  }

  testing::TempDirectory folder_;
};

// A thumbnail is 480x270; the JPEG decoder scales by eighths, no smaller than the box.
TEST_F(ImageLoaderTest, DecodesAJpegAtTheSizeShownAndNeverLarger) {
  const std::string path = image("card.jpg");
  struct Case {
    ImageBox box;
    int width;
    int height;
  };
  // For the 232x126 box, 3/8 of 480x270 is about 180x102 and too small, so 4/8 gives 240x135. For
  // 100x60, 1/8 is about 60x34, so 2/8 gives 120x68. For 464x252 even 7/8 is only 420 wide, so the
  // full size is used.
  for (const auto& [box, width, height] : std::vector<Case>{
           {{232, 126, true}, 240, 135},   // a card: covers the box
           {{0, 126, true}, 240, 135},     // only the height known yet
           {{100, 60, false}, 120, 68},    // fits inside the box
           {{100, 60, true}, 120, 68},
           {{464, 252, true}, 480, 270},   // the card at scale 2
           {{960, 540, true}, 480, 270},   // never larger than the file
           {{0, 0, false}, 480, 270},      // nothing known: the file's own size
       }) {
    SCOPED_TRACE(std::to_string(box.width) + "x" + std::to_string(box.height));
    // A new loader for each case, because a texture kept from an earlier box could serve a smaller
    // one and hide the size chosen for it.
    ImageLoader loader;
    const Loaded loaded = load(loader, path, box);
    EXPECT_EQ(loaded.textureWidth, width);
    EXPECT_EQ(loaded.textureHeight, height);
    EXPECT_EQ(loaded.width, 480);
    EXPECT_EQ(loaded.height, 270);
  }
}

TEST_F(ImageLoaderTest, OtherFilesAreDecodedWholeAndBrokenOnesSayWhy) {
  ImageLoader loader;
  const Loaded png = load(loader, image("poster.png", "64x48"), {16, 16, true});
  // Only JPEG files are scaled while decoding: the 16x16 box leaves this PNG at 64 wide.
  EXPECT_EQ(png.textureWidth, 64);
  EXPECT_EQ(png.width, 64);
  EXPECT_EQ(png.height, 48);

  const std::string cut = folder_ / "cut.jpg";
  // This call also creates whole.jpg, so it has to come before the copy.
  const auto whole = std::filesystem::file_size(image("whole.jpg"));
  std::filesystem::copy_file(folder_ / "whole.jpg", cut);
  std::filesystem::resize_file(cut, whole / 2);
  const Loaded damaged = load(loader, cut, {240, 135, true});
  // Half of the bytes still give a texture of the full 240 width, not a failure.
  EXPECT_EQ(damaged.textureWidth, 240) << "shown as far as it goes";

  const std::string header = folder_ / "header.jpg";
  // Starts like a JPEG file but holds no image, so opening it works and decoding fails; the other
  // path does not exist at all.
  std::ofstream(header) << "\xFF\xD8\xFF\xE0 not really";
  for (const std::string& path : {header, std::string(folder_ / "missing.jpg")}) {
    const Loaded broken = load(loader, path, {240, 135, true});
    EXPECT_EQ(broken.textureWidth, 0) << path;
    EXPECT_NE(broken.error, "") << path;
  }
}

TEST_F(ImageLoaderTest, KeepsTheLatestTexturesWithinItsBudgetAndDecodesAgainForALargerBox) {
  const ImageBox card{232, 126, true};
  // Room for exactly two textures of 240x135 at four bytes a pixel: 2 * 129600 = 259200 bytes.
  ImageLoader loader(2 * 240 * 135 * 4);
  const std::string first = image("1.jpg"), second = image("2.jpg"), third = image("3.jpg");
  // The third texture exceeds the budget and pushes out the first.
  for (const auto& path : {first, second, third}) load(loader, path, card);
  unsigned ticket = 0;
  // A fresh decode for this box would be 120 wide, so 240 shows that the kept texture was used.
  EXPECT_EQ(load(loader, third, {100, 60, true}, &ticket).textureWidth, 240) << "a larger one serves a smaller box";
  EXPECT_EQ(ticket, 0u) << "the latest is kept";
  load(loader, first, card, &ticket);
  EXPECT_NE(ticket, 0u) << "the oldest made room";
  // The kept texture is 135 high and the box asks for 252. 7/8 of the file gives only about 237,
  // so it is decoded at its full 480x270.
  EXPECT_EQ(load(loader, first, {0, 252, true}, &ticket).textureWidth, 480);
  EXPECT_NE(ticket, 0u) << "too small for the new box";
}

}  // namespace
}  // namespace corvanto::host::views

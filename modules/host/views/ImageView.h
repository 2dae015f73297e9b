#pragma once

#include "ImageLoader.h"
#include "RoundedPicture.h"
#include "ScriptView.h"

namespace corvanto::host::views {

// A picture from a file: `src` (a path), `fit` ("contain", the default, "cover", "fill" or
// "scale-down"). The file is decoded off the main thread at the size the view shows it (a cover
// picture once it is laid out, and again when its view grows); onLoad({width, height}: the file's own size) or
// onError({src, message}) reports the outcome once per `src`, and a file that cannot be read
// leaves the view empty. `cornerRadius` rounds the picture itself: CSS rounds only the
// background and border, never the content.
class ImageView final : public ScriptView {
 public:
  ImageView(ViewServices& host, int tag);
  ~ImageView() override;

 protected:
  bool applyProperty(const std::string& name, const Value& value) override;

 private:
  void show(const std::string& src);
  void request();
  void shown(const ImageLoader::Image& image, const std::string& error);
  // The box the picture takes, in device pixels: a cover picture's allocation once it has one,
  // else the size the script asked for. Only a cover picture's layout leaves out its texture.
  ImageBox box() const;
  // Whether the box is known: a cover picture's once it is laid out, unless its width is asked.
  bool boxKnown() const;
  // Requests the image once a cover picture is laid out, and again when it has grown.
  void sharpenWhenLaidOut();
  // A cover picture whose first request waited for its box, which it has now.
  bool awaitingBox() const;
  // Whether the texture shown is smaller than the box now asks for.
  bool blurred() const;

  RoundedPicture& frame_;
  Gtk::Picture& picture_;
  std::string src_;
  unsigned ticket_ = 0;
  ImageLoader::Image image_;
  bool reported_ = false;
  sigc::connection sharpen_;
};

}  // namespace corvanto::host::views

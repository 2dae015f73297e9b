#pragma once

#include "ScriptView.h"

#include <gtkmm/picture.h>

namespace corvanto::host::views {

// A picture from a file: `src` (a path), `fit` ("contain", the default, "cover", "fill" or
// "scale-down"). The file is decoded off the main thread; onLoad({width, height}) or
// onError({src, message}) reports the outcome once per `src`, and a file that cannot be read
// leaves the view empty.
class ImageView final : public ScriptView {
 public:
  ImageView(ViewHost& host, int tag);
  ~ImageView() override;

 protected:
  bool applyProperty(const std::string& name, const Value& value) override;

 private:
  void show(const std::string& src);

  Gtk::Picture& picture_;
  std::string src_;
  unsigned ticket_ = 0;
};

}  // namespace corvanto::host::views

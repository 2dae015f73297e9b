/*
 * Shows a picture from a file and keeps its texture as sharp as its box needs. A new source goes
 * through show() to request(), and the loader's answer comes back through shown(). A cover picture
 * may have to wait for its first allocation: the frame's allocation hook then schedules an idle
 * step that makes the request, and makes it again when the box has outgrown the texture. ticket_
 * is non-zero while a request is pending and holds back that step.
 */
#include "ImageView.h"

#include "ViewServices.h"

#include <glibmm/main.h>

#include <algorithm>

namespace corvanto::host::views {

ImageView::ImageView(ViewServices& host, int tag)
    : ScriptView(host, tag, "image", std::make_unique<RoundedPicture>()),
      frame_(static_cast<RoundedPicture&>(widget())),
      picture_(frame_.picture()) {
  picture_.set_can_shrink(true);
  picture_.set_content_fit(Gtk::ContentFit::CONTAIN);
  frame_.allocated = [this] { sharpenWhenLaidOut(); };
}

ImageView::~ImageView() {
  // The idle step and the loader's callback both capture this, so both are called off before the
  // members go.
  sharpen_.disconnect();
  host().images().cancel(ticket_);
}

bool ImageView::applyProperty(const std::string& name, const Value& value) {
  if (name == "src") {
    show(value.is_null() ? std::string() : stringProperty(name, value));
  } else if (name == "fit") {
    const std::string fit =
        value.is_null() ? "contain" : choiceProperty(name, value, {"contain", "cover", "fill", "scale-down"});
    frame_.cover = fit == "cover";
    // The new layout runs the allocation hook, which requests a larger texture if the cover box
    // needs one.
    frame_.queue_resize();
    picture_.set_content_fit(fit == "cover"        ? Gtk::ContentFit::COVER
                             : fit == "fill"       ? Gtk::ContentFit::FILL
                             : fit == "scale-down" ? Gtk::ContentFit::SCALE_DOWN
                                                   : Gtk::ContentFit::CONTAIN);
  } else if (name == "cornerRadius") {
    frame_.radius = value.is_null() ? 0 : std::max(0.0, numberProperty(name, value));
    frame_.queue_draw();
  } else if (name == "onLoad" || name == "onError") {
    setHandler(name, value);
  } else {
    return ScriptView::applyProperty(name, value);
  }
  return true;
}

void ImageView::show(const std::string& src) {
  // Setting the same path again neither decodes it again nor reports a second outcome.
  if (src == src_) return;
  src_ = src;
  image_ = {};
  reported_ = false;
  picture_.set_paintable({});
  // Decoded for a box it does not fill yet, a cover picture would be decoded again once laid
  // out: its first allocation asks instead.
  if (boxKnown()) request();
}

void ImageView::request() {
  host().images().cancel(ticket_);
  ticket_ = 0;
  // An empty source stops here, after the pending request was cancelled.
  if (src_.empty()) return;
  ticket_ = host().images().load(src_, box(), [this](const ImageLoader::Image& image, const std::string& error) {
    // Cleared before shown(), whose last step would do nothing while a ticket is set.
    ticket_ = 0;
    shown(image, error);
  });
}

void ImageView::shown(const ImageLoader::Image& image, const std::string& error) {
  const bool first = !reported_;
  reported_ = true;
  // When a later, sharper decode fails, the texture already shown stays and no event is sent.
  if (!image.texture) {
    if (first && hasHandler("onError")) emit("onError", Value{{"src", src_}, {"message", error}});
    return;
  }
  image_ = image;
  picture_.set_paintable(image.texture);
  if (first && hasHandler("onLoad")) emit("onLoad", Value{{"width", image.width}, {"height", image.height}});
  // A request shared with a smaller view, or a view grown while it was decoding.
  sharpenWhenLaidOut();
}

ImageBox ImageView::box() const {
  int width = 0;
  int height = 0;
  if (frame_.cover && frame_.get_width() > 0) {
    width = frame_.get_width();
    height = frame_.get_height();
  } else {
    frame_.get_size_request(width, height);
  }
  const int scale = frame_.get_scale_factor();
  // A side the script left unset reads -1 and becomes 0: at scale 2, a request of 120 by -1 gives
  // 240 by 0.
  return {std::max(0, width) * scale, std::max(0, height) * scale, frame_.cover};
}

bool ImageView::boxKnown() const {
  int width = 0, height = 0;
  frame_.get_size_request(width, height);
  return !frame_.cover || frame_.get_width() > 0 || width > 0;
}

// Not within the allocation itself: a new texture asks for a new layout.
void ImageView::sharpenWhenLaidOut() {
  if (!frame_.cover || ticket_ != 0 || sharpen_.connected() || !(awaitingBox() || blurred())) return;
  sharpen_ = Glib::signal_idle().connect([this] {
    // Checked again because the source, the box or the ticket may have changed since the step was
    // scheduled.
    if (ticket_ == 0 && (awaitingBox() || blurred())) request();
    return false;
  });
}

// reported_ keeps a source that failed from being requested again at each allocation.
bool ImageView::awaitingBox() const { return !src_.empty() && !image_.texture && !reported_ && boxKnown(); }

bool ImageView::blurred() const {
  return image_.texture && !sharpIn(box(), image_.width, image_.height, image_.texture->get_width());
}

}  // namespace corvanto::host::views

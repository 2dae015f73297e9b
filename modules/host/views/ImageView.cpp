#include "ImageView.h"

#include "ViewHost.h"

namespace corvanto::host::views {

ImageView::ImageView(ViewHost& host, int tag)
    : ScriptView(host, tag, "image", std::make_unique<Gtk::Picture>()),
      picture_(static_cast<Gtk::Picture&>(widget())) {
  picture_.set_can_shrink(true);
  picture_.set_content_fit(Gtk::ContentFit::CONTAIN);
}

ImageView::~ImageView() { host().images().cancel(ticket_); }

bool ImageView::applyProperty(const std::string& name, const Value& value) {
  if (name == "src") {
    show(value.is_null() ? std::string() : stringProperty(name, value));
  } else if (name == "fit") {
    const std::string fit =
        value.is_null() ? "contain" : choiceProperty(name, value, {"contain", "cover", "fill", "scale-down"});
    picture_.set_content_fit(fit == "cover"        ? Gtk::ContentFit::COVER
                             : fit == "fill"       ? Gtk::ContentFit::FILL
                             : fit == "scale-down" ? Gtk::ContentFit::SCALE_DOWN
                                                   : Gtk::ContentFit::CONTAIN);
  } else if (name == "onLoad" || name == "onError") {
    setHandler(name, value);
  } else {
    return ScriptView::applyProperty(name, value);
  }
  return true;
}

void ImageView::show(const std::string& src) {
  if (src == src_) return;
  src_ = src;
  host().images().cancel(ticket_);
  ticket_ = 0;
  picture_.set_paintable({});
  if (src.empty()) return;
  ticket_ = host().images().load(src, [this, src](const Glib::RefPtr<Gdk::Texture>& texture, const std::string& error) {
    ticket_ = 0;
    if (!texture) {
      if (hasHandler("onError")) emit("onError", Value{{"src", src}, {"message", error}});
      return;
    }
    picture_.set_paintable(texture);
    if (hasHandler("onLoad")) emit("onLoad", Value{{"width", texture->get_width()}, {"height", texture->get_height()}});
  });
}

}  // namespace corvanto::host::views

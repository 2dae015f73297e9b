#include "ImageView.h"

#include "ViewHost.h"

#include <gtkmm/snapshot.h>

#include <algorithm>

namespace corvanto::host::views {

ImageView::ImageView(ViewHost& host, int tag)
    : ScriptView(host, tag, "image", std::make_unique<RoundedPicture>()),
      picture_(static_cast<RoundedPicture&>(widget())) {
  picture_.set_can_shrink(true);
  picture_.set_content_fit(Gtk::ContentFit::CONTAIN);
}

void ImageView::RoundedPicture::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
  if (radius <= 0) {
    Gtk::Picture::snapshot_vfunc(snapshot);
    return;
  }
  GskRoundedRect clip;
  const graphene_rect_t bounds = GRAPHENE_RECT_INIT(0, 0, static_cast<float>(get_width()), static_cast<float>(get_height()));
  gsk_rounded_rect_init_from_rect(&clip, &bounds, static_cast<float>(radius));
  gtk_snapshot_push_rounded_clip(snapshot->gobj(), &clip);
  Gtk::Picture::snapshot_vfunc(snapshot);
  gtk_snapshot_pop(snapshot->gobj());
}

void ImageView::RoundedPicture::measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural,
                                              int& minimumBaseline, int& naturalBaseline) const {
  Gtk::Picture::measure_vfunc(orientation, forSize, minimum, natural, minimumBaseline, naturalBaseline);
  if (cover) natural = minimum;
}

ImageView::~ImageView() { host().images().cancel(ticket_); }

bool ImageView::applyProperty(const std::string& name, const Value& value) {
  if (name == "src") {
    show(value.is_null() ? std::string() : stringProperty(name, value));
  } else if (name == "fit") {
    const std::string fit =
        value.is_null() ? "contain" : choiceProperty(name, value, {"contain", "cover", "fill", "scale-down"});
    picture_.cover = fit == "cover";
    picture_.queue_resize();
    picture_.set_content_fit(fit == "cover"        ? Gtk::ContentFit::COVER
                             : fit == "fill"       ? Gtk::ContentFit::FILL
                             : fit == "scale-down" ? Gtk::ContentFit::SCALE_DOWN
                                                   : Gtk::ContentFit::CONTAIN);
  } else if (name == "cornerRadius") {
    picture_.radius = value.is_null() ? 0 : std::max(0.0, numberProperty(name, value));
    picture_.queue_draw();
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

/*
 * Measures, places and draws a single picture that fills the whole widget. Each allocation goes to
 * the picture first and is then reported through the allocated callback, and drawing clips the
 * picture to rounded corners when radius is above zero.
 */
#include "RoundedPicture.h"

#include <gtkmm/snapshot.h>

namespace corvanto::host::views {

RoundedPicture::RoundedPicture() : Glib::ObjectBase("CorvantoRoundedPicture") { picture_.set_parent(*this); }

// The picture is a member, destroyed after this body, and GTK wants a child unparented before its
// parent goes.
RoundedPicture::~RoundedPicture() { picture_.unparent(); }

Gtk::SizeRequestMode RoundedPicture::get_request_mode_vfunc() const { return picture_.get_request_mode(); }

void RoundedPicture::measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural,
                                   int& minimumBaseline, int& naturalBaseline) const {
  picture_.measure(orientation, forSize, minimum, natural, minimumBaseline, naturalBaseline);
  // The natural size would follow the texture, so it is held to the minimum.
  if (cover) natural = minimum;
}

void RoundedPicture::size_allocate_vfunc(int width, int height, int baseline) {
  picture_.size_allocate(Gtk::Allocation(0, 0, width, height), baseline);
  if (allocated) allocated();
}

void RoundedPicture::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
  if (radius <= 0) {
    snapshot_child(picture_, snapshot);
    return;
  }
  GskRoundedRect clip;
  const graphene_rect_t bounds = GRAPHENE_RECT_INIT(0, 0, static_cast<float>(get_width()), static_cast<float>(get_height()));
  gsk_rounded_rect_init_from_rect(&clip, &bounds, static_cast<float>(radius));
  gtk_snapshot_push_rounded_clip(snapshot->gobj(), &clip);
  snapshot_child(picture_, snapshot);
  gtk_snapshot_pop(snapshot->gobj());
}

}  // namespace corvanto::host::views

#pragma once

#include "ImageLoader.h"

#include "platform/foundation/Value.h"

#include <string>

typedef struct _GdkEvent GdkEvent;

namespace corvanto::host::views {

class CollectionView;
class GenericView;
class ScriptView;

// What a view kind may ask of the host that made it, and all it sees of it: the script's
// events, the image loader, cells for a grid, the root view's tag, the views by tag and the
// window drag.
class ViewServices {
 public:
  virtual ~ViewServices() = default;

  // Delivers an event of the view with this tag to the script's handler.
  virtual void emit(int tag, const std::string& event, const foundation::Value& body) = 0;
  virtual ImageLoader& images() = 0;
  // A cell for the grid, made and filled by the script's cell callbacks; dropCell takes it back.
  virtual GenericView& makeCell(CollectionView& grid) = 0;
  virtual void dropCell(GenericView& cell) = 0;
  virtual int rootView() const = 0;
  // The view with this tag; null once it is removed.
  virtual ScriptView* view(int tag) const = 0;
  // From a left press (a GDK event): tracks the left drags and the release; a drag of 5 points
  // on either axis hands the window to the window manager, which moves it with the pointer.
  virtual void trackWindowDrag(GdkEvent* press) = 0;
};

}  // namespace corvanto::host::views

/*
 * Turns a text into a QR code, paints it into an RGB image in memory and stores it as a PNG whose
 * name is a hash of the text. The image is saved under a partial name first and then moved, so the
 * path that is answered leads to a complete file. Once it is in place, files in the folder that
 * belong to other texts are removed. Calls share the folder and one atomic counter, which keeps
 * their partial files apart.
 */
#include "QRCodeModule.h"

#include "modules/host/ModuleRegistry.h"
#include "modules/host/Rejection.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Path.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <qrencode.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <system_error>

namespace corvanto::services {
namespace {

constexpr std::int64_t kCannotEncode = -1;
constexpr std::int64_t kCannotWrite = -2;
constexpr int kPixelsPerModule = 8;
constexpr int kQuietModules = 4;
// Counted in bytes, not characters: a text of 400 three-byte characters is over the limit.
constexpr std::size_t kLongestText = 1024;

struct QRcodeFree {
  void operator()(QRcode* code) const { QRcode_free(code); }
};
struct ObjectUnref {
  void operator()(void* object) const { g_object_unref(object); }
};

// One name per text, so a view showing an earlier code never shows a newer one's pixels
// under the old name.
std::string imageName(const std::string& text) {
  // 64-bit FNV-1a: each byte is mixed in by xor, then multiplied, with unsigned wrap-around as
  // part of the hash. The cast stops bytes above 0x7F from being sign-extended into the upper
  // bits.
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (const char c : text) hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3ULL;
  char name[32];
  // Padding to 16 digits gives all names the same length, 20 characters, so no name is the
  // beginning of another. The prefix test in the cleanup below relies on that.
  std::snprintf(name, sizeof name, "%016llx.png", static_cast<unsigned long long>(hash));
  return name;
}

void imageForText(const host::Arguments& arguments, host::Promise promise) {
  const std::string text = arguments[0].get<std::string>();
  // Version 0 lets the library pick the smallest code that fits, and the last argument keeps upper
  // and lower case distinct. Empty and overlong texts become null here and share the rejection for
  // a failed encoding.
  const std::unique_ptr<QRcode, QRcodeFree> code(
      text.empty() || text.size() > kLongestText ? nullptr : QRcode_encodeString(text.c_str(), 0, QR_ECLEVEL_M, QR_MODE_8, 1));
  if (!code) {
    promise.reject(host::makeRejection(kQRCodeErrorDomain, kCannotEncode, "cannot make a QR code of \"" + text.substr(0, 80) + "\""));
    return;
  }
  // The margin is added on both sides before scaling: a code 21 modules wide gives (21 + 8) * 8 =
  // 232 pixels.
  const int side = (code->width + 2 * kQuietModules) * kPixelsPerModule;
  const std::unique_ptr<GdkPixbuf, ObjectUnref> image(gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, side, side));
  gdk_pixbuf_fill(image.get(), 0xFFFFFFFF);
  guchar* pixels = gdk_pixbuf_get_pixels(image.get());
  // Rows may be padded in memory, so pixel addresses use this stride and not side * 3.
  const int stride = gdk_pixbuf_get_rowstride(image.get());
  for (int y = 0; y < side; ++y) {
    // Dividing before subtracting puts the margin below zero: y 0 to 7 gives row -4, and y 32
    // gives row 0.
    const int row = y / kPixelsPerModule - kQuietModules;
    for (int x = 0; x < side; ++x) {
      const int column = x / kPixelsPerModule - kQuietModules;
      // Bit 0 of a module's byte is its colour; the other bits describe its role in the code and
      // must be masked off.
      const bool dark = row >= 0 && column >= 0 && row < code->width && column < code->width &&
                        (code->data[row * code->width + column] & 1) != 0;
      if (dark) std::fill_n(pixels + y * stride + x * 3, 3, 0);
    }
  }

  const std::string folder = foundation::createStorageDirectoryPath("QRCode");
  const std::string name = imageName(text);
  const std::string path = foundation::stringByAppendingPathComponent(folder, name);
  // Calls for one text may overlap: each writes a file of its own, and the first in place wins
  // (the images are the same).
  static std::atomic<unsigned> written{0};
  // The partial name begins with the final one, as in "<hash>.png.0.partial", so the cleanup of an
  // overlapping call for the same text leaves it alone.
  const std::string partial = path + "." + std::to_string(written++) + ".partial";
  GError* error = nullptr;
  std::error_code moveError;
  const bool saved = gdk_pixbuf_save(image.get(), partial.c_str(), "png", &error, nullptr);
  // The move is tried after a successful save alone. A target that already exists is no failure,
  // because its name stands for the same text.
  if (!saved || (!foundation::FileManager::moveItemAtPath(partial, path, &moveError) && moveError != std::errc::file_exists)) {
    const std::string reason = error ? error->message : "the image could not be put in place: " + moveError.message();
    g_clear_error(&error);
    foundation::FileManager::removeItemAtPath(partial);
    promise.reject(host::makeRejection(kQRCodeErrorDomain, kCannotWrite, "cannot write the QR code image " + path + ": " + reason));
    return;
  }
  // Another call put the same image in place first.
  if (moveError) foundation::FileManager::removeItemAtPath(partial);
  // Codes of earlier addresses are of no more use.
  for (const auto& entry : foundation::FileManager::contentsOfDirectoryAtPath(folder).value_or(
           std::vector<foundation::FileManager::Entry>{})) {
    // A prefix test rather than equality spares the partial files that other calls for this text
    // are still writing.
    if (!entry.name.starts_with(name)) {
      foundation::FileManager::removeItemAtPath(foundation::stringByAppendingPathComponent(folder, entry.name));
    }
  }
  promise.resolve(path);
}

}  // namespace

std::vector<host::Method> QRCodeModule::methods() {
  return {host::asyncMethod("imageForText", {{"text", host::ArgumentKind::String, true}}, &imageForText)};
}

CORVANTO_EXPORT_MODULE(QRCodeModule);

}  // namespace corvanto::services

#pragma once

#include "modules/host/Module.h"

namespace corvanto::services {

// "QRCode": imageForText(text) draws the QR code of a short text (an address for a phone's
// camera) as a PNG in the data folder and answers its path. Black modules on white with the
// quiet zone the standard asks for, each module whole pixels, so the image stays sharp.
class QRCodeModule final : public host::Module {
 public:
  std::string moduleName() const override { return "QRCode"; }
  std::vector<host::Method> methods() override;
};

inline constexpr const char* kQRCodeErrorDomain = "com.kesti.corvanto.QRCode";

}  // namespace corvanto::services

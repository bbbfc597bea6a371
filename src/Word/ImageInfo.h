#pragma once
// Picture headers: kind and pixel size of PNG, JPEG, GIF and BMP files.
#include <string>

#include "platform/Text.h"

namespace qm::word {

struct ImageInfo {
  String type;  // "png", "jpeg", "gif", "bmp"; empty when not a picture we know
  int width = 0, height = 0;  // pixels
  bool Valid() const { return !type.empty() && width > 0 && height > 0; }
};

ImageInfo ReadImageInfo(const Bytes& data);
// Reads the start of a file (internal backslash or native path); an unreadable file gives an
// invalid result.
ImageInfo ReadImageInfoFromFile(const String& fileName);

// The bytes of a picture file, or nothing when it cannot be read or lies outside `root` (when
// root is given; internal backslash form). Links in pages come from outside: a file outside
// the work folder is never read.
Bytes ReadPictureFile(const String& fileName, const String& root);

}  // namespace qm::word

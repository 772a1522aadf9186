// Packing a program image into a copy of the run-time, and getting it back.
// The run-time finds the image as RCDATA "A6F2D1FB", language neutral,
// scrambled with the transform of image_scramble.h and ending in a zero byte.
#pragma once
#include <string>

#include "byte_order.h"
#include "resources.h"

namespace quarn {

inline const ResourceId& ImageResourceType() {
  static const ResourceId type = ResourceId::Number(kRtRcdata);
  return type;
}

inline const ResourceId& ImageResourceName() {
  static const ResourceId name = ResourceId::Name(u"A6F2D1FB");
  return name;
}

// The image as stored: terminated by a zero byte (added unless already last), then scrambled.
// Throws Error for an empty image.
Bytes StoredImage(Bytes plain);

// A copy of `runtime` carrying `plain` as its program image. An earlier image,
// in any language, is replaced; every other resource is kept.
Bytes PackImage(Bytes runtime, Bytes plain);

// The stored image unscrambled: what was packed, including the terminating zero.
// Throws Error when `exe` carries no image.
Bytes UnpackImage(Bytes exe);

// The same on files; error messages name the file at fault.
void PackFile(const std::string& image_path, const std::string& runtime_path,
              const std::string& out_path);
void UnpackFile(const std::string& exe_path, const std::string& out_path);

}  // namespace quarn

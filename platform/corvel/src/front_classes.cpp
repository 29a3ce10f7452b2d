// Members of the window system's classes that a program without windows still reaches: an
// empty image.
#include "front.h"

namespace corvel {

IImage::IImage() = default;
IImage::~IImage() = default;

}  // namespace corvel

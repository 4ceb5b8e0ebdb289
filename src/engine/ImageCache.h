#pragma once
// Decoded pictures, shared by every image of the same file.
#include <string>

namespace eng {

// The natural size of a picture; false when the file cannot be read as one.
bool imageSize(const std::string& absolutePath, int& width, int& height);
// As imageSize, from the header of a PNG or JPEG file without decoding the
// picture (which may then still fail to decode); other files are decoded.
bool imageHeaderSize(const std::string& absolutePath, int& width, int& height);

}  // namespace eng

namespace eng {
// Frees every decoded picture and texture and closes the open fonts; what is
// still shown is read again when next drawn. The scene changer calls it at
// every change.
void releaseImageCaches();
}  // namespace eng

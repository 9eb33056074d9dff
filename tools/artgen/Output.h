// Writing and reading the generator's pictures. PNG files carry no time or
// text chunks and JPEG files no comment, so the same picture gives the same bytes.
#pragma once

#include <string>
#include <vector>

#include "Art.h"

namespace art {

// RGBA when `alpha`, else RGB. False with `error` set on failure.
bool EncodePng(const Image& image, bool alpha, std::vector<unsigned char>* out, std::string* error);
bool EncodeJpeg(const Image& image, int quality, std::vector<unsigned char>* out, std::string* error);
// Writes beside the target and renames, so a reader never sees half a file.
bool WriteFileAtomically(const std::string& path, const std::vector<unsigned char>& bytes, std::string* error);
// Reads a PNG or JPEG (by extension) for the contact sheet.
bool ReadPicture(const std::string& path, Image* image, std::string* error);

}  // namespace art

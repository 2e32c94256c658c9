#pragma once
// The program's icon as files for the desktop's icon theme: a PNG picture at any size, scaled by
// area from the icon resource's cells, and an SVG with one rectangle per run of equal cells.

#include "platform/windows_api.h"

#include <string>
#include <vector>

// The icon at size x size pixels, row by row from the top, three bytes (red, green, blue) each.
// An output pixel is the mean of the cells it covers, weighted by how much of each it covers.
std::vector<std::uint8_t> ScaledPixels(const TIconResource& icon, int size);

// A PNG file of the scaled icon, its image data in stored (uncompressed) deflate blocks.
std::string PngOf(const TIconResource& icon, int size);

// An SVG file of the icon, one unit per cell.
std::string SvgOf(const TIconResource& icon);

#pragma once
// The format window's colours, sizes and notes, shared by its layout and its handlers.
#include "widgets/FormatPainters.h"

namespace wybrane {

// Colours as the system gives them (0xBBGGRR).
inline constexpr unsigned kWindowColour = 0xD3D3D3;
inline constexpr unsigned kListColour = 0xC0C0C0;
inline constexpr unsigned kNavy = 0x800000;
inline constexpr unsigned kRed = 0x0000FF;

inline constexpr int kCaptionHeight = 15;

inline constexpr const char* kPrintNote = "Zdjęcia zostaną wykonane zgodnie z wybranym formatem";
inline constexpr const char* kAlbumNote =
    "Kolejność zdjęć w fotoalbumie zostanie zachowana zgodnie z ustawieniami w tym oknie";

} // namespace wybrane

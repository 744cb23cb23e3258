#pragma once
// Twips (1/1440 inch) to pixels and back: 15 twips a pixel at 96 dpi. Every size and place given
// in twips goes through these two; Qt scales the pixels for denser screens. Results are rounded
// to the nearest whole unit.
namespace brevix {

inline constexpr int kTwipsPerPixel = 15;

constexpr int twipsToPixels(int twips)
{
    return twips >= 0 ? (twips + kTwipsPerPixel / 2) / kTwipsPerPixel
                      : -((-twips + kTwipsPerPixel / 2) / kTwipsPerPixel);
}

constexpr int pixelsToTwips(int pixels)
{
    return pixels * kTwipsPerPixel;
}

}  // namespace brevix

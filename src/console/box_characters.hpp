// The double-line box characters of code page 437 that the frames are drawn with.
#pragma once

namespace veltra::box {

inline constexpr char kTopLeft = static_cast<char>(0xC9);      // ╔
inline constexpr char kTopRight = static_cast<char>(0xBB);     // ╗
inline constexpr char kBottomLeft = static_cast<char>(0xC8);   // ╚
inline constexpr char kBottomRight = static_cast<char>(0xBC);  // ╝
inline constexpr char kHorizontal = static_cast<char>(0xCD);   // ═
inline constexpr char kVertical = static_cast<char>(0xBA);     // ║
inline constexpr char kTeeRight = static_cast<char>(0xCC);     // ╠
inline constexpr char kTeeLeft = static_cast<char>(0xB9);      // ╣

}  // namespace veltra::box

/*
 * Keeps its own copy of the last frame and palette, so that after one Set, Draw can repaint at any
 * time and at any area size.
 */
#include "platform/win32/win32_presenter.h"

namespace vokra::platform {

Win32Presenter::Win32Presenter() {
  info_.header.biSize = sizeof(BITMAPINFOHEADER);
  info_.header.biWidth = kFrameWidth;
  info_.header.biHeight = -kFrameHeight;  // top-down, as the frame is
  info_.header.biPlanes = 1;
  info_.header.biBitCount = 8;
  info_.header.biCompression = BI_RGB;
  info_.header.biClrUsed = 256;
}

void Win32Presenter::Set(const uint8_t* frame, int pitch,
                         const uint8_t* paletteRgb) {
  // The copy is packed to 320 bytes a row, a multiple of 4 as DIB rows must be.
  CopyRows(pixels_.data(), kFrameWidth, frame, pitch, kFrameWidth,
           kFrameHeight);
  for (int i = 0; i < 256; ++i) {
    // RGBQUAD stores blue first, the palette red first.
    info_.colours[i] = {paletteRgb[3 * i + 2], paletteRgb[3 * i + 1],
                        paletteRgb[3 * i], 0};
  }
}

void Win32Presenter::Draw(HDC dc, Size area) const {
  const FrameRect fit = FitFrame(area);
  SetStretchBltMode(dc, COLORONCOLOR);
  StretchDIBits(dc, fit.left, fit.top, fit.width, fit.height, 0, 0, kFrameWidth,
                kFrameHeight, pixels_.data(),
                reinterpret_cast<const BITMAPINFO*>(&info_), DIB_RGB_COLORS,
                SRCCOPY);
  const int right = fit.left + fit.width;
  const int bottom = fit.top + fit.height;
  // Only the margins are blacked, so the frame never flashes. At 1920x1080 a 1600x1000 fit leaves
  // 40 rows above and below, 160 columns each side.
  if (fit.top > 0) PatBlt(dc, 0, 0, area.width, fit.top, BLACKNESS);
  if (bottom < area.height) {
    PatBlt(dc, 0, bottom, area.width, area.height - bottom, BLACKNESS);
  }
  if (fit.left > 0) PatBlt(dc, 0, fit.top, fit.left, fit.height, BLACKNESS);
  if (right < area.width) {
    PatBlt(dc, right, fit.top, area.width - right, fit.height, BLACKNESS);
  }
}

}  // namespace vokra::platform

/*
 * Saves what the screen shows under a window's rectangle as a PNG file. SaveWindowPng takes the
 * window's screen rectangle and passes it to CaptureScreen, which copies those screen pixels into
 * a top-down 32-bit DIB. EncodePng turns the pixels into an unfiltered 8-bit RGB PNG compressed
 * with zlib, and WriteWholeFile writes the bytes. Any failing step makes SaveWindowPng return
 * false, and the file is opened only after capture and encoding have succeeded.
 */
#include "tools/window_png.h"

#include <zlib.h>

#include <cstdint>
#include <vector>

#include "base/handles.h"
#include "ui/gdi_handles.h"

namespace {

void PutBigEndian(std::string& out, std::uint32_t value) {
    // Most significant byte first, as PNG requires: 640 (0x280) becomes 00 00 02 80.
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

void PutChunk(std::string& out, const char* type, const std::string& data) {
    PutBigEndian(out, static_cast<std::uint32_t>(data.size()));
    std::string body = std::string(type, 4) + data;
    out += body;
    // The CRC covers the type and the data but not the length.
    PutBigEndian(out, static_cast<std::uint32_t>(
                          crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
}

// The screen's pixels under the rectangle, 32 bits each, top row first, in DIB byte order (B, G, R, x).
std::vector<unsigned char> CaptureScreen(const RECT& rect) {
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    // A negative height makes row 0 the top row, the order PNG stores rows in.
    info.bmiHeader.biHeight = -height;  // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    WindowDc screen(nullptr);
    if (!screen.Get()) return {};
    UniqueMemoryDc memory(CreateCompatibleDC(screen.Get()));
    void* bits = nullptr;
    UniqueBitmap bitmap(CreateDIBSection(screen.Get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!memory || !bitmap || !bits) return {};
    {
        SelectGuard select(memory.get(), bitmap.get());
        if (!BitBlt(memory.get(), 0, 0, width, height, screen.Get(), rect.left, rect.top, SRCCOPY)) return {};
        // Makes sure BitBlt's output has reached the DIB's bits before they are read below.
        GdiFlush();
    }
    const auto* first = static_cast<const unsigned char*>(bits);
    // At 32 bits a pixel every row is a multiple of 4 bytes, so rows carry no padding and the
    // buffer is exactly width * height * 4.
    return std::vector<unsigned char>(first, first + static_cast<size_t>(width) * height * 4);
}

std::string EncodePng(int width, int height, const std::vector<unsigned char>& bgrx) {
    std::string raw;
    // Each row is one filter byte plus 3 bytes a pixel: a width of 100 gives 301 bytes a row.
    raw.reserve(static_cast<size_t>(height) * (static_cast<size_t>(width) * 3 + 1));
    for (int y = 0; y < height; ++y) {
        raw.push_back('\0');  // no filter
        for (int x = 0; x < width; ++x) {
            const unsigned char* p = &bgrx[(static_cast<size_t>(y) * width + x) * 4];
            // DIB order is B, G, R, x; PNG wants R, G, B, and the fourth byte is dropped.
            raw.push_back(static_cast<char>(p[2]));
            raw.push_back(static_cast<char>(p[1]));
            raw.push_back(static_cast<char>(p[0]));
        }
    }
    // compressBound is the worst case; compress2 sets packedSize to the real length, kept at 69.
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(packedSize, '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(raw.data()),
                  static_cast<uLong>(raw.size()), Z_BEST_COMPRESSION) != Z_OK)
        return std::string();
    packed.resize(packedSize);

    std::string header;
    PutBigEndian(header, static_cast<std::uint32_t>(width));
    PutBigEndian(header, static_cast<std::uint32_t>(height));
    // Bit depth 8, colour type 2 (truecolour), then compression, filter and interlace methods all
    // 0.
    header += std::string("\x08\x02\x00\x00\x00", 5);  // 8-bit RGB
    std::string png("\x89PNG\r\n\x1a\n", 8);
    PutChunk(png, "IHDR", header);
    PutChunk(png, "IDAT", packed);
    PutChunk(png, "IEND", std::string());
    return png;
}

bool WriteWholeFile(const std::string& path, const std::string& bytes) {
    UniqueHandle file(ValidOrNull(
        CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr)));
    if (!file) return false;
    DWORD written = 0;
    // True only when every byte was written.
    return WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
           written == bytes.size();
}

}  // namespace

bool SaveWindowPng(HWND window, const std::string& path) {
    RECT rect{};
    if (!GetWindowRect(window, &rect)) return false;
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    // An empty or inverted rectangle would make a zero-size DIB, so nothing is captured.
    if (width <= 0 || height <= 0) return false;
    std::vector<unsigned char> pixels = CaptureScreen(rect);
    if (pixels.empty()) return false;
    std::string png = EncodePng(width, height, pixels);
    return !png.empty() && WriteWholeFile(path, png);
}

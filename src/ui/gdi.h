// Owners for GDI objects, menus, image lists and device contexts: each handle has exactly one
// owner.
#pragma once

#include <windows.h>

#include <commctrl.h>

#include <cstddef>
#include <utility>
#include <vector>

namespace mv {

// Owns one GDI object (font, brush, pen, bitmap) and deletes it when replaced or destroyed.
template <typename Handle> class GdiObject {
public:
    GdiObject() = default;
    explicit GdiObject(Handle handle) : handle_(handle) {}
    GdiObject(const GdiObject&) = delete;
    GdiObject& operator=(const GdiObject&) = delete;
    GdiObject(GdiObject&& other) noexcept : handle_(other.release()) {}
    GdiObject& operator=(GdiObject&& other) noexcept {
        if (this != &other) {
            reset(other.release());
        }
        return *this;
    }
    ~GdiObject() { reset(); }

    Handle get() const { return handle_; }
    explicit operator bool() const { return handle_ != nullptr; }
    void reset(Handle handle = nullptr) {
        if (handle_ != nullptr && handle_ != handle) {
            DeleteObject(handle_);
        }
        handle_ = handle;
    }
    Handle release() {
        Handle handle = handle_;
        handle_ = nullptr;
        return handle;
    }

private:
    Handle handle_ = nullptr;
};

using FontOwner = GdiObject<HFONT>;
using BrushOwner = GdiObject<HBRUSH>;
using PenOwner = GdiObject<HPEN>;
using BitmapOwner = GdiObject<HBITMAP>;

// Solid brushes and one-pixel pens by colour, kept from paint to paint: made and deleted for
// every cell, they were a good part of painting a screen of the grid under Wine. Also a region
// for putting a DC's clipping back. The owner clears it when its colours change.
class ColorGdiCache {
public:
    HBRUSH brush(COLORREF color) {
        return find(brushes_, color, [color] { return CreateSolidBrush(color); });
    }
    HPEN pen(COLORREF color) {
        return find(pens_, color, [color] { return CreatePen(PS_SOLID, 1, color); });
    }
    HRGN scratchRegion() {
        if (!region_) {
            region_.reset(CreateRectRgn(0, 0, 0, 0));
        }
        return region_.get();
    }
    void clear() {
        brushes_.clear();
        pens_.clear();
    }

private:
    // A few colours per theme; the cap only matters if the system colours keep changing.
    static constexpr std::size_t MaxPerKind = 32;
    template <typename Handle, typename Make>
    static Handle find(std::vector<std::pair<COLORREF, GdiObject<Handle>>>& made, COLORREF color,
                       Make make) {
        for (const auto& [key, object] : made) {
            if (key == color) {
                return object.get();
            }
        }
        if (made.size() >= MaxPerKind) {
            made.clear();
        }
        GdiObject<Handle> object(make());
        const Handle handle = object.get();
        if (handle != nullptr) {
            made.emplace_back(color, std::move(object));
        }
        return handle;
    }

    std::vector<std::pair<COLORREF, BrushOwner>> brushes_;
    std::vector<std::pair<COLORREF, PenOwner>> pens_;
    GdiObject<HRGN> region_;
};

// Owns a menu; destroying a menu also destroys its submenus.
class MenuOwner {
public:
    MenuOwner() = default;
    explicit MenuOwner(HMENU menu) : menu_(menu) {}
    MenuOwner(const MenuOwner&) = delete;
    MenuOwner& operator=(const MenuOwner&) = delete;
    ~MenuOwner() { reset(); }
    HMENU get() const { return menu_; }
    void reset(HMENU menu = nullptr) {
        if (menu_ != nullptr && menu_ != menu) {
            DestroyMenu(menu_);
        }
        menu_ = menu;
    }
    // A submenu attached to an owned menu is destroyed with it; the holder only forgets it.
    HMENU release() {
        HMENU menu = menu_;
        menu_ = nullptr;
        return menu;
    }

private:
    HMENU menu_ = nullptr;
};

class ImageListOwner {
public:
    ImageListOwner() = default;
    explicit ImageListOwner(HIMAGELIST list) : list_(list) {}
    ImageListOwner(const ImageListOwner&) = delete;
    ImageListOwner& operator=(const ImageListOwner&) = delete;
    ~ImageListOwner() { reset(); }
    HIMAGELIST get() const { return list_; }
    explicit operator bool() const { return list_ != nullptr; }
    void reset(HIMAGELIST list = nullptr) {
        if (list_ != nullptr && list_ != list) {
            ImageList_Destroy(list_);
        }
        list_ = list;
    }

private:
    HIMAGELIST list_ = nullptr;
};

// A window's DC from GetDC, released on scope exit.
class WindowDC {
public:
    explicit WindowDC(HWND window) : window_(window), dc_(GetDC(window)) {}
    WindowDC(const WindowDC&) = delete;
    WindowDC& operator=(const WindowDC&) = delete;
    ~WindowDC() {
        if (dc_ != nullptr) {
            ReleaseDC(window_, dc_);
        }
    }
    HDC get() const { return dc_; }
    explicit operator bool() const { return dc_ != nullptr; }

private:
    HWND window_;
    HDC dc_;
};

// A memory DC from CreateCompatibleDC, deleted on scope exit.
class MemoryDC {
public:
    explicit MemoryDC(HDC reference) : dc_(CreateCompatibleDC(reference)) {}
    MemoryDC(const MemoryDC&) = delete;
    MemoryDC& operator=(const MemoryDC&) = delete;
    ~MemoryDC() {
        if (dc_ != nullptr) {
            DeleteDC(dc_);
        }
    }
    HDC get() const { return dc_; }
    explicit operator bool() const { return dc_ != nullptr; }

private:
    HDC dc_;
};

// Selects an object into a DC and puts the previous one back on scope exit.
class SelectGuard {
public:
    SelectGuard(HDC dc, HGDIOBJ object)
        : dc_(dc), previous_(object ? SelectObject(dc, object) : nullptr) {}
    SelectGuard(const SelectGuard&) = delete;
    SelectGuard& operator=(const SelectGuard&) = delete;
    ~SelectGuard() {
        if (previous_ != nullptr) {
            SelectObject(dc_, previous_);
        }
    }

private:
    HDC dc_;
    HGDIOBJ previous_;
};

// BeginPaint / EndPaint.
class PaintScope {
public:
    explicit PaintScope(HWND window) : window_(window) { dc_ = BeginPaint(window, &paint_); }
    PaintScope(const PaintScope&) = delete;
    PaintScope& operator=(const PaintScope&) = delete;
    ~PaintScope() { EndPaint(window_, &paint_); }
    HDC dc() const { return dc_; }
    const PAINTSTRUCT& paint() const { return paint_; }

private:
    HWND window_;
    PAINTSTRUCT paint_{};
    HDC dc_ = nullptr;
};

} // namespace mv

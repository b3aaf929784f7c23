#pragma once
// A strip of equally wide images with alpha that the tool bars and the channel list draw small images
// from, in three looks made once at load time: the images as they are, a darkened copy (pressed and
// checked) and a lightened copy (disabled), each blended 160/256 toward opaque black or white with the
// alpha left as it was (foundation/image_blend.h). The images come from a strip image or from one SVG
// document per image.
#include "foundation/image_blend.h"

#include <wx/bitmap.h>
#include <wx/image.h>

#include <array>
#include <span>
#include <string_view>
#include <vector>

class wxDC;

class PngImageList {
public:
    PngImageList() = default;
    virtual ~PngImageList() = default;

    // Cuts the strip into images imageWidth wide and makes the copies. Throws std::invalid_argument
    // "Invalid PNG resource" when the strip is not a valid image or its width is not a whole number of
    // images; the list is then left without images.
    void loadFromImage(const wxImage &strip, int imageWidth);
    // One image per SVG document, rendered at the size (in logical pixels) times the display's scale
    // factor, so that a display of scale 2 draws every device pixel of it and the images stay crisp.
    // Throws std::runtime_error "Unable to load SVG image" when a document renders nothing; the list is
    // then left without images.
    void loadFromSvg(std::span<const std::string_view> documents, const wxSize &size, double scale = 1.0);

    bool hasImages() const { return !images_[0].empty(); }
    int imageCount() const { return static_cast<int>(images_[0].size()); }
    // The images' size in logical pixels, and how many device pixels each logical pixel has.
    int imageWidth() const { return size_.x; }
    int imageHeight() const { return size_.y; }
    double scale() const { return scale_; }

    // Draws image `index` with its alpha at (x, y) in the look the state picks (stateImageFor); nothing
    // for an index outside the list.
    void draw(wxDC &dc, int x, int y, int index, unsigned state) const;

    // Makes the disabled copies again, blended toward the target instead (white until told otherwise;
    // later loads keep the target).
    void setDisabledTarget(BlendTarget target);

    // One image in one look; an invalid bitmap for an index outside the list.
    wxBitmap bitmap(int index, StateImage look) const;

private:
    void clear();
    void addImage(wxImage image, double scale);

    std::array<std::vector<wxBitmap>, 3> images_; // by StateImage
    wxSize size_;
    double scale_ = 1.0;
    BlendTarget disabledTarget_ = kBlendWhite;
};

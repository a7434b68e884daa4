#pragma once
// Where the names of the objects on the picture go: beside each object's outline, on the first
// side where the name covers no other name and stays inside the picture (inside the outline of
// an object larger than the picture). Objects come largest first, so the big ones choose first;
// a name that finds no free side is left out rather than laid over another.

#include <optional>
#include <vector>

namespace nightloom::solving {

// A rectangle in picture pixels, from its top-left corner.
struct Box {
    double x = 0, y = 0, width = 0, height = 0;

    double right() const { return x + width; }
    double bottom() const { return y + height; }
    bool intersects(const Box& other) const {
        return x < other.right() && other.x < right() && y < other.bottom() && other.y < bottom();
    }
    bool inside(double picture_width, double picture_height) const {
        return x >= 0 && y >= 0 && right() <= picture_width && bottom() <= picture_height;
    }
};

struct LabelRequest {
    double x = 0, y = 0;  // the object's centre, in picture pixels
    double radius = 0;    // of its outline
    double width = 0, height = 0;  // of its name, in the same units
};

// One entry per request, in order: the name's box, or nothing when it does not fit.
std::vector<std::optional<Box>> place_labels(const std::vector<LabelRequest>& requests, double picture_width,
                                             double picture_height);

// A name's width as a sans-serif face of that height sets it, on average: for those that lay
// names out without the font at hand (the viewer page's overlay).
double estimated_label_width(int characters, double height);

}  // namespace nightloom::solving

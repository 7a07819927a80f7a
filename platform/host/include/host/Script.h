// The host's library-part script interpreter: runs the 3D, 2D and value-list sections of a library part and
// builds the 3D bodies of a placed part. One interpreter serves the host's 3D model and the tests.
//
// The language is the subset that generated parts use (docs/host-script-language.md): comments from "!",
// assignments and arithmetic expressions, the attribute statements MATERIAL and PEN, the transformations
// mul, ADD, ROTX/ROTY/ROTZ (degrees), XFORM and DEL n / DEL TOP, the primitives VERT, VECT, EDGE, PGON and
// BODY, EXTRUDE with its contour rows, the cuts CUTPLANE, CUTPOLY, CUTPOLYA and CUTEND, WALLHOLE, LIN_,
// HOTSPOT, and in the 2D section PROJECT2 and HOTSPOT2, in the value-list section HIDEPARAMETER. Anything
// else is refused with its line number; every name must resolve, DEL never removes more transformations than
// were pushed, every CUTEND closes a cut, and edge and polygon references stay in range.
#pragma once

#include "host/Model3D.h"
#include "host/Project.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace host::script {

enum class Section { Body3D, Drawing2D, ValueList };

struct Value {
    Value() = default;
    Value(bool isText_, double number_, std::string text_) : isText(isText_), number(number_), text(std::move(text_)) {}
    // An array of numbers of `columns` columns.
    static Value Array(std::vector<double> cells, int32_t columns) {
        Value v;
        v.cells = std::move(cells);
        v.columns = columns;
        return v;
    }

    bool isText = false;
    double number = 0;
    std::string text;
    // An array parameter's cells, rows first (read as name[row] or name[row][column], from 1); empty for a
    // scalar.
    std::vector<double> cells;
    int32_t columns = 0;
};

// Variables by name, upper-cased (names are compared ignoring letter case).
using Variables = std::map<std::string, Value>;

struct Diagnostic {
    int line = 0;
    std::string text;
};

struct Line3D {
    Vertex3D a, b;
};

struct ScriptResult {
    bool ok = false;
    Diagnostic error;                 // the first refusal when not ok
    std::vector<Body3D> bodies;       // in the part's own coordinates
    std::vector<Vertex3D> hotspots;
    std::vector<Line3D> lines;
    int wallHoles = 0;                // WALLHOLE polygons read
    int transformsLeft = 0;           // transformations still pushed at the end
};

// Runs a section against the part's variables. Bodies, lines and hot spots come out in the part's own
// coordinates, with every transformation applied.
ScriptResult RunScript(Section section, std::string_view text, const Variables& variables);

// Runs of 3D scripts kept for the placements that follow: a script's bodies depend on its text and its variables
// alone, and many placed parts share both (the same window in many walls). A few runs are kept, the oldest
// replaced first, so that parts that all differ cost no more than a few kept results.
class ScriptRuns {
public:
    // The run of the 3D section `text` against `variables`: made once for as long as it is kept. The answer
    // stays valid until the next call.
    const ScriptResult& Run(std::string_view text, const Variables& variables);

private:
    static constexpr size_t kKept = 8;
    struct Kept {
        size_t hash = 0;
        std::string key; // the text and every variable's name and value, byte for byte
        ScriptResult result;
    };
    std::vector<Kept> kept_;
    size_t next_ = 0; // the entry replaced next once all are in use
};

// The variables a placed part's script sees: A, B (and, for a part without its own, ZZYZX) from the sizes,
// then every parameter, arrays of numbers by their cells; angle parameters (type 3) are stored in radians and seen
// in degrees.
Variables VariablesOf(const std::vector<StoredParam>& params, double a, double b);
// Parameter values of an instance over the part's defaults (matched by name, ignoring letter case).
std::vector<StoredParam> MergeParams(const std::vector<StoredParam>& defaults, const std::vector<StoredParam>& own);

// Measures of bodies: the enclosed volume (by the divergence theorem over the polygons), and the box.
double BodyVolume(const Body3D& body);
bool BodiesBox(const std::vector<Body3D>& bodies, Vertex3D& min, Vertex3D& max);

} // namespace host::script

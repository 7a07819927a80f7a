// The generator of benchmark IFC 2x2 STEP files: plain text output, independent of the reader and writer
// it measures.
#include "StepGenerator.h"

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

namespace edmkit::bench {
namespace {

// Builds one STEP file front to back in a single pass. Out numbers each instance, buffers its text
// and counts the bytes; later instances refer to it by the returned number, so what is referred to
// has to be written first. GenerateIfcFile writes the header, owner, units and the project, site
// and building once, then storeys of up to 400 elements until the byte count reaches the target,
// and last the relations that need the full storey list. Dimensions, names and ids derive from
// loop counters, with no clock or random source, so runs with equal arguments are comparable.
class Out {
public:
    // The FILE is borrowed: the caller opens it and closes it after this object is gone. Reserving
    // the flush threshold of 1 MiB up front spares the buffer its step-by-step growth.
    explicit Out(FILE* f) : f_(f) { buf_.reserve(1 << 20); }
    // Empties the buffer while the FILE is still open, which is why the object must end before
    // fclose. After an explicit Flush it finds nothing left to write.
    ~Out() { Flush(); }
    // Appends "#n=" + text + ";\n" and answers n.
    uint64_t Inst(const char* fmt, ...) __attribute__((format(printf, 2, 3))) {
        // The increment comes first, so the first instance is #1 and 0 is free to mean "none", as
        // lastWall uses it in GenerateIfcFile.
        uint64_t id = ++next_;
        char line[4096];
        int n = std::snprintf(line, sizeof line, "#%llu=", static_cast<unsigned long long>(id));
        va_list ap;
        va_start(ap, fmt);
        n += std::vsnprintf(line + n, sizeof line - size_t(n), fmt, ap);
        va_end(ap);
        Raw(line, size_t(n));
        Raw(";\n", 2);
        return id;
    }
    // All output passes through here, so bytes_ includes what still waits in the buffer. The size
    // loops can therefore stop at the element that reaches the target, not up to 1 MiB later.
    void Raw(const char* s, size_t n) {
        buf_.append(s, n);
        bytes_ += n;
        if (buf_.size() >= (1 << 20)) Flush();
    }
    void Raw(const std::string& s) { Raw(s.data(), s.size()); }
    void Flush() {
        // A short write clears ok_ for good, and the buffer is emptied even then. Generation runs
        // on to its end with bounded memory, and the failure shows once, in the final result.
        if (!buf_.empty() && std::fwrite(buf_.data(), 1, buf_.size(), f_) != buf_.size()) ok_ = false;
        buf_.clear();
    }
    uint64_t bytes() const { return bytes_; }
    // Knows only about text already flushed; call Flush first to have the last buffer counted in.
    bool ok() const { return ok_; }

private:
    FILE* f_;
    std::string buf_;
    uint64_t next_ = 0;
    uint64_t bytes_ = 0;
    bool ok_ = true;
};

// IFC GlobalIds: 22 characters of the IFC base-64 alphabet, the first one of 0-3; unique per counter.
std::string GlobalId(uint64_t n) {
    static const char kAlphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz_$";
    std::string g(22, '0');
    // The multiplier is odd, so the product modulo 2^64 still differs for each n, while
    // neighbouring counters get unlike endings. Eleven characters of 6 bits take in all 64 bits.
    // For n = 1 the low six bits are 21, so the id ends in 'L'.
    uint64_t x = n * 0x9E3779B97F4A7C15ull;
    for (int i = 21; i >= 11; --i, x >>= 6) g[size_t(i)] = kAlphabet[x & 63];
    // The plain counter fills the ten characters before that, lowest digit at index 10: n = 65
    // puts '1' at both index 9 and index 10.
    uint64_t y = n;
    for (int i = 10; i >= 1; --i, y >>= 6) g[size_t(i)] = kAlphabet[y & 63];
    // The 21 characters behind it already carry 126 of the 128 bits of a GlobalId, so only two
    // bits are left for the first one.
    g[0] = '1';
    return g;
}

// Formats ids as a STEP list of references: {5, 8} gives "(#5,#8)" and an empty vector gives "()".
std::string IdList(const std::vector<uint64_t>& ids) {
    std::string s = "(";
    for (size_t i = 0; i < ids.size(); ++i) {
        if (i) s += ',';
        s += '#' + std::to_string(ids[i]);
    }
    return s + ")";
}

} // namespace

// Forwards to the full overload with default options, in which all the extras are off.
bool GenerateIfcFile(const char* path, uint64_t targetBytes, uint64_t* written) {
    return GenerateIfcFile(path, targetBytes, GeneratorOptions(), written);
}

bool GenerateIfcFile(const char* path, uint64_t targetBytes, const GeneratorOptions& options, uint64_t* written) {
    // Binary mode keeps "\n" as one byte on platforms that would translate it, so the byte count
    // matches the file's size. If the open fails, *written is left untouched.
    FILE* f = std::fopen(path, "wb");
    if (!f) return false;
    uint64_t guid = 0;
    bool ok;
    {
        Out o(f);
        o.Raw("ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION(('ViewDefinition [CoordinationView]'),'2;1');\n"
              "FILE_NAME('bench.ifc','2026-01-01T00:00:00',('Bench'),('Bench'),'PreProc','Generator','');\n"
              "FILE_SCHEMA(('IFC2X2_FINAL'));\nENDSEC;\nDATA;\n");
        uint64_t person = o.Inst("IFCPERSON($,'Doe','Jane',$,$,$,$,$)");
        uint64_t org = o.Inst("IFCORGANIZATION($,'Bench Works',$,$,$)");
        uint64_t po = o.Inst("IFCPERSONANDORGANIZATION(#%llu,#%llu,$)", (unsigned long long)person,
                             (unsigned long long)org);
        uint64_t app = o.Inst("IFCAPPLICATION(#%llu,'1.0','Generator','GEN')", (unsigned long long)org);
        auto oh = o.Inst("IFCOWNERHISTORY(#%llu,#%llu,$,.ADDED.,$,$,$,1700000000)", (unsigned long long)po,
                         (unsigned long long)app);
        // Variadic arguments are not converted to what the format asks for, so ids must be exactly
        // unsigned long long for %llu. That is also the reason for the casts on uint64_t ids
        // further down.
        const unsigned long long OH = oh;
        // Lengths are in millimetres but areas and volumes in metres, so a coordinate of 3000. is
        // three metres while an area of 2.5 is square metres.
        uint64_t u1 = o.Inst("IFCSIUNIT(*,.LENGTHUNIT.,.MILLI.,.METRE.)");
        uint64_t u2 = o.Inst("IFCSIUNIT(*,.AREAUNIT.,$,.SQUARE_METRE.)");
        uint64_t u3 = o.Inst("IFCSIUNIT(*,.VOLUMEUNIT.,$,.CUBIC_METRE.)");
        uint64_t u4 = o.Inst("IFCSIUNIT(*,.PLANEANGLEUNIT.,$,.RADIAN.)");
        uint64_t units = o.Inst("IFCUNITASSIGNMENT(%s)", IdList({u1, u2, u3, u4}).c_str());
        // These points, directions and the world placement are written once and shared by
        // reference from all storeys, so the bulk of the file comes from the elements.
        const unsigned long long origin = o.Inst("IFCCARTESIANPOINT((0.,0.,0.))");
        const unsigned long long origin2 = o.Inst("IFCCARTESIANPOINT((0.,0.))");
        const unsigned long long dz = o.Inst("IFCDIRECTION((0.,0.,1.))");
        const unsigned long long dx = o.Inst("IFCDIRECTION((1.,0.,0.))");
        const unsigned long long world = o.Inst("IFCAXIS2PLACEMENT3D(#%llu,#%llu,#%llu)", origin, dz, dx);
        const unsigned long long ctx =
            o.Inst("IFCGEOMETRICREPRESENTATIONCONTEXT($,'Model',3,1.E-05,#%llu,$)", world);
        uint64_t project = o.Inst("IFCPROJECT('%s',#%llu,'Bench project',$,$,$,$,(#%llu),#%llu)",
                                  GlobalId(++guid).c_str(), OH, ctx, (unsigned long long)units);
        // Placements form a chain: the site stands in the world, the building on the site, storeys
        // on the building and elements on their storey. Site and building both reuse the world
        // axes, so neither adds an offset.
        const unsigned long long sitePl = o.Inst("IFCLOCALPLACEMENT($,#%llu)", world);
        uint64_t site = o.Inst("IFCSITE('%s',#%llu,'Site',$,$,#%llu,$,$,.ELEMENT.,(47,30,0),(8,32,0),410.5,$,$)",
                               GlobalId(++guid).c_str(), OH, sitePl);
        const unsigned long long bldPl = o.Inst("IFCLOCALPLACEMENT(#%llu,#%llu)", sitePl, world);
        uint64_t building = o.Inst("IFCBUILDING('%s',#%llu,'Building',$,$,#%llu,$,$,.ELEMENT.,$,$,$)",
                                   GlobalId(++guid).c_str(), OH, bldPl);
        o.Inst("IFCRELAGGREGATES('%s',#%llu,$,$,#%llu,(#%llu))", GlobalId(++guid).c_str(), OH,
               (unsigned long long)project, (unsigned long long)site);
        o.Inst("IFCRELAGGREGATES('%s',#%llu,$,$,#%llu,(#%llu))", GlobalId(++guid).c_str(), OH,
               (unsigned long long)site, (unsigned long long)building);

        std::vector<uint64_t> storeys;
        uint64_t element = 0;
        // The first storey is made whatever the target. A further one starts only while bytes are
        // missing, which means the storey before it ran to its full 400 elements; only the last
        // can be shorter.
        for (int s = 0; s == 0 || o.bytes() < targetBytes; ++s) {
            // Used twice, as the z of the storey's placement and as its Elevation attribute, which
            // have to agree. Storey 2 lies at 6000 mm, and its elements keep z = 0 relative to it.
            double elevation = 3000.0 * s;
            unsigned long long sp = o.Inst("IFCCARTESIANPOINT((0.,0.,%.1f))", elevation);
            unsigned long long sa = o.Inst("IFCAXIS2PLACEMENT3D(#%llu,$,$)", sp);
            unsigned long long stPl = o.Inst("IFCLOCALPLACEMENT(#%llu,#%llu)", bldPl, sa);
            uint64_t storey = o.Inst("IFCBUILDINGSTOREY('%s',#%llu,'Storey %d',$,$,#%llu,$,$,.ELEMENT.,%.1f)",
                                     GlobalId(++guid).c_str(), OH, s, stPl, elevation);
            storeys.push_back(storey);
            // Two lists for different relations: contained holds the products, layered the shape
            // representations of the elements.
            std::vector<uint64_t> contained, layered;
            uint64_t lastWall = 0; // of this storey
            // A later edition's styles, made once per storey: a colour with a name, a surface style with its
            // name and side in that edition's order, and the rendering.
            unsigned long long surfaceStyle = 0;
            if (options.laterSchema) {
                // The remainder keeps the red component within the 0 to 1 a colour allows: storey
                // 1234 gets 0.234.
                unsigned long long colour = o.Inst("IFCCOLOURRGB($,%.3f,0.568,0.788)", 0.001 * double(s % 1000));
                unsigned long long rendering =
                    o.Inst("IFCSURFACESTYLERENDERING(#%llu,0.,$,$,$,$,$,$,.NOTDEFINED.)", colour);
                surfaceStyle = o.Inst("IFCSURFACESTYLE('Material %d',.BOTH.,(#%llu))", s, rendering);
            }
            // The first four elements are made even when the target is already reached, so no
            // storey lacks one of the four kinds. From then on the size is tested before each
            // element.
            for (int k = 0; k < 400 && (k < 4 || o.bytes() < targetBytes); ++k) {
                ++element;
                // Lays the elements out in rows of 20: k = 47 is column 7 of row 2, so x = 960.75
                // and y = 1822.125 in storey 0. The small shift by storey keeps x from repeating
                // exactly from one storey to the next.
                double x = 137.25 * double(k % 20) + 0.125 * double(s), y = 911.0625 * double(k / 20);
                unsigned long long p = o.Inst("IFCCARTESIANPOINT((%.4f,%.4f,0.))", x, y);
                unsigned long long a = o.Inst("IFCAXIS2PLACEMENT3D(#%llu,#%llu,#%llu)", p, dz, dx);
                unsigned long long pl = o.Inst("IFCLOCALPLACEMENT(#%llu,#%llu)", stPl, a);
                unsigned long long item, rep;
                const char* repType;
                int kind = k % 4; // 0 wall, 1 slab, 2 column, 3 proxy with a brep
                // Takes every second proxy: k = 7, 15, 23 are tessellated while k = 3, 11, 19
                // remain breps. A storey cut off after four elements thus has only the brep.
                const bool tessellated = options.laterSchema && kind == 3 && (k / 4) % 2 == 1;
                if (tessellated) {
                    // A later edition's tessellated box: a point list and a triangulated face set.
                    double w = 400.0 + double(k % 11), d = 600.0 + double(k % 13), h = 900.0 + double(k % 17);
                    // The corners go round the bottom from the origin, then round the top in the
                    // same order, as in the brep's table below. The arguments after the format
                    // must follow that order, one for each %.3f.
                    unsigned long long points = o.Inst(
                        "IFCCARTESIANPOINTLIST3D(((0.,0.,0.),(%.3f,0.,0.),(%.3f,%.3f,0.),(0.,%.3f,0.),(0.,0.,%.3f),"
                        "(%.3f,0.,%.3f),(%.3f,%.3f,%.3f),(0.,%.3f,%.3f)),$)",
                        w, w, d, d, h, w, h, w, d, h, d, h);
                    // Indices into the point list start at 1, unlike the 0-based table of the
                    // brep. Two triangles make one side of the box, twelve in all; (1,3,2) and
                    // (1,4,3) are the bottom.
                    item = o.Inst("IFCTRIANGULATEDFACESET(#%llu,$,.T.,((1,3,2),(1,4,3),(5,6,7),(5,7,8),(1,2,6),"
                                  "(1,6,5),(2,3,7),(2,7,6),(3,4,8),(3,8,7),(4,1,5),(4,5,8)),$)",
                                  points);
                    repType = "Tessellation";
                } else if (kind < 3) {
                    // A slab is the same solid as a wall or column with a deeper profile and a
                    // lower extrusion. For k = 5, a slab, the profile is 1068.5 by 5000 and the
                    // height 200.
                    double len = 1000.0 + 13.7 * double(k), thick = kind == 1 ? 5000.0 : 240.0 + k % 7;
                    unsigned long long pp = o.Inst("IFCAXIS2PLACEMENT2D(#%llu,$)", origin2);
                    unsigned long long prof =
                        o.Inst("IFCRECTANGLEPROFILEDEF(.AREA.,$,#%llu,%.3f,%.3f)", pp, len, thick);
                    unsigned long long ip = o.Inst("IFCAXIS2PLACEMENT3D(#%llu,$,$)", origin);
                    item = o.Inst("IFCEXTRUDEDAREASOLID(#%llu,#%llu,#%llu,%.1f)", prof, ip, dz,
                                  kind == 1 ? 200.0 : 2800.0 + double(k % 3) * 0.5);
                    repType = "SweptSolid";
                } else {
                    double w = 400.0 + double(k % 11), d = 600.0 + double(k % 13), h = 900.0 + double(k % 17);
                    const double c[8][3] = {{0, 0, 0}, {w, 0, 0}, {w, d, 0}, {0, d, 0},
                                            {0, 0, h}, {w, 0, h}, {w, d, h}, {0, d, h}};
                    unsigned long long v[8];
                    // All eight corners get the same x offset, so the box moves without changing
                    // its shape: for k = 3 corner 1 lies at 403.003. The points are written per
                    // brep, not shared between proxies.
                    for (int i = 0; i < 8; ++i)
                        v[i] = o.Inst("IFCCARTESIANPOINT((%.3f,%.3f,%.3f))", c[i][0] + 0.001 * k, c[i][1], c[i][2]);
                    // Each face lists its corners anticlockwise as seen from outside, so normals
                    // point out of the solid; the bottom {0, 3, 2, 1} faces down. Keep that turn
                    // when editing the table. Inside this block the name f hides the file handle.
                    const int f[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4},
                                         {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}};
                    std::vector<uint64_t> faces;
                    for (auto& q : f) {
                        unsigned long long loop = o.Inst("IFCPOLYLOOP((#%llu,#%llu,#%llu,#%llu))", v[q[0]], v[q[1]],
                                                         v[q[2]], v[q[3]]);
                        // .T. takes the loop in its own direction, so the order in the table
                        // decides the normal.
                        unsigned long long bound = o.Inst("IFCFACEOUTERBOUND(#%llu,.T.)", loop);
                        faces.push_back(o.Inst("IFCFACE((#%llu))", bound));
                    }
                    unsigned long long shell = o.Inst("IFCCLOSEDSHELL(%s)", IdList(faces).c_str());
                    item = o.Inst("IFCFACETEDBREP(#%llu)", shell);
                    repType = "Brep";
                }
                // The type label has to fit the item it lists, which is why each branch above sets
                // repType together with item.
                rep = o.Inst("IFCSHAPEREPRESENTATION(#%llu,'Body','%s',(#%llu))", ctx, repType, item);
                if (options.laterSchema) {
                    // The style given straight, without the assignment 2x2 puts between.
                    o.Inst("IFCSTYLEDITEM(#%llu,(#%llu),$)", item, surfaceStyle);
                    // The layer takes the whole representation, while the style is attached to the
                    // single item inside it.
                    layered.push_back(rep);
                }
                unsigned long long shape = o.Inst("IFCPRODUCTDEFINITIONSHAPE($,$,(#%llu))", rep);
                // Kept in a named string because the branches below pass its c_str(), and drawn
                // once so that an element uses one number whichever branch runs.
                std::string g = GlobalId(++guid);
                uint64_t el;
                switch (kind) {
                case 0:
                    // Both forms carry the escape \X2\00E9\X0\, the STEP spelling of a character
                    // outside ASCII, so a reader has to decode strings and not just copy them.
                    if (options.laterSchema)
                        el = o.Inst("IFCWALLSTANDARDCASE('%s',#%llu,'Wall %llu','Generated wall \\X2\\00E9\\X0\\',$,"
                                    "#%llu,#%llu,'W%llu',.STANDARD.)",
                                    g.c_str(), OH, (unsigned long long)element, pl, shape, (unsigned long long)element);
                    else
                        el = o.Inst("IFCWALL('%s',#%llu,'Wall %llu','Generated wall \\X2\\00E9\\X0\\',$,#%llu,#%llu,'W%llu')",
                                    g.c_str(), OH, (unsigned long long)element, pl, shape, (unsigned long long)element);
                    break;
                case 1:
                    el = o.Inst("IFCSLAB('%s',#%llu,'Slab %llu',$,$,#%llu,#%llu,$,.FLOOR.)", g.c_str(), OH,
                                (unsigned long long)element, pl, shape);
                    break;
                case 2:
                    el = o.Inst(options.laterSchema ? "IFCCOLUMN('%s',#%llu,'Column %llu',$,$,#%llu,#%llu,$,.COLUMN.)"
                                                    : "IFCCOLUMN('%s',#%llu,'Column %llu',$,$,#%llu,#%llu,$)",
                                g.c_str(), OH, (unsigned long long)element, pl, shape);
                    break;
                default:
                    // The last attribute is an enumeration in which 2x2 knows ELEMENT; NOTDEFINED
                    // is a literal it does not have there.
                    el = o.Inst("IFCBUILDINGELEMENTPROXY('%s',#%llu,'Proxy %llu',$,$,#%llu,#%llu,$,.%s.)",
                                g.c_str(), OH, (unsigned long long)element, pl, shape,
                                options.laterSchema ? "NOTDEFINED" : "ELEMENT");
                    break;
                }
                contained.push_back(el);
                // lastWall starts at 0 in each storey, so the first wall has no partner and no
                // connection crosses storeys. A full storey has 100 walls and 99 connections, each
                // joining the start of the new wall to the end of the one before.
                if (options.relations && kind == 0) {
                    if (lastWall)
                        o.Inst("IFCRELCONNECTSPATHELEMENTS('%s',#%llu,$,$,$,#%llu,#%llu,(),(),.ATSTART.,.ATEND.)",
                               GlobalId(++guid).c_str(), OH, (unsigned long long)lastWall, (unsigned long long)el);
                    lastWall = el;
                }
                if (options.relations && kind == 1) {
                    // A covering of the slab: its own placement and body, a thin layer on the slab's top.
                    unsigned long long cp = o.Inst("IFCCARTESIANPOINT((%.4f,%.4f,200.))", x, y);
                    unsigned long long ca = o.Inst("IFCAXIS2PLACEMENT3D(#%llu,#%llu,#%llu)", cp, dz, dx);
                    unsigned long long cpl = o.Inst("IFCLOCALPLACEMENT(#%llu,#%llu)", stPl, ca);
                    unsigned long long cpp = o.Inst("IFCAXIS2PLACEMENT2D(#%llu,$)", origin2);
                    // Length and depth repeat the slab's profile, so both rectangles coincide:
                    // 1068.5 by 5000 for k = 5. Likewise the 200 in the covering's placement
                    // equals the slab's height. Change these together with the slab's numbers.
                    unsigned long long cprof = o.Inst("IFCRECTANGLEPROFILEDEF(.AREA.,$,#%llu,%.3f,5000.)", cpp,
                                                      1000.0 + 13.7 * double(k));
                    unsigned long long cip = o.Inst("IFCAXIS2PLACEMENT3D(#%llu,$,$)", origin);
                    unsigned long long citem = o.Inst("IFCEXTRUDEDAREASOLID(#%llu,#%llu,#%llu,20.)", cprof, cip, dz);
                    unsigned long long crep =
                        o.Inst("IFCSHAPEREPRESENTATION(#%llu,'Body','SweptSolid',(#%llu))", ctx, citem);
                    unsigned long long cshape = o.Inst("IFCPRODUCTDEFINITIONSHAPE($,$,(#%llu))", crep);
                    uint64_t covering =
                        o.Inst("IFCCOVERING('%s',#%llu,'Covering %llu',$,$,#%llu,#%llu,$,.FLOORING.)",
                               GlobalId(++guid).c_str(), OH, (unsigned long long)element, cpl, cshape);
                    // The covering joins the storey's contents but does not raise element, so it
                    // bears the number of its slab.
                    contained.push_back(covering);
                    o.Inst("IFCRELCOVERSBLDGELEMENTS('%s',#%llu,$,$,#%llu,(#%llu))", GlobalId(++guid).c_str(), OH,
                           (unsigned long long)el, (unsigned long long)covering);
                }
                unsigned long long p1 = o.Inst("IFCPROPERTYSINGLEVALUE('Reference',$,IFCIDENTIFIER('R-%llu'),$)",
                                               (unsigned long long)element);
                // Kinds repeat every four elements, so the parity of k separates them: slabs and
                // proxies get T, walls and columns F.
                unsigned long long p2 =
                    o.Inst("IFCPROPERTYSINGLEVALUE('IsExternal',$,IFCBOOLEAN(.%c.),$)", k % 2 ? 'T' : 'F');
                unsigned long long p3 = o.Inst("IFCPROPERTYSINGLEVALUE('ThermalTransmittance',$,IFCREAL(%.6f),$)",
                                               0.25 + 0.001 * double(k));
                // Names its unit, the millimetre u1, where the other properties leave that place
                // empty; a reader meets both cases on each element.
                unsigned long long p4 = o.Inst("IFCPROPERTYSINGLEVALUE('Height',$,IFCLENGTHMEASURE(%.2f),#%llu)",
                                               2800.0 + double(k % 5), (unsigned long long)u1);
                // The list is built as text because its length depends on the options: four
                // references here, six with the later schema.
                std::string props = "#" + std::to_string(p1) + ",#" + std::to_string(p2) + ",#" + std::to_string(p3) +
                                    ",#" + std::to_string(p4);
                if (options.laterSchema) {
                    // Measure types of a later edition.
                    unsigned long long p5 =
                        o.Inst("IFCPROPERTYSINGLEVALUE('LastInspection',$,IFCDATE('2026-%02d-01'),$)", 1 + k % 12);
                    // The 1 added to the remainder keeps the value in 1 to 5, as a positive
                    // integer may not be 0. The month above works the same way: k = 11 gives 12
                    // and k = 12 starts again at 01.
                    unsigned long long p6 =
                        o.Inst("IFCPROPERTYSINGLEVALUE('Layers',$,IFCPOSITIVEINTEGER(%d),$)", 1 + k % 5);
                    props += ",#" + std::to_string(p5) + ",#" + std::to_string(p6);
                }
                unsigned long long ps = o.Inst("IFCPROPERTYSET('%s',#%llu,'Pset_Common',$,(%s))",
                                               GlobalId(++guid).c_str(), OH, props.c_str());
                o.Inst("IFCRELDEFINESBYPROPERTIES('%s',#%llu,$,$,(#%llu),#%llu)", GlobalId(++guid).c_str(), OH,
                       (unsigned long long)el, ps);
                if (options.laterSchema) {
                    // Quantities with the later edition's Formula.
                    unsigned long long q1 =
                        o.Inst("IFCQUANTITYLENGTH('Length',$,$,%.1f,$)", 1000.0 + 13.7 * double(k));
                    // Written in square metres, as the project's area unit demands, while the
                    // length before it is in millimetres.
                    unsigned long long q2 =
                        o.Inst("IFCQUANTITYAREA('NetSideArea',$,$,%.3f,$)", 2.5 + 0.01 * double(k));
                    unsigned long long q3 =
                        o.Inst("IFCQUANTITYVOLUME('NetVolume',$,$,%.4f,$)", 0.6 + 0.001 * double(k));
                    unsigned long long qs =
                        o.Inst("IFCELEMENTQUANTITY('%s',#%llu,'Qto_Base',$,$,(#%llu,#%llu,#%llu))",
                               GlobalId(++guid).c_str(), OH, q1, q2, q3);
                    o.Inst("IFCRELDEFINESBYPROPERTIES('%s',#%llu,$,$,(#%llu),#%llu)", GlobalId(++guid).c_str(), OH,
                           (unsigned long long)el, qs);
                }
            }
            // Has no shape and stands directly on the storey's placement. It must be added before
            // the relations below are written, since they print contained as it is at that moment.
            if (options.unconvertedProducts)
                contained.push_back(o.Inst("IFCVIRTUALELEMENT('%s',#%llu,'Boundary %d',$,$,#%llu,$,$)",
                                           GlobalId(++guid).c_str(), OH, s, stPl));
            if (options.laterSchema) {
                // A material with the later edition's description and category, and the storey's layer with
                // its identifier.
                unsigned long long material = o.Inst("IFCMATERIAL('Concrete %d',$,'Concrete')", s % 7);
                // Covers all of contained, which includes the coverings and the virtual element
                // when those options are on.
                o.Inst("IFCRELASSOCIATESMATERIAL('%s',#%llu,$,$,%s,#%llu)", GlobalId(++guid).c_str(), OH,
                       IdList(contained).c_str(), material);
                o.Inst("IFCPRESENTATIONLAYERASSIGNMENT('Storey %d',$,%s,'L%d')", s, IdList(layered).c_str(), s);
            }
            // Written at the end of the storey, when its contents are complete; a product pushed
            // later would belong to no storey.
            o.Inst("IFCRELCONTAINEDINSPATIALSTRUCTURE('%s',#%llu,$,$,%s,#%llu)", GlobalId(++guid).c_str(), OH,
                   IdList(contained).c_str(), (unsigned long long)storey);
        }
        // Waits until after the loop because the number of storeys is known only once the target
        // is reached.
        o.Inst("IFCRELAGGREGATES('%s',#%llu,$,$,#%llu,%s)", GlobalId(++guid).c_str(), OH,
               (unsigned long long)building, IdList(storeys).c_str());
        if (options.unconvertedProducts)
            o.Inst("IFCANNOTATION('%s',#%llu,'Note',$,$,#%llu,$)", GlobalId(++guid).c_str(), OH, bldPl);
        if (options.laterSchema) // the later edition's declaration of what the project holds
            o.Inst("IFCRELDECLARES('%s',#%llu,$,$,#%llu,(#%llu))", GlobalId(++guid).c_str(), OH,
                   (unsigned long long)project, (unsigned long long)site);
        o.Raw("ENDSEC;\nEND-ISO-10303-21;\n");
        // Flushed by hand so that a failure in the last buffer is seen by ok() on the next line;
        // the destructor's flush would come too late for that.
        o.Flush();
        ok = o.ok();
        if (written) *written = o.bytes();
    }
    // fclose stands first so that the file is closed even when ok is false. Its own result matters
    // too, because the C library may still hold data that only reaches the disk here.
    return std::fclose(f) == 0 && ok;
}

} // namespace edmkit::bench

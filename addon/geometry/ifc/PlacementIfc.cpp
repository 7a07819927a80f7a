// Reading IFC points, directions and placements.
#include "geometry/ifc/PlacementIfc.h"

#include "binding/IfcCoordinates.h"
#include "binding/generated/entities/IfcGridPlacement.h"
#include "binding/generated/entities/IfcLocalPlacement.h"
#include "foundation/CXMessageLog.h"
#include "foundation/FreedBlocks.h"
#include "foundation/IFCXString.h"
#include "geometry/ifc/GeoIfcConstants.h"
#include "services/Services.h"

#include <algorithm>
#include <new>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace geo {

namespace {

// Each list type answers GetMemberCount() and Get(index, double&) (false for a member not read).
template <class Value>
struct TypedList {
    // Held by reference, so the wrapper must not outlive the aggregate; the readers below make one
    // as a temporary for a single call.
    const IfcTypedAggregate<Value>& list;
    int32_t GetMemberCount() const { return list.GetMemberCount(); }
    bool Get(int32_t index, double& value) const {
        const Value member = list[index];
        const bool set = member.IsSet() == kIfcTrue;
        value = set ? member.GetReal() : 0.0;
        return set;
    }
};

// Gives kIfcTrue only when each wanted component was set. A wrong member count zeroes the output,
// but a member not read leaves the other components in it beside kIfcFalse, so a caller that wants
// a default has to test the code, not the vector.
template <class List>
int32_t TripleFromList(const List& list, Vec3* out, int32_t mode) {
    if (!out) {
        AppendGeometryError(kErrNullVector);
        return kIfcFalse;
    }
    const int32_t n = list.GetMemberCount();
    // Two members force planar reading even when the caller asked for mode 0, so (3, 4) is
    // complete and gives (3, 4, 0).
    if (n == 2)
        mode = kDimensionPlanar;
    // With three members (3, 4, 5), mode 0 gives (3, 4, 5) and planar mode gives (3, 4, 0); one
    // member, or four and more, is refused in both.
    const bool accepted = n >= 1 && ((mode == kDimensionPlanar && (n == 2 || n == 3)) || (mode == 0 && n == 3));
    if (!accepted) {
        *out = Vec3{0, 0, 0};
        return kIfcFalse;
    }
    double x = 0, y = 0, z = 0;
    const bool xSet = list.Get(0, x);
    const bool ySet = n >= 2 && list.Get(1, y);
    const bool readZ = mode == 0 && n >= 3;
    const bool zSet = readZ && list.Get(2, z);
    *out = Vec3{x, y, z};
    // In planar mode zSet is false because z was not asked for, so the mode has to excuse it here.
    return xSet && ySet && (mode == kDimensionPlanar || zSet) ? kIfcTrue : kIfcFalse;
}

// The text passed in ends with an open "(#"; the number, the closing bracket and the line end are
// added here.
void AppendPlacementError(const char* text, int32_t stepId) {
    gMessageLog.Append(text).AppendInt(stepId).Append(")").Append("!\n");
}

} // namespace

int32_t Vec3FromLengthMeasureList(const IfcTypedAggregate<IfcLengthMeasure>& list, Vec3* out, int32_t mode) {
    return TripleFromList(TypedList<IfcLengthMeasure>{list}, out, mode);
}

int32_t Vec3FromRealList(const IfcTypedAggregate<IfcReal>& list, Vec3* out, int32_t mode) {
    return TripleFromList(TypedList<IfcReal>{list}, out, mode);
}

// Reads into a local first, so a list with one unset member gives the origin and not a half-read
// point.
Vec3& Vec3FromCoordinateList(Vec3& out, const IfcTypedAggregate<IfcLengthMeasure>& list) {
    Vec3 v;
    out = Vec3FromLengthMeasureList(list, &v, kDimensionAsGiven) == kIfcTrue ? v : Vec3{0, 0, 0};
    return out;
}

// The result does not tell a failed read from a point at the origin; GetAxis2Placement3DVectors,
// which has to report the difference, reads the triple itself.
Vec3& Vec3FromIfcCartesianPoint(Vec3& out, const IfcCartesianPoint_Hnd& point) {
    Vec3 v;
    out = TripleFromList(CoordinatesInPlace(point), &v, kDimensionAsGiven) == kIfcTrue ? v : Vec3{0, 0, 0};
    return out;
}

// A null mode means as given. After kIfcFalse the output may hold a partial or near-zero triple,
// so the callers here overwrite it with their default axis.
int32_t Vec3FromIfcDirectionDim(const IfcDirection_Hnd& direction, Vec3& out, const int32_t* mode) {
    if (!direction.IsValid())
        return kIfcFalse;
    const int32_t read = TripleFromList(DirectionRatiosInPlace(direction), &out, mode ? *mode : kDimensionAsGiven);
    return read == kIfcTrue && IsNonZero(out, kCoordEps) ? kIfcTrue : kIfcFalse;
}

int32_t Vec3FromIfcDirection(const IfcDirection_Hnd& direction, Vec3& out) {
    const int32_t mode = kDimensionAsGiven;
    return Vec3FromIfcDirectionDim(direction, out, &mode);
}

// The direction is not multiplied by the magnitude. A missing or partly read orientation gives a
// zero direction while the magnitude is still returned.
void ReadIfcVector(const IfcVector_Hnd& vector, Vec3& direction, double& magnitude) {
    magnitude = vector.GetMagnitude().GetReal();
    Vec3 d;
    const IfcDirection_Hnd orientation = vector.GetOrientation();
    const bool read = orientation.IsValid() &&
                      TripleFromList(DirectionRatiosInPlace(orientation), &d, kDimensionAsGiven) == kIfcTrue;
    direction = read ? d : Vec3{0, 0, 0};
}

bool GetAxis2Placement3DVectors(const IfcAxis2Placement3D_Hnd& placement, Vec3& location, Vec3& axis,
                                Vec3& refDirection) {
    const IfcCartesianPoint_Hnd point = placement.GetLocation();
    const bool located =
        point.IsValid() && TripleFromList(CoordinatesInPlace(point), &location, kDimensionAsGiven) == kIfcTrue;
    if (!located)
        location = Vec3{0, 0, 0};
    if (Vec3FromIfcDirection(placement.GetAxis(), axis) != kIfcTrue)
        axis = kZAxis;
    if (Vec3FromIfcDirection(placement.GetRefDirection(), refDirection) != kIfcTrue)
        refDirection = kXAxis;
    // Two cross products remove the part of the reference direction that lies along the axis: axis
    // (0, 0, 1) with reference (1, 0, 1) gives y = (0, 1, 0) and then (1, 0, 0). Lengths are not
    // kept: axis (0, 0, 2) with (1, 0, 0) gives (4, 0, 0).
    const Vec3 y = Cross(axis, refDirection);
    refDirection = Cross(y, axis);
    return located;
}

// Location and direction are both read in planar mode, so a third component in the model is
// dropped and the place stays in the plane z = 0 with its axis along z.
LocalPlace& LocalPlaceFromAxis2Placement2D(LocalPlace& out, const IfcAxis2Placement2D_Hnd& placement) {
    Vec3 location;
    const IfcCartesianPoint_Hnd point = placement.GetLocation();
    if (!point.IsValid() || TripleFromList(CoordinatesInPlace(point), &location, kDimensionPlanar) != kIfcTrue)
        location = Vec3{0, 0, 0};
    Vec3 refDirection;
    const int32_t planar = kDimensionPlanar;
    if (Vec3FromIfcDirectionDim(placement.GetRefDirection(), refDirection, &planar) != kIfcTrue)
        refDirection = kXAxis;
    out.Set(location, kZAxis, refDirection);
    return out;
}

// For a 2D placement the axis handle is left as the caller passed it, so it may be used only when
// flag3D is kIfcTrue.
int32_t GetAxis2PlacementHandles(const IfcAxis2Placement& select, IfcCartesianPoint_Hnd& point,
                                 IfcDirection_Hnd& refDirection, IfcDirection_Hnd& axis, int32_t& flag2D,
                                 int32_t& flag3D) {
    if (select.IsIfcAxis2Placement2D()) {
        const IfcAxis2Placement2D_Hnd placement = select.AsIfcAxis2Placement2D();
        point = placement.GetLocation();
        refDirection = placement.GetRefDirection();
        // kIfcTrue is 2 and kIfcFalse is 0, the same values as kDimensionPlanar and
        // kDimensionAsGiven; ReadPlacementLevel relies on this and passes flag2D on as the
        // dimension mode.
        flag2D = kIfcTrue;
        flag3D = kIfcFalse;
        return kIfcTrue;
    }
    if (select.IsIfcAxis2Placement3D()) {
        const IfcAxis2Placement3D_Hnd placement = select.AsIfcAxis2Placement3D();
        point = placement.GetLocation();
        refDirection = placement.GetRefDirection();
        axis = placement.GetAxis();
        flag2D = kIfcFalse;
        flag3D = kIfcTrue;
        return kIfcTrue;
    }
    flag2D = kIfcFalse;
    flag3D = kIfcFalse;
    return kIfcFalse;
}

void GetAxis2PlacementVectors(const IfcAxis2Placement& select, Vec3& location, Vec3& axis, Vec3& refDirection,
                              uint8_t& is3D) {
    // Defaults come first, so a select that holds neither kind of placement leaves an unturned
    // system at the origin with is3D 0.
    axis = kZAxis;
    refDirection = kXAxis;
    location = Vec3{0, 0, 0};
    is3D = 0;
    if (select.IsIfcAxis2Placement2D()) {
        const IfcAxis2Placement2D_Hnd placement = select.AsIfcAxis2Placement2D();
        const IfcDirection_Hnd direction = placement.GetRefDirection();
        Vec3 d;
        // Read into a local, so that an incomplete direction leaves the default x axis as it was.
        if (direction.IsValid() && TripleFromList(DirectionRatiosInPlace(direction), &d, kDimensionAsGiven) == kIfcTrue)
            refDirection = d;
        Vec3FromIfcCartesianPoint(location, placement.GetLocation());
    } else if (select.IsIfcAxis2Placement3D()) {
        GetAxis2Placement3DVectors(select.AsIfcAxis2Placement3D(), location, axis, refDirection);
        is3D = 1;
    }
}

namespace {

CXString EntityOf(const IfcAnyHandle& handle) {
    CXString name;
    handle.GetEntityName(name);
    return name;
}

// The cycle whose line was written last, by its first member's instance: every product placed on the same cycle
// finds it again, and it is said once.
SdaiInstance gReportedCycle = 0;

// The placements the cycle closed at `from` in the chain, in chain order, as "#3, #4".
CXString CycleText(const SdaiInstance* chain, size_t count, size_t from) {
    // Members before `from` lead into the cycle without belonging to it: for STEP numbers 7, 3, 4
    // and from = 1 the text is "#3, #4".
    CXString text;
    for (size_t k = from; k < count; ++k) {
        if (k > from)
            text.Append(", ");
        text.Append("#").AppendInt(IfcAnyHandle{chain[k]}.GetStepId());
    }
    return text;
}

// One placement's own level: its location and axes relative to its parent, and the parent (0 for none).
struct PlacementLevel {
    // These defaults stand for a placement that is neither local nor grid: an unturned level at
    // the origin that ends its chain.
    Vec3 location{0, 0, 0};
    Vec3 axis = kZAxis;
    Vec3 refDirection = kXAxis;
    SdaiInstance parent = 0;
};

// The levels of the open PlacementLevelScope by instance; null outside one.
std::unordered_map<SdaiInstance, PlacementLevel>* gKeptLevels = nullptr;
// The placements of the open scope whose chains read whole; null outside one.
std::unordered_set<SdaiInstance>* gWholeChains = nullptr;

// Reads one level from the model; true when it may be kept: a local placement read without a report line.
bool ReadPlacementLevel(const IfcObjectPlacement_Hnd& placement, PlacementLevel& level) {
    // Both the line count and the length of the unfinished line are taken, because a report may
    // add whole lines or only text to the current one. ReadPlacementLevel compares them at its end
    // to learn whether anything was said.
    const int32_t linesBefore = gMessageLog.GetLineCount();
    const int32_t textBefore = gMessageLog.GetCurrentLine().GetLength();
    bool keepable = false;
    if (IsIfcLocalPlacement(placement)) {
        const IfcLocalPlacement_Hnd local = AsIfcLocalPlacement(placement);
        const IfcObjectPlacement_Hnd parent = local.GetPlacementRelTo();
        level.parent = parent.IsValid() ? parent.GetInstanceId() : 0;
        IfcCartesianPoint_Hnd point;
        IfcDirection_Hnd refHandle, axisHandle;
        int32_t flag2D = kIfcFalse, flag3D = kIfcFalse;
        if (GetAxis2PlacementHandles(local.GetRelativePlacement(), point, refHandle, axisHandle, flag2D, flag3D) !=
            kIfcTrue)
            AppendPlacementError("Error: Invalid Relative Placement (#", local.GetStepId());
        Vec3FromIfcCartesianPoint(level.location, point);
        // flag2D doubles as the dimension mode: 2 reads x and y only, 0 reads what the list gives.
        // The axis is read for a 3D placement alone; a 2D one keeps the default z axis.
        if (flag3D == kIfcTrue && Vec3FromIfcDirectionDim(axisHandle, level.axis, &flag2D) != kIfcTrue)
            level.axis = kZAxis;
        if (Vec3FromIfcDirectionDim(refHandle, level.refDirection, &flag2D) != kIfcTrue)
            level.refDirection = kXAxis;
        // Set for local placements only. A grid placement's level comes from the elements service
        // and is asked for again each time, so a chain that ends in one is never noted as recent
        // either.
        keepable = true;
    } else if (IsIfcGridPlacement(placement)) {
        if (!services::Elements().GridIntersectionPoint(placement, level.location, level.axis, level.refDirection))
            AppendPlacementError("Error: Invalid Grid Placement (#", placement.GetStepId());
    }
    // A level whose reading wrote to the log is not kept; the next product on it reads it again
    // and so writes its line again.
    return keepable && gMessageLog.GetLineCount() == linesBefore &&
           gMessageLog.GetCurrentLine().GetLength() == textBefore;
}

// The level of a placement: the kept one, or read (and kept when it may be); `kept` (when given) tells whether
// the level is kept now.
PlacementLevel LevelOf(const IfcObjectPlacement_Hnd& placement, bool* kept = nullptr) {
    if (kept)
        *kept = false;
    if (gKeptLevels) {
        const auto found = gKeptLevels->find(placement.GetInstanceId());
        if (found != gKeptLevels->end()) {
            if (kept)
                *kept = true;
            // Returned as a copy, so the caller's level stays valid when the map grows or is
            // emptied.
            return found->second;
        }
    }
    PlacementLevel level;
    // The read must stay on the left of the test: it fills the level, and has to run outside a
    // scope too, where nothing is kept.
    if (ReadPlacementLevel(placement, level) && gKeptLevels) {
        gKeptLevels->emplace(placement.GetInstanceId(), level);
        if (kept)
            *kept = true;
    }
    return level;
}

// The whole transforms of the last few chains composed while a scope is open, by the placement they start at:
// a product's transform is asked for by the position check and again by its importer, and by each of its
// parts. Only a chain whose every level is kept and which was neither cut nor closed is noted, so one taken from
// here is what composing it again from its kept levels would give, with no report line either way.
struct RecentChain {
    // 0 marks an empty slot, which is why FindRecentChain refuses to look up instance 0.
    SdaiInstance placement = 0;
    LocalTran tran;
};
constexpr size_t kRecentChains = 8;
RecentChain gRecentChains[kRecentChains];
size_t gNextRecentChain = 0;

// Clearing the ids is enough, since a transform is reached only through its id. It has to run
// whenever the kept levels go, or a lookup in a later scope could return a transform from an
// earlier one.
void ForgetRecentChains() {
    for (RecentChain& recent : gRecentChains)
        recent.placement = 0;
    gNextRecentChain = 0;
}

// The pointer leads into a slot that a later NoteRecentChain may overwrite, so the caller copies
// the transform at once.
const LocalTran* FindRecentChain(SdaiInstance placement) {
    if (!gKeptLevels || placement == 0)
        return nullptr;
    for (const RecentChain& recent : gRecentChains)
        if (recent.placement == placement)
            return &recent.tran;
    return nullptr;
}

// The slots are filled in a ring: after slot 7 the next index is (7 + 1) % 8 = 0, so a ninth chain
// replaces the oldest. There is no check for an open scope here; the caller's allKept is true only
// inside one.
void NoteRecentChain(SdaiInstance placement, const LocalTran& tran) {
    RecentChain& slot = gRecentChains[gNextRecentChain];
    slot.placement = placement;
    slot.tran = tran;
    gNextRecentChain = (gNextRecentChain + 1) % kRecentChains;
}

// The place of one placement, with its parents read in turn; `chain` holds the placements below it (instance
// ids) to find a cycle where it closes.
LocalPlace* PlaceWithParents(const IfcObjectPlacement_Hnd& placement, int32_t depth, std::vector<SdaiInstance>& chain) {
    LocalPlace* place = new (std::nothrow) LocalPlace();
    if (!place) {
        AppendGeometryError(kErrAllocation);
        return nullptr;
    }
    const PlacementLevel level = LevelOf(placement);

    LocalPlace* parentPlace = nullptr;
    if (level.parent != 0) {
        // The chain also holds the placement being read, since each id is pushed before its own
        // call. A placement relative to itself is therefore found here as a cycle of one.
        const auto closing = std::find(chain.begin(), chain.end(), level.parent);
        if (closing != chain.end()) {
            // The parent is one of the placements below: the chain is a cycle, cut here.
            const size_t from = size_t(closing - chain.begin());
            // The smallest instance names the cycle whichever member the chain entered by: a cycle
            // of instances 3 and 4 gives 3 from either side. Only the last reported cycle is
            // remembered, so the line is left out while the same one keeps turning up.
            const SdaiInstance first = *std::min_element(closing, chain.end());
            if (first != gReportedCycle)
                gMessageLog.AppendFormat("Error:   #%d (%s): the placements %s are placed relative to each other "
                                         "in a cycle; the cycle is cut at #%d\n",
                                         int(placement.GetStepId()), EntityOf(placement).GetText(),
                                         CycleText(chain.data(), chain.size(), from).GetText(),
                                         int(placement.GetStepId()));
            gReportedCycle = first;
        } else if (depth >= kMaxObjectPlacementDepth) {
            gMessageLog.AppendFormat("Error:   #%d (%s): placed relative to a chain of more than %d placements; the "
                                     "chain is cut at #%d\n",
                                     int(placement.GetStepId()), EntityOf(placement).GetText(),
                                     int(kMaxObjectPlacementDepth), int(placement.GetStepId()));
        } else {
            // Pushed for the call and popped after it, so the chain is again as the caller left
            // it.
            chain.push_back(level.parent);
            parentPlace = PlaceWithParents(IfcObjectPlacement_Hnd(level.parent), depth + 1, chain);
            chain.pop_back();
        }
    }
    // On success the place owns its parent. If the parent could not be made, or SetWithParent
    // refuses it, the parent is still owned here and must be deleted; the place then stands as a
    // root with its own level only. Deleting a null parent does nothing.
    if (!parentPlace || !place->SetWithParent(level.location, level.axis, level.refDirection, parentPlace)) {
        delete parentPlace;
        place->Set(level.location, level.axis, level.refDirection);
    }
    return place;
}

} // namespace

PlacementLevelScope::PlacementLevelScope() {
    // An inner scope leaves outermost_ false, so its destructor does not free the maps the outer
    // one still uses. Scopes have to close in the reverse order of opening.
    if (gKeptLevels)
        return;
    gKeptLevels = new std::unordered_map<SdaiInstance, PlacementLevel>();
    gWholeChains = new std::unordered_set<SdaiInstance>();
    ForgetRecentChains();
    outermost_ = true;
}

PlacementLevelScope::~PlacementLevelScope() {
    if (!outermost_)
        return;
    delete gKeptLevels;
    gKeptLevels = nullptr;
    delete gWholeChains;
    gWholeChains = nullptr;
    ForgetRecentChains();
}

// Outside a scope the answer is false, which makes the caller check the chain itself.
bool PlacementLevelScope::ChainReadsWhole(SdaiInstance placement) {
    return gWholeChains && gWholeChains->count(placement) != 0;
}

void PlacementLevelScope::NoteChainReadsWhole(SdaiInstance placement) {
    if (gWholeChains)
        gWholeChains->insert(placement);
}

size_t PlacementLevelScope::KeptLevels() { return gKeptLevels ? gKeptLevels->size() : 0; }

// The total is taken once at the start. For 10000 levels `step` hears 4096, 8192 and finally
// 10000; with nothing kept it is still called once with (0, 0), so it must cope with a total of
// zero.
void PlacementLevelScope::LetGoKeptLevels(const std::function<void(size_t done, size_t total)>& step) {
    constexpr size_t kLevelsPerStep = 4096;
    const size_t total = KeptLevels();
    size_t done = 0;
    while (gKeptLevels && !gKeptLevels->empty()) {
        // Nodes are erased one at a time because clear() would free them all in one go, with no
        // point at which to report.
        gKeptLevels->erase(gKeptLevels->begin());
        if (++done % kLevelsPerStep == 0) {
            MergeFreedBlocks();
            if (step)
                step(done, total);
        }
    }
    // The notes and recent transforms go with the levels they were derived from; the maps
    // themselves stay allocated, so the open scope goes on collecting.
    if (gWholeChains)
        gWholeChains->clear();
    ForgetRecentChains();
    if (step)
        step(total, total);
}

// The depth passed in is where counting starts, so a caller that begins above 0 gets a shorter
// chain before the cut. The start placement is put into the chain first, so that a parent leading
// back to it is recognised.
LocalPlace* LocalPlaceFromObjectPlacement(const IfcObjectPlacement_Hnd& placement, int32_t depth) {
    std::vector<SdaiInstance> chain{placement.GetInstanceId()};
    return PlaceWithParents(placement, depth, chain);
}

LocalTran& LocalTranFromObjectPlacement(LocalTran& out, const IfcObjectPlacement_Hnd& placement) {
    // The levels from the placement up, read and cut as PlaceWithParents reads and cuts them (the same report
    // lines), composed as LocalTran::SetFromPlacement composes a chain: level by level from the placement itself.
    // No chain of places is made on the heap only to be turned into a transform.
    const SdaiInstance start = placement.GetInstanceId();
    if (const LocalTran* recent = FindRecentChain(start)) {
        out = *recent;
        return out;
    }
    // Each level is composed onto what is already there, so anything the caller left in `out` has
    // to be cleared first.
    out = LocalTran();
    // One slot for the start and one for each parent followed. The depth test below stops before
    // another push, so with a limit of 2 at most three ids are stored and the array cannot
    // overflow.
    constexpr size_t kLevelsMax = size_t(kMaxObjectPlacementDepth) + 1;
    SdaiInstance chain[kLevelsMax];
    size_t count = 0;
    chain[count++] = start;
    IfcObjectPlacement_Hnd current = placement;
    // Starts false outside a scope, and one level that is not kept turns it false for good, so
    // nothing is noted for that chain.
    bool allKept = gKeptLevels != nullptr && start != 0;
    for (int32_t depth = 0;; ++depth) {
        bool kept = false;
        const PlacementLevel level = LevelOf(current, &kept);
        allKept = allKept && kept;
        // The walk goes from child to parent, and a level's location is added after its axes are
        // applied because it is given in the parent's system. With unturned axes, a placement at
        // (1, 0, 0) on a parent at (0, 0, 3) goes from origin (1, 0, 0) to (1, 0, 3).
        out.ApplyPlacementLevel(LocalPlace(level.location, level.axis, level.refDirection));
        out.origin += level.location;
        // Reaching a root is the only exit that notes the transform. The cycle and depth exits
        // below skip it, so a cut chain is composed again for each request, and its depth line is
        // written again as well.
        if (level.parent == 0) {
            if (allKept)
                NoteRecentChain(start, out);
            break;
        }
        // The range ends after the current placement, so one that names itself as its parent is
        // caught too.
        const SdaiInstance* const end = chain + count;
        const SdaiInstance* const closing = std::find(static_cast<const SdaiInstance*>(chain), end, level.parent);
        if (closing != end) {
            const size_t from = size_t(closing - chain);
            const SdaiInstance first = *std::min_element(closing, end);
            if (first != gReportedCycle)
                gMessageLog.AppendFormat("Error:   #%d (%s): the placements %s are placed relative to each other "
                                         "in a cycle; the cycle is cut at #%d\n",
                                         int(current.GetStepId()), EntityOf(current).GetText(),
                                         CycleText(chain, count, from).GetText(), int(current.GetStepId()));
            gReportedCycle = first;
            break;
        }
        // Tested after the cycle search, so a cycle that closes within the limit is reported as a
        // cycle and not as a long chain. The level at the limit is already composed; only its
        // parent is dropped.
        if (depth >= kMaxObjectPlacementDepth) {
            gMessageLog.AppendFormat("Error:   #%d (%s): placed relative to a chain of more than %d placements; the "
                                     "chain is cut at #%d\n",
                                     int(current.GetStepId()), EntityOf(current).GetText(),
                                     int(kMaxObjectPlacementDepth), int(current.GetStepId()));
            break;
        }
        chain[count++] = level.parent;
        current = IfcObjectPlacement_Hnd(level.parent);
    }
    return out;
}

// Composes the chain in IFC length units and converts once at the end, so the kept levels and
// recent transforms do not depend on the length factor.
LocalTran& GetProductLocalTran(LocalTran& out, const IfcObjectPlacement_Hnd& placement, double lengthFactor) {
    LocalTran t;
    LocalTranFromObjectPlacement(t, placement);
    // Only the origin is a length: (3000, 0, 0) with a factor of 1000 becomes (3, 0, 0). The axes
    // are directions and are carried over undivided, then the transform is rebuilt from the three
    // vectors.
    const Vec3 origin = DivideBy(t.origin, lengthFactor);
    const Vec3 axis = t.TransformVector(kZAxis);
    const Vec3 refDirection = t.TransformVector(kXAxis);
    LocalPlace place(origin, axis, refDirection);
    out = LocalTran(&place);
    return out;
}

} // namespace geo

// Storey levels and space containment.
#include "export/ExportSpaceContainment.h"

#include "binding/generated/entities/IfcElement.h"
#include "binding/generated/entities/IfcRelContainedInSpatialStructure.h"
#include "export/ExportConstants.h"
#include "export/ExportOwnerHistory.h"
#include "foundation/CXMessageLog.h"
#include "geometry/CXExtruded.h"
#include "geometry/Transforms.h"
#include "geometry/ifc/CXIfcExporter.h"
#include "shell/ElemTable.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace exportrun {

bool ElementInsideZone(const Vec3& p, const Vec3& q, geo::CXExtruded& zone, double tolerance) {
    const Vec3 points[] = {p, q, (p + q) * 0.5, Vec3(p.x, q.y, 0.0), Vec3(q.x, p.y, 0.0)};
    for (const Vec3& point : points)
        if (!zone.TestPoint(point, tolerance))
            return false;
    return true;
}

namespace {

// The containment relation that holds an element (its first); invalid for a product that is no element or is
// held by none.
IfcRelContainedInSpatialStructure_Hnd ContainmentOf(const IfcProduct_Hnd& product) {
    IfcElement_Hnd element = AsIfcElement(product);
    if (!element.IsValid())
        return IfcRelContainedInSpatialStructure_Hnd();
    IfcTypedAggregate<IfcRelContainedInSpatialStructure_Hnd> relations = element.GetContainedInStructure();
    return relations.GetMemberCount() > 0 ? relations.GetAt(0) : IfcRelContainedInSpatialStructure_Hnd();
}

// The relation's elements become kept; a relation left without elements goes (an empty list is no value: the
// elements that left would stay in it, contained twice).
void ReplaceRelatedElements(IfcRelContainedInSpatialStructure_Hnd& relation, const IfcTypedAggregate<IfcProduct_Hnd>& kept) {
    if (kept.GetMemberCount() == 0)
        relation.DeleteInstance();
    else
        relation.SetRelatedElements(kept);
}

// A storey's elements filed by the plan cell of their footprint's low corner, so that a space looks only at the
// elements whose footprint can lie in its box: the containment then costs each space the elements near it,
// not every element of its storey. About one element a cell.
class PlanCells {
public:
    // lows[k]: the low corner (x, y) of element k's footprint.
    explicit PlanCells(const std::vector<Vec3>& lows) {
        if (lows.empty())
            return;
        lo_ = hi_ = lows.front();
        for (const Vec3& p : lows)
            p.MinMax(lo_, hi_);
        const double side = std::ceil(std::sqrt(double(lows.size())));
        columns_ = std::max(1, int32_t(side));
        rows_ = columns_;
        cellX_ = (hi_.x - lo_.x) / columns_;
        cellY_ = (hi_.y - lo_.y) / rows_;
        starts_.assign(size_t(columns_) * size_t(rows_) + 1, 0);
        std::vector<int32_t> cellOf(lows.size());
        for (size_t k = 0; k < lows.size(); ++k) {
            cellOf[k] = Cell(Column(lows[k].x), Row(lows[k].y));
            ++starts_[size_t(cellOf[k]) + 1];
        }
        for (size_t c = 1; c < starts_.size(); ++c)
            starts_[c] += starts_[c - 1];
        members_.resize(lows.size());
        std::vector<int32_t> fill(starts_.begin(), starts_.end() - 1);
        for (size_t k = 0; k < lows.size(); ++k)   // in storey order within each cell
            members_[size_t(fill[size_t(cellOf[k])]++)] = int32_t(k);
    }

    // The elements whose low corner lies in the box's plan, in storey order.
    void Near(const Vec3& lo, const Vec3& hi, std::vector<int32_t>& out) const {
        out.clear();
        if (members_.empty() || hi.x < lo_.x || hi.y < lo_.y || lo.x > hi_.x || lo.y > hi_.y)
            return;
        const int32_t c0 = Column(lo.x), c1 = Column(hi.x), r0 = Row(lo.y), r1 = Row(hi.y);
        for (int32_t r = r0; r <= r1; ++r)
            for (int32_t c = c0; c <= c1; ++c)
                for (int32_t m = starts_[size_t(Cell(c, r))]; m < starts_[size_t(Cell(c, r)) + 1]; ++m)
                    out.push_back(members_[size_t(m)]);
        std::sort(out.begin(), out.end());
    }

private:
    int32_t Column(double x) const { return Index(x, lo_.x, cellX_, columns_); }
    int32_t Row(double y) const { return Index(y, lo_.y, cellY_, rows_); }
    int32_t Cell(int32_t column, int32_t row) const { return row * columns_ + column; }
    static int32_t Index(double v, double from, double cell, int32_t count) {
        if (!(cell > 0) || !(v > from))
            return 0;
        const double at = (v - from) / cell;
        return at < double(count - 1) ? int32_t(at) : count - 1;
    }

    Vec3 lo_, hi_;
    double cellX_ = 0, cellY_ = 0;
    int32_t columns_ = 0, rows_ = 0;
    std::vector<int32_t> starts_;    // cell c holds members_[starts_[c] .. starts_[c + 1])
    std::vector<int32_t> members_;
};

} // namespace

void RemoveFromOtherContainment(const IfcTypedAggregate<IfcProduct_Hnd>& products) {
    // Gathered by relation first and each relation rewritten once: taking the products out one by one copied a
    // storey's whole list for every product, which grew with the square of the storey.
    struct Pending {
        IfcRelContainedInSpatialStructure_Hnd relation;
        std::set<int32_t> leaving;
    };
    std::map<int32_t, Pending> byRelation; // by the relation's instance number
    IfcTypedIterator<IfcProduct_Hnd> product(products);
    for (int32_t k = 0; k < products.GetMemberCount(); ++k, product.Next()) {
        IfcRelContainedInSpatialStructure_Hnd relation = ContainmentOf(*product);
        if (!relation.IsValid())
            continue;
        Pending& pending = byRelation[relation.GetStepId()];
        pending.relation = relation;
        pending.leaving.insert((*product).GetStepId());
    }
    for (auto& [id, pending] : byRelation) {
        IfcTypedAggregate<IfcProduct_Hnd> old = pending.relation.GetRelatedElements();
        IfcTypedAggregate<IfcProduct_Hnd> kept;
        bool leftOut = false;
        IfcTypedIterator<IfcProduct_Hnd> member(old);
        for (int32_t m = 0; m < old.GetMemberCount(); ++m, member.Next()) {
            if (pending.leaving.count((*member).GetStepId()))
                leftOut = true;
            else
                kept.AddHandle(*member);
        }
        if (leftOut)
            ReplaceRelatedElements(pending.relation, kept);
    }
}

bool ExportSpaceContainment(CXIfcExporter& context) {
    if (!context.IsElementTracking())
        return false;
    ElemTable table(1);
    if (table.Count() < 1)
        return false;
    table.SetTypeId(kFirstRecord, kTypeZone);
    // An element stands in one spatial structure only: of the spaces it lies in, the one exported last takes
    // it, as each space's step takes its elements out of the relation they were in. owner[r]: the position in
    // `spaces` of the space that holds record r, -1 for none.
    std::vector<int32_t> owner(size_t(context.GetElementRecordCount()), -1);
    // The elements by storey, with their boxes in the storey's coordinates, worked out once for all spaces.
    struct Placed {
        int32_t record;
        IfcProduct_Hnd product;
        Vec3 p, q;
    };
    struct Storey {
        std::vector<Placed> elements;
        std::unique_ptr<PlanCells> cells;   // made when a space of the storey first needs it
    };
    std::map<int16_t, Storey> byStorey;
    for (int32_t r = 0; r < context.GetElementRecordCount(); ++r) {
        CXElementRecord record;
        if (!context.GetElementRecord(r, &record))
            continue;
        IfcProduct_Hnd product = AsIfcProduct(record.handle);
        if (!product.IsValid())
            continue;
        geo::LocalPlace place(record.origin, record.axis, record.refDirection);
        geo::LocalTran tran(&place);
        byStorey[record.storey].elements.push_back(
            Placed{r, product, tran.TransformPoint(record.boxMin), tran.TransformPoint(record.boxMax)});
    }
    // The elements each space found inside it (records of its storey's list, in storey order); all elements a
    // space keeps leave their storeys' relations before the spaces' own relations are written.
    std::vector<std::pair<IfcSpace_Hnd, std::vector<const Placed*>>> spaces;
    std::vector<int32_t> near;
    for (int32_t s = 0; s < context.GetSpaceRecordCount(); ++s) {
        CXSpaceRec space;
        if (!context.GetSpaceRecord(s, &space) || !space.space.IsValid())
            continue;
        table.ClearRecord(kFirstRecord);
        table.SetTypeId(kFirstRecord, kTypeZone);
        table.SetElemIndex(kFirstRecord, space.elemIndex);
        if (!table.FetchElem(kFirstRecord))
            continue;
        bool memo = table.HasMemoFlag(kFirstRecord);
        if (memo && !table.LoadMemo(kFirstRecord))
            continue;
        // The zone's extrusion: its plan polygon swept over its height (an L-shaped zone holds nothing that
        // stands in the corner the L leaves out).
        geo::CXExtruded zone;
        const bool built = zone.FromElement(table, kFirstRecord);
        int16_t storey = table.GetStoryIndex(kFirstRecord);
        if (memo)
            table.ReleaseRecord(kFirstRecord);
        if (!built)
            continue;
        std::vector<const Placed*> inside;
        auto placed = byStorey.find(storey);
        if (placed == byStorey.end())
            continue;
        Vec3 lo, hi;
        if (!zone.GetTestBox(kSpaceTestTolerance, &lo, &hi))
            continue;
        const std::vector<Placed>& elements = placed->second.elements;
        if (!placed->second.cells) {
            std::vector<Vec3> lows;
            lows.reserve(elements.size());
            for (const Placed& element : elements)
                lows.emplace_back(std::min(element.p.x, element.q.x), std::min(element.p.y, element.q.y), 0.0);
            placed->second.cells = std::make_unique<PlanCells>(lows);
        }
        // Every point the zone takes lies in its box: an element whose footprint reaches out of it is not inside.
        // The elements are tried in storey order.
        placed->second.cells->Near(lo, hi, near);
        for (const int32_t k : near) {
            const Placed& element = elements[size_t(k)];
            if (std::max(element.p.x, element.q.x) > hi.x || std::max(element.p.y, element.q.y) > hi.y)
                continue;
            if (ElementInsideZone(element.p, element.q, zone, kSpaceTestTolerance)) {
                inside.push_back(&element);
                owner[size_t(element.record)] = int32_t(spaces.size());
            }
        }
        if (!inside.empty())
            spaces.emplace_back(space.space, std::move(inside));
    }
    // Each space keeps what no later space took from it.
    std::vector<IfcTypedAggregate<IfcProduct_Hnd>> kept(spaces.size());
    IfcTypedAggregate<IfcProduct_Hnd> leaving;
    for (size_t s = 0; s < spaces.size(); ++s)
        for (const Placed* element : spaces[s].second)
            if (owner[size_t(element->record)] == int32_t(s)) {
                kept[s].AddHandle(element->product);
                leaving.AddHandle(element->product);
            }
    RemoveFromOtherContainment(leaving);
    for (size_t s = 0; s < spaces.size(); ++s)
        ExportContainment(context, spaces[s].first, IfcLabel(kSpaceContainer), IfcText(kSpaceContainerDescription),
                          kept[s]);
    return true;
}

} // namespace exportrun

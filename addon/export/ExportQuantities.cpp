// Element quantities.
#include "export/ExportQuantities.h"

#include "binding/IfcFactorySession.h"
#include "binding/IfcGuidRegistry.h"
#include "binding/IfcNewGlobalId.h"
#include "binding/generated/IfcDefinedTypes.h"
#include "binding/generated/entities/IfcElementQuantity.h"
#include "binding/generated/entities/IfcQuantityArea.h"
#include "binding/generated/entities/IfcQuantityVolume.h"
#include "binding/generated/entities/IfcRelDefinesByProperties.h"
#include "export/ExportConstants.h"
#include "export/ExportOwnerHistory.h"
#include "foundation/CXMessageLog.h"
#include "foundation/Guid.h"
#include "geometry/CXBrep.h"
#include "geometry/CutParams.h"
#include "geometry/ifc/CXIfcExporter.h"
#include "shell/CXIfcOptions.h"
#include "shell/ElemTable.h"
#include "shell/EnvironmentServices.h"

#include <cmath>

namespace exportrun {

// Turns an element's body into IFC quantities and keeps numbers that are not finite out of the
// file. ExportQuantityClassification builds the body and measures it, the ExportQuantity functions
// wrap each measure as an entity, and ExportElementQuantities ties a list of them to the element
// as one set. A composite's skin sets are written while the main list is still being gathered, so
// they precede the main set. The IsWritable checks report what they reject, except an element
// checked without a `what`, and leave it to the caller to skip it.
bool IsWritableQuantity(const IfcAnyHandle& element, const char* name, double value) {
    if (std::isfinite(value))
        return true;
    // Named by its entity and GlobalId: the file's instance numbers are given as it is written.
    CXString entity;
    if (!element.GetEntityName(entity))
        entity = "element";
    char globalId[kGlobalIdBuffer] = {};
    int32_t step = 0;
    GetGlobalIdText(element, &step, globalId, kGlobalIdBuffer);
    gMessageLog.AppendFormat("\nError:   %s '%s': its quantity %s is not finite (%s); it is left out.\n",
                             entity.GetText(), globalId, name ? name : "", std::isnan(value) ? "NaN" : "infinite");
    return false;
}

bool IsWritableLength(double hostLength) {
    // The headroom factor makes a length near the top of the double range overflow to infinity
    // here, so it is refused although it is finite itself. NaN and infinity pass through the
    // product and are refused too.
    return std::isfinite(hostLength * GetUnitFactors().length * kWritableLengthHeadroom);
}

bool IsWritableElement(ElemTable& table, RecordIndex record, const char* what) {
    Vec3 origin, zAxis, xAxis, lo, hi;
    bool writable = true;
    auto check = [&writable](const Vec3& point) {
        // Once false, `writable` stays false, so one bad coordinate of any of the three points
        // rejects the element.
        writable = writable && IsWritableLength(point.x) && IsWritableLength(point.y) && IsWritableLength(point.z);
    };
    // An element whose axes cannot be told (a wall of no length) still has its origin.
    table.GetPlacementAxes(record, &origin, &zAxis, &xAxis, nullptr);
    check(origin);
    // An element without a model box is judged by its origin alone.
    if (geo::CXBrep::GetElementModelBox(table, record, lo, hi)) {
        check(lo);
        check(hi);
    }
    if (writable || !what)
        return writable;
    gMessageLog.AppendFormat("\nError:   the %s %s: its coordinates are not finite in the file's length unit; it is "
                             "left out.\n",
                             what, table.GuidText(record).GetText());
    return false;
}

namespace {

// An area or volume as the export writes it: to kWrittenQuantityDigits significant digits, so that what the
// arithmetic of a body's measure leaves in the last digits (15.299999999999999 for 5.1 m by 3 m) is not written.
double WrittenQuantity(double value) {
    // Zero has to leave here: its logarithm is minus infinity, which cannot be converted to an
    // integer exponent.
    if (value == 0 || !std::isfinite(value))
        return value;
    // The decimal exponent of the first significant digit: 15.3 gives 1, and 0.05 gives -2, since
    // floor rounds down and not towards zero.
    const int32_t exponent = int32_t(std::floor(std::log10(std::fabs(value))));
    // Decimal places to keep, fewer as the value grows: at exponent 1 it is two less than
    // kWrittenQuantityDigits. Negative when the whole part alone has more digits than are kept;
    // such a value is returned unrounded.
    const int32_t places = kWrittenQuantityDigits - 1 - exponent;
    // Powers of ten up to 1e22 are exact doubles; an area or volume that needs more places is written as it is.
    if (places < 0 || places > kExactPowersOfTen)
        return value;
    const double scale = std::pow(10.0, places);
    // Divides by the exact power instead of multiplying by its reciprocal, which is not an exact
    // double and would bring back stray last digits.
    return std::round(value * scale) / scale;
}

} // namespace

IfcPhysicalQuantity_Hnd ExportQuantityArea(CXIfcExporter& context, const char* name, const char* description,
                                           double area) {
    if (!std::isfinite(area))
        return IfcPhysicalQuantity_Hnd();
    // The null unit handle gives the quantity no unit of its own, so the area reads in the
    // project's area unit.
    return CreateIfcQuantityArea(context.Factory(), IfcLabel(name), IfcText(description), IfcNamedUnit_Hnd(),
                                 IfcAreaMeasure(WrittenQuantity(area)));
}

IfcPhysicalQuantity_Hnd ExportQuantityVolume(CXIfcExporter& context, const char* name, const char* description,
                                             double volume) {
    if (!std::isfinite(volume))
        return IfcPhysicalQuantity_Hnd();
    return CreateIfcQuantityVolume(context.Factory(), IfcLabel(name), IfcText(description), IfcNamedUnit_Hnd(),
                                   IfcVolumeMeasure(WrittenQuantity(volume)));
}

void ExportElementQuantities(CXIfcExporter& context, const IfcAnyHandle& element,
                             const CXPagedArray<IfcPhysicalQuantity_Hnd>& quantities, const char* name) {
    IfcTypedAggregate<IfcPhysicalQuantity_Hnd> list;
    int32_t listed = 0;
    for (int32_t k = 0; k < quantities.GetCount(); ++k)
        if (quantities.At(k).GetInstanceId() != 0 && list.AddHandle(quantities.At(k)))
            ++listed;
    // Leaves before anything is created, so that neither an empty set nor a relationship to one
    // gets into the model.
    if (listed == 0)
        return;
    IfcElementQuantity_Hnd quantity = CreateIfcElementQuantity(
        context.Factory(), NewIfcGlobalId(), context.GetOwnerHistory(),
        name ? IfcLabel(name) : IfcLabel(), IfcText(), IfcLabel(""), list);
    IfcTypedAggregate<IfcObject_Hnd> related;
    related.AddHandle(element);
    CreateIfcRelDefinesByProperties(context.Factory(), NewIfcGlobalId(),
                                    context.GetOwnerHistory(), IfcLabel(), IfcText(), related, quantity);
}

bool ExportQuantityClassification(CXIfcExporter& context, ElemTable& table, RecordIndex record,
                                  const IfcAnyHandle& element, const QuantityList* more, const geo::CXCutParams* cuts) {
    if (!CXIfcOptions::GetFlag30())
        return false;
    geo::CXBrep body;
    // With the identity the body stays relative to its story level, the frame the cuts are given
    // in.
    geo::TranMat34 identity;
    identity.SetIdentity();
    if (!body.FromElement(table, record, identity, true))
        return false;
    CXPagedArray<IfcPhysicalQuantity_Hnd> main;
    double volume = 0.0;
    // The clipped volume counts only if there are cuts and the clipping succeeds; otherwise the
    // whole body is measured. A body cut away to nothing has no volume, which also skips the
    // skins.
    bool hasVolume = cuts && body.ClipByCuts(*cuts, &volume) ? volume > 0 : body.GetVolume(volume);
    if (hasVolume && !IsWritableQuantity(element, kQuantityVolume, volume)) {
        // Neither the volume nor the skins' shares of it, but the footprint and the element's others.
        hasVolume = false;
        volume = 0.0;
    } else if (hasVolume) {
        main.Push(ExportQuantityVolume(context, kQuantityVolume, kQuantityDescription, volume));
        int16_t index = 0;
        char name[kAttributeNameSize] = {};
        int32_t skins = 0;
        double total = 0.0;
        // A negative index denotes a composite, whose number is the index with its sign turned.
        // The total thickness must exceed the tolerance because the skins' shares are divided by
        // it.
        if (table.GetCompositeOrFill(record, &index) && index < 0 && GetCompositeInfo(-index, name, &skins, &total) &&
            total > kQuantityTolerance) {
            for (int32_t s = 0; s < skins; ++s) {
                int32_t fill = 0;
                char fillName[kAttributeNameSize] = {};
                char compositeName[kAttributeNameSize] = {};
                double thickness = 0.0;
                if (!GetCompositeSkin(-index, compositeName, s, &fill, fillName, &thickness))
                    continue;
                // A skin left out here does not have its share spread over the others, so the skin
                // volumes may add up to less than the element's.
                if (thickness <= kQuantityTolerance || thickness > total)
                    continue;
                CXPagedArray<IfcPhysicalQuantity_Hnd> skin;
                // Each skin takes volume in proportion to its thickness: 0.1 of a total of 0.4 in
                // a body of 8 gets 2.
                skin.Push(ExportQuantityVolume(context, kQuantityVolume, kQuantityDescription,
                                               thickness * volume / total));
                ExportElementQuantities(context, element, skin, fillName);
            }
        }
    }
    double area = 0.0;
    if (body.GetFootprintArea(area) && IsWritableQuantity(element, kQuantityFootprint, area))
        main.Push(ExportQuantityArea(context, kQuantityFootprint, kQuantityDescription, area));
    // A space still without a volume is measured again over all its bodies. This comes after the
    // composite step, so such a volume is not split among skins.
    if (!hasVolume && IsIfcSpace(element) && body.GetVolumeAllBodies(volume) &&
        IsWritableQuantity(element, kQuantityVolume, volume))
        main.Push(ExportQuantityVolume(context, kQuantityVolume, kQuantityDescription, volume));
    for (int32_t k = 0; more && k < more->GetCount(); ++k)
        main.Push(more->At(k));
    ExportElementQuantities(context, element, main);
    // True means that a body was measured, even if no quantity came of it and no set was written.
    return true;
}

} // namespace exportrun

// The site on export.
#include "elements/site/SiteExport.h"

#include "binding/IfcCompoundPlaneAngleMeasure.h"
#include "binding/IfcFactorySession.h"
#include "binding/generated/IfcDefinedTypes.h"
#include "binding/generated/IfcEnums.h"
#include "binding/generated/IfcSelects.h"
#include "binding/generated/entities/IfcPostalAddress.h"
#include "binding/generated/entities/IfcSite.h"
#include "elements/site/SiteConstants.h"
#include "elements/site/SiteGeometry.h"
#include "foundation/CXMessageLog.h"
#include "foundation/Guid.h"
#include "geometry/CXAnyHandle.h"
#include "geometry/ifc/CXIfcExporter.h"
#include "shell/CXIfcOptions.h"
#include "shell/CXIfcProjectStore.h"
#include "shell/ElemParamList.h"
#include "shell/ElemTable.h"
#include "shell/RecordUtilities.h"
#include "tree/CXIfcTree.h"
#include "tree/CXIfcTreeExport.h"
#include "tree/IFCTreeNode.h"
#include "tree/TreeConstants.h"

#include <cmath>

namespace site {

namespace {

IfcElementCompositionEnum ElementComposition() {
    IfcElementCompositionEnum value;
    value.SetFromText("ELEMENT");
    return value;
}

// The GlobalId the site node carries; empty when it carries none that is valid.
CXString NodeGlobalId(const IFCRealObjectNode& node) {
    CXString text;
    if (node.GetAttributeText(tree::kKeyGlobalId, &text) && treeexport::IsValidGlobalIdText(text.GetText()))
        return text;
    const CXString& reference = node.GetIfcReference().globalId;
    if (treeexport::IsValidGlobalIdText(reference.GetText()))
        return reference;
    return CXString();
}

// The GlobalId of a new site: the node's, else the one the project keeps for its site, else a new one, so that
// a project exported again names its site alike.
CXString NewSiteGlobalId(const CXString& nodeGlobalId) {
    if (!nodeGlobalId.IsEmpty())
        return nodeGlobalId;
    CXString stored = CXIfcProjectStore::GetSiteGlobalId();
    if (treeexport::IsValidGlobalIdText(stored.GetText()))
        return stored;
    return NewGlobalIdString();
}

// The site's placement: the world placement, or the project offset when the host gives one that counts.
IfcAxis2Placement3D_Hnd SitePlacement(CXIfcExporter& context) {
    double x = 0.0, y = 0.0;
    if (!GetStoryOffsets(&x, &y) || (std::fabs(x) <= kSiteEps && std::fabs(y) <= kSiteEps))
        return context.GetWorldAxis2Placement3D();
    const double f = CXAnyHandle::lengthFactor;
    // Whole numbers, cut toward zero, of whatever size the host gives (a conversion to int would overflow).
    gMessageLog.AppendFormat("Warning: Project Offset - x:%.0f, y:%.0f\n", std::trunc(x) + 0.0, std::trunc(y) + 0.0);
    return context.CreateAxis2Placement3D(Vec3(x * f, y * f, 0.0), Vec3(0, 0, 1), Vec3(1, 0, 0));
}

// The project holds one site: a terrain that an import brought from another site of its file (nested sites, later
// sites of the project) goes out in the body of the site written, so its own GlobalId leaves the file. Each such
// element is named with the GlobalId it came with.
void NameTerrainsOfOtherSites(const CXSiteElems& written, const CXString& siteGlobalId) {
    for (int32_t i = 0; i < written.elems.GetCount(); ++i) {
        int32_t typeId = 0, index = 0;
        if (!GetSiteElement(written, i, &typeId, &index))
            break;
        ElemParamList element(typeId, index);
        ElemTable* table = element.Table();
        char stored[kGlobalIdSize] = {};
        if (!element.LoadElement() || !table || !table->ReadUserDataHeader(kFirstRecord, stored, nullptr) ||
            stored[0] == 0 || siteGlobalId.IsEqualExact(stored))
            continue;
        gMessageLog.AppendFormat("Warning: The element %s (GlobalId %s) goes out in the body of the site %s: the "
                                 "project holds one site, so the site it came from is not written again.",
                                 table->GuidText(kFirstRecord).GetText(), stored, siteGlobalId.GetText());
        gMessageLog.EndLine();
    }
}

} // namespace

int32_t SiteRepresentationCode(int32_t optionValue) {
    switch (optionValue) {
    case kSiteAsSurface:
        return exportctx::kRepSurfaceModel;
    case kSiteAsBrep:
        return exportctx::kRepBrep;
    default:
        return exportctx::kRepGeometricSet;
    }
}

services::SiteExportAnswer ExportSite(const services::SiteExportRequest& request) {
    using services::SiteExportAnswer;
    CXIfcExporter& context = *request.context;
    CXIfcTree* tree = context.GetTree();
    if (!tree)
        return SiteExportAnswer::NotWritten;

    IfcTypedAggregate<IfcSite_Hnd> existing;
    GetAllIfcSite(context.Factory(), existing);

    const IfcAxis2Placement3D_Hnd sitePlacement = SitePlacement(context);

    int32_t nodeIndex = -1;
    IFCRealObjectNode* node = nullptr;
    if (tree->NodeIndexOf(tree::kNodeSite, &nodeIndex) && nodeIndex >= 0)
        node = tree->NodeAt(nodeIndex);
    // "No site" in the options: the run's tree refresh makes a site node for every project, so the option
    // itself leaves the site out (the options dialog offers it only to projects without a stored site node).
    if (!node || CXIfcOptions::GetValue20() == 0) {
        // No site: the building is a direct part of the project.
        *request.buildingPlacement = sitePlacement;
        return SiteExportAnswer::NoSite;
    }

    const CXString nodeGlobalId = NodeGlobalId(*node);
    IfcSite_Hnd site;
    if (!nodeGlobalId.IsEmpty()) {
        for (int32_t k = 0; k < existing.GetMemberCount() && !site.IsValid(); ++k) {
            IfcSite_Hnd candidate = existing[k];
            IfcGloballyUniqueId id = candidate.GetGlobalId();
            const char* text = id.IsSet() == kIfcTrue ? id.GetText() : nullptr;
            if (text && nodeGlobalId.IsEqualExact(text))
                site = candidate;
        }
    }
    if (site.IsValid()) {
        // An earlier site of the model takes the building.
        *request.site = site;
        *request.buildingPlacement = sitePlacement;
        return SiteExportAnswer::ModelSite;
    }
    IfcTypedAggregate<IfcRepresentation_Hnd> representations;
    IfcProductDefinitionShape_Hnd shape;
    if (ExportSiteBody(context, SiteRepresentationCode(CXIfcOptions::GetValue24()), &representations) &&
        representations.GetMemberCount() > 0)
        shape = context.CreateProductDefinitionShape(representations, IfcText(kSiteShapeDescription));
    IfcLocalPlacement_Hnd placement = context.CreateLocalPlacement(IfcAnyHandle(), IfcAxis2Placement(sitePlacement));
    const CXString siteGlobalId = NewSiteGlobalId(nodeGlobalId);
    NameTerrainsOfOtherSites(context.SiteElems(), siteGlobalId);
    site = CreateIfcSite(context.Factory(), IfcGloballyUniqueId(siteGlobalId.GetText()),
                         context.GetOwnerHistory(), IfcLabel(), IfcText(), IfcLabel(), placement, shape, IfcLabel(),
                         ElementComposition(), IfcCompoundPlaneAngleMeasure(), IfcCompoundPlaneAngleMeasure(),
                         IfcLengthMeasure(), IfcLabel(), IfcPostalAddress_Hnd());
    *request.site = site;
    // The site's own placement carries the offset: the building stands at the world placement within it.
    *request.buildingPlacement = context.GetWorldAxis2Placement3D();
    return SiteExportAnswer::NewSite;
}

} // namespace site

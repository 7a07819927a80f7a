/*
 * Makes a library part from the scripts generated for a body of extruded solids and ties it to an
 * element record. WriteGenericScriptPart generates the scripts, passes them to
 * CreateGenericScriptPart, and puts the root-type values on the record once the part exists. The
 * record's type becomes object on the failing paths too.
 */
#include "libparts/GenericScriptPart.h"

#include "foundation/IFCXString.h"
#include "geometry/ifc/ExtrusionScripts.h"
#include "libparts/IfcRootTypeParams.h"
#include "libparts/LibPartCreate.h"
#include "libparts/LibPartScript.h"
#include "shell/ElemTable.h"

#include "hostkit/Elements.h"

namespace libparts {

bool CreateGenericScriptPart(const geo::ClippedExtrusionScripts& scripts, ElemTable& table, RecordIndex i,
                             const char* docName, const IfcRootTypeParams* rootParams) {
    table.SetTypeId(i, hostkit::kElemObject);
    if (scripts.script3D.empty() || scripts.partName.IsEmpty())
        return false;
    int32_t kind = 0;
    if (!LibPartKindOfElemType(hostkit::kElemObject, &kind))
        return false;
    LibPartDescriptor params;
    for (const geo::GeneratedParam& p : scripts.params)
        params.Add(CXParam(p.name, IFCXString(MessageKind::Name, p.descriptionName).GetText(), p.value, p.typeCode,
                           false, false));
    // A local copy, because the root-type block is appended to it while the scripts stay const.
    CXString valueList(scripts.parameterScript);
    if (rootParams)
        rootParams->AddLibPartParams(&params, &valueList);
    ScriptChunkList script2D, script3D;
    for (const CXString& chunk : scripts.script2D)
        script2D.Append(chunk);
    for (const CXString& chunk : scripts.script3D)
        script3D.Append(chunk);
    // Zero from the host call means success, hence the comparison that turns it into this
    // function's true.
    return Do_LibObjectFromCStr(table, i, kind, scripts.partName.GetText(), script2D, script3D, docName, &params,
                                &valueList, nullptr, true) == 0;
}

bool WriteGenericScriptPart(const geo::CXShapeRep& body, ElemTable& table, RecordIndex i, const char* docName,
                            const char* code, const geo::LocalTran& t, const IfcRootTypeParams* rootParams) {
    geo::ClippedExtrusionScripts scripts;
    if (!geo::WriteLibPartScripts(body, docName, code, t, scripts)) {
        // CreateGenericScriptPart, which otherwise sets the type, is not reached on this path.
        table.SetTypeId(i, hostkit::kElemObject);
        return false;
    }
    if (!CreateGenericScriptPart(scripts, table, i, docName, rootParams))
        return false;
    // The values go into the parameters of the part just created, so this cannot move above the
    // creation.
    if (rootParams)
        rootParams->ApplyToElement(table, i);
    return true;
}

} // namespace libparts

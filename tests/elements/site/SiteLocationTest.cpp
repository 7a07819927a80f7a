// The geographic location of an imported site: the first site sets the host's project location, a later one
// with other coordinates is refused while one with the same is taken; short lists fill with 0, a site with only
// one of the two gets a warning and changes nothing, an elevation is reported as lost, and coordinates that are
// no angles are refused.
#include "elements/site/SiteImport.h"

#include "binding/IfcCompoundPlaneAngleMeasure.h"
#include "binding/generated/IfcEnums.h"
#include "binding/generated/entities/IfcPostalAddress.h"
#include "binding/generated/entities/IfcSite.h"
#include "foundation/CXMessageLog.h"
#include "geometry/GeometryIfcSupport.h"
#include "geometry/ifc/CXIfcExporter.h"
#include "host/Host.h"
#include "hostkit/Attributes.h"
#include "import/CXIfcImporter.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace site;
using namespace geoifc_test;

namespace {

using Angle = std::optional<std::vector<int32_t>>;

// Runs the import of a site's location on IfcSite entities built in memory and checks four
// results: the answer, the importer's stored angles and flag, the number of city attributes in the
// host project, and the report text. The fixture makes the entities with the exporter's factory
// and hands them to a CXIfcImporter local to the test. That importer remembers the first location
// between calls, so the order of calls on one importer matters. The host is reached through the
// fixture's add-on and outlives a single importer, so cities are counted as a difference and the
// report is cleared between table cases.
class SiteLocationTest : public ExportModelTest {
protected:
    // An absent optional gives a default-constructed measure, which stands for an attribute not
    // given. A short list is passed on at its own length, so the filling with 0 is left to the
    // import under test.
    IfcCompoundPlaneAngleMeasure AngleOf(const Angle& members) {
        if (!members)
            return IfcCompoundPlaneAngleMeasure();
        IfcTypedAggregate<IfcInt> list(true);
        for (int32_t v : *members)
            list.Aggregate()->AppendInt(IfcInt(v));
        return IfcCompoundPlaneAngleMeasure(list);
    }
    // Sites made here share one GlobalId and name, so within a test they differ only in
    // coordinates and elevation.
    IfcSite_Hnd Site(const Angle& latitude, const Angle& longitude, bool elevation = false) {
        IfcElementCompositionEnum composition;
        composition.SetFromText("ELEMENT");
        return CreateIfcSite(exporter_->Factory(), IfcGloballyUniqueId("0123456789abcdefABCD_$"), IfcOwnerHistory_Hnd(),
                             IfcLabel("Lot"), IfcText(), IfcLabel(), IfcLocalPlacement_Hnd(),
                             IfcProductRepresentation_Hnd(), IfcLabel(), composition, AngleOf(latitude),
                             AngleOf(longitude), elevation ? IfcLengthMeasure(400.0) : IfcLengthMeasure(), IfcLabel(),
                             IfcPostalAddress_Hnd());
    }
    int32_t Cities() { return int32_t(addOn_.Host().CurrentProject().AttributesOf(hostkit::kAttrCity).size()); }
    std::string Report() {
        gMessageLog.Append("\n");
        return addOn_.Host().ReportText();
    }
};

} // namespace

TEST_F(SiteLocationTest, TheFirstSiteSetsTheLocationAndAnotherOneIsRefused) {
    CXIfcImporter importer;
    // Taken before the first import, because the project may hold cities already.
    const int32_t before = Cities();
    ASSERT_TRUE(ImportSiteLocation(importer, Site(std::vector<int32_t>{47, 33, 0}, std::vector<int32_t>{9, 41, 0})));
    EXPECT_EQ(importer.siteLocationSet, 1);
    // Latitude fills the first three of the six values and longitude the last three.
    EXPECT_EQ(std::vector<int32_t>(importer.siteRefAngles, importer.siteRefAngles + 6),
              (std::vector<int32_t>{47, 33, 0, 9, 41, 0}));
    EXPECT_EQ(Cities(), before + 1);

    // Only the latitude differs, 48 against 47 degrees; one differing angle is enough for a
    // refusal.
    EXPECT_FALSE(ImportSiteLocation(importer, Site(std::vector<int32_t>{48, 0, 0}, std::vector<int32_t>{9, 41, 0})));
    EXPECT_NE(Report().find("One more site with different geographical coordinates"), std::string::npos);
    // A refused site must leave the stored angles of the first one as they were.
    EXPECT_EQ(importer.siteRefAngles[0], 47);
    // The same coordinates again are taken, and find the city made for them.
    EXPECT_TRUE(ImportSiteLocation(importer, Site(std::vector<int32_t>{47, 33, 0}, std::vector<int32_t>{9, 41, 0})));
    EXPECT_EQ(Cities(), before + 1);
}

TEST_F(SiteLocationTest, IncompleteAndUnusableCoordinates) {
    struct Case {
        const char* what;
        Angle latitude, longitude;
        bool elevation;
        // The answer and the taken flag are separate: a site with a latitude alone, or with
        // neither angle, answers true although no location is set. Only the latitude of 2000000000
        // degrees answers false.
        bool answer;
        bool taken;
        const char* report; // a text the report holds, or null for none expected
    } cases[] = {
        {"two members", std::vector<int32_t>{47, 33}, std::vector<int32_t>{9, 41, 30}, false, true, true, nullptr},
        {"latitude only", std::vector<int32_t>{47, 33, 0}, std::nullopt, false, true, false,
         "The geographical coordinates of the site is not complete."},
        {"neither", std::nullopt, std::nullopt, false, true, false, nullptr},
        {"with elevation", std::vector<int32_t>{47, 33, 0}, std::vector<int32_t>{9, 41, 0}, true, true, true,
         "The elevation defined in the IfcSite can't be taken into consideration"},
        {"no angle", std::vector<int32_t>{2000000000, 0, 0}, std::vector<int32_t>{9, 41, 0}, false, false, false,
         "Can't load the geographical coordinates from the IfcSite!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this, a text reported by an earlier case could satisfy or spoil the search in a
        // later one.
        addOn_.Host().ClearReport();
        // A new importer for each case, since a location remembered from the case before would
        // turn the next site into a later one to be compared.
        CXIfcImporter importer;
        EXPECT_EQ(ImportSiteLocation(importer, Site(c.latitude, c.longitude, c.elevation)), c.answer);
        EXPECT_EQ(importer.siteLocationSet != 0, c.taken);
        const std::string report = Report();
        if (c.report)
            EXPECT_NE(report.find(c.report), std::string::npos) << report;
        else
            EXPECT_EQ(report.find("Warning"), std::string::npos) << report;
    }
}

// Two members give 47, 33, 0 and a single one gives 9, 0, 0, so the missing places are filled at
// the end of each angle.
TEST_F(SiteLocationTest, ShortListsFillWithZero) {
    CXIfcImporter importer;
    ASSERT_TRUE(ImportSiteLocation(importer, Site(std::vector<int32_t>{47, 33}, std::vector<int32_t>{9})));
    EXPECT_EQ(std::vector<int32_t>(importer.siteRefAngles, importer.siteRefAngles + 6),
              (std::vector<int32_t>{47, 33, 0, 9, 0, 0}));
}
